// The shared definitions without windows: export and import files of
// defaults, rules, code sets and DB mappings, usage counts, the write-back of the defaults
// and rules dialogs and the code-set checks.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "dictrules/dictfiles.h"
#include "editorrules/deffiles.h"
#include "editorrules/entitygrid.h"
#include "model/attribute.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// Holds a comma, a tab, a double quote and a CR LF at once, so a field with this text comes back
// damaged if a text form fails to quote it. Text files store its line break as LF inside the
// quotes and reading turns that into CR LF again, so a round trip can compare the string
// unchanged.
const QString kTricky = u"a,b\tc\"d\r\ne"_s;

// Each call parses the fixture afresh, so a test may change the returned model without another
// test seeing it. Nothing here writes the file back, so no writable copy is needed.
TkrModelDocumentData LoadFixture()
{
    return LoadModelDocument(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/definitions.zev"_s);
}

// WriteOnly truncates, so a loop can reuse one path, and without the Text flag CR and LF reach the
// disk as given. The file closes when f goes out of scope, before the caller imports it. A failed
// ASSERT_TRUE returns from this helper alone; the calling test runs on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each object of the family as "name=value" ("name=S|code:def,..." for code
// sets, "name=colour|database" for DB mappings).
QStringList Dump(const TkrModelInstance &m, TkrDefFamily f)
{
    QStringList out;
    if (f == TkrDefFamily::DBMapping) {
        for (const TkrDBMapping *d : m.DBMappings())
            out << d->Name() + u'=' + QString::number(d->BackColor()) + u'|' + d->Database();
        return out;
    }
    if (f == TkrDefFamily::CodeDefine) {
        for (qsizetype i = 0; i < m.CodeDefines().Count(); ++i) {
            const TkrCodeDefine *c = m.CodeDefines()[i];
            // Seiyaku shows as S or -, followed by the codes as CodeSetText joins them: a set A
            // with two codes gives "A=S|1:one, 2:two", and one without codes ends right after the
            // bar.
            out << c->Name() + u'=' + (c->Seiyaku() ? u"S|"_s : u"-|"_s) + CodeSetText(*c);
        }
        return out;
    }
    auto add = [&](const auto &list) {
        for (qsizetype i = 0; i < list.Count(); ++i)
            out << list[i]->Name() + u'=' + list[i]->Value();
    };
    // Whatever is not a DB mapping, a code set or a default is dumped as rules, so a new family
    // needs its own branch before this one.
    if (f == TkrDefFamily::Default)
        add(m.Defaults());
    else
        add(m.Rules());
    return out;
}

// Passing &m to a constructor is what enters the object in m's lists, so the local pointers can be
// dropped. The round-trip test expects 3 code sets and 2 objects of each other family; those
// numbers change with this function.
void Fill(TkrModelInstance &m)
{
    for (const QString &name : {u"今日"_s, u"ABC"_s}) {
        auto *d = new TkrDefault(&m, m.MaxID());
        d->SetName(name);
        d->SetValue(name == u"ABC" ? kTricky : u"SYSDATE"_s);
        auto *r = new TkrRule(&m, m.MaxID());
        r->SetName(name + u"R"_s);
        r->SetValue(name == u"ABC" ? kTricky : u"> 0"_s);
    }
    auto *c = new TkrCodeDefine(&m, m.MaxID());
    c->SetName(u"状態"_s);
    c->SetSeiyaku(true);
    // Codes and names pair up by position: A with 有効, kTricky with "x, y", and "q" with kTricky.
    // The last code starts and ends with a quote, so its field in a file is """q""", the hardest
    // case for undoing doubled quotes.
    c->SetCodeList({u"A"_s, kTricky, u"\"q\""_s});
    c->SetCodeNameList({u"有効"_s, u"x, y"_s, kTricky});
    // A set without codes is written as a header with count 0 and no code lines. It stands before
    // 一つ so that a reader which miscounts would give it the code of the next set.
    auto *empty = new TkrCodeDefine(&m, m.MaxID());
    empty->SetName(u"空"_s);
    auto *one = new TkrCodeDefine(&m, m.MaxID());
    one->SetName(u"一つ"_s);
    one->SetCodeList({u"1"_s});
    one->SetCodeNameList({u"いち"_s});
    auto *sales = new TkrDBMapping(&m, m.MaxID());
    sales->SetName(u"販売"_s);
    sales->SetBackColor(16777088);
    sales->SetDatabase(u"SALES"_s);
    auto *odd = new TkrDBMapping(&m, m.MaxID());
    odd->SetName(kTricky);
    // A negative colour, so the sign has to survive writing and reading in every form.
    odd->SetBackColor(-16777201);
    odd->SetDatabase(kTricky);
}

// Runs the import as the windows do: read whole, then create.
TkrDefImportResult Import(TkrDefFamily f, TkrModelInstance &m, const QString &path,
                          TkrTextEncoding enc = TkrTextEncoding::UTF8)
{
    // The file is read completely before ImportDefinitionRecords is entered, so whatever
    // ReadDefinitionFile throws comes before m is touched. The tests of refused files compare the
    // model's bytes on that basis.
    return ImportDefinitionRecords(f, m, ReadDefinitionFile(f, path, enc));
}

struct FamilyCase
{
    TkrDefFamily family;
    const char *name;
};
// The name serves as the file's base name and in the failure trace. A family added here also needs
// objects in Fill and a branch in Dump, or its round trip compares the wrong lists.
const FamilyCase kFamilies[] = {
    {TkrDefFamily::Default, "defaults"},
    {TkrDefFamily::Rule, "rules"},
    {TkrDefFamily::CodeDefine, "codes"},
    {TkrDefFamily::DBMapping, "dbmappings"}};

} // namespace

// Four families, six extensions and three encodings make 72 round trips. Each one writes the
// filled model, imports into an empty one and compares the two dumps, so names, values and order
// all count.
TEST(DefinitionFiles, EachFamilyAndFormReadsBackTheSameDefinitions)
{
    QTemporaryDir dir;
    TkrModelInstance source;
    Fill(source);
    for (const FamilyCase &fc : kFamilies) {
        // TXT checks that the extension is matched ignoring case. The unknown extension dat and
        // the empty one, which leaves a path ending in a dot, must both give XML.
        for (const char *ext : {"xml", "txt", "csv", "TXT", "dat", ""}) {
            SCOPED_TRACE(std::string(fc.name) + "." + ext);
            const QString path = dir.filePath(QString::fromLatin1(fc.name) + u'.' + QString::fromLatin1(ext));
            // Each encoding overwrites the file of the one before, and the byte check after this
            // loop sees the last. Shift-JIS keeps "<?xml" as plain ASCII bytes, which UTF-16BE
            // does not, so the order matters if the list is changed.
            for (TkrTextEncoding enc : {TkrTextEncoding::UTF8, TkrTextEncoding::UTF16BE, TkrTextEncoding::ShiftJIS}) {
                WriteDefinitionFile(fc.family, path, source, enc);
                TkrModelInstance target;
                const TkrDefImportResult r = Import(fc.family, target, path, enc);
                EXPECT_EQ(Dump(target, fc.family), Dump(source, fc.family));
                EXPECT_EQ(r.Created, fc.family == TkrDefFamily::CodeDefine ? 3 : 2);
                EXPECT_TRUE(target.Modified());
            }
            // The form follows the extension: only .txt and .csv are text.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            const QString e = QString::fromLatin1(ext).toLower();
            // Both sides are booleans: for TXT the lowered extension is txt, so the right side is
            // false and the file must not start with an XML declaration. For dat both must be
            // true.
            EXPECT_EQ(bytes.startsWith("<?xml"), e != u"txt" && e != u"csv");
        }
    }
}

// The round trip would also pass if writer and reader shared a mistake, so this test pins the
// exact characters on disk, with two comma files and one tab file.
TEST(DefinitionFiles, TextFormsQuoteAndEndEveryLineWithCrLf)
{
    QTemporaryDir dir;
    TkrModelInstance m;
    Fill(m);
    WriteDefinitionFile(TkrDefFamily::Default, dir.filePath(u"d.csv"_s), m, TkrTextEncoding::UTF8);
    WriteDefinitionFile(TkrDefFamily::CodeDefine, dir.filePath(u"c.txt"_s), m, TkrTextEncoding::UTF8);
    WriteDefinitionFile(TkrDefFamily::DBMapping, dir.filePath(u"m.csv"_s), m, TkrTextEncoding::UTF8);
    QFile d(dir.filePath(u"d.csv"_s)), c(dir.filePath(u"c.txt"_s)), mf(dir.filePath(u"m.csv"_s));
    ASSERT_TRUE(d.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly) && mf.open(QIODevice::ReadOnly));
    // No byte-order mark; line breaks inside quotes as LF.
    EXPECT_EQ(QString::fromUtf8(d.readAll()), u"DEF\r\n今日,SYSDATE\r\nABC,\"a,b\tc\"\"d\ne\"\r\n"_s);
    // A header line holds H, the name, Seiyaku as -1 or 0, and the number of codes; each D line
    // repeats that number after code and name. "x, y" is quoted although tabs separate the fields
    // here, so a comma calls for quotes in both text forms.
    EXPECT_EQ(QString::fromUtf8(c.readAll()),
              u"CODEDEFINE\r\nH\t状態\t-1\t3\r\nD\tA\t有効\t3\r\nD\t\"a,b\tc\"\"d\ne\"\t\"x, y\"\t3\r\n"
              u"D\t\"\"\"q\"\"\"\t\"a,b\tc\"\"d\ne\"\t3\r\nH\t空\t0\t0\r\nH\t一つ\t0\t1\r\nD\t1\tいち\t1\r\n"_s);
    // ID, name, colour (signed), database.
    const QString ids = QString::number(m.DBMappings()[0]->ID()) + u',' + QString::number(m.DBMappings()[1]->ID());
    // The two IDs come from MaxID() while Fill runs, so they are read from the model and put in
    // for %1 and %2 instead of being fixed in the expected text.
    EXPECT_EQ(QString::fromUtf8(mf.readAll()),
              u"DBMAPPING\r\n%1,販売,16777088,SALES\r\n%2,\"a,b\tc\"\"d\ne\",-16777201,\"a,b\tc\"\"d\ne\"\r\n"_s.arg(
                  ids.section(u',', 0, 0), ids.section(u',', 1, 1)));
}

TEST(DefinitionFiles, DBMappingLinesTakeTheLastFieldAsTheDatabase)
{
    struct Case
    {
        const char *text;
        QStringList expected;
        int unnamed;
    } cases[] = {
        // The ID is not read back; names are made unique ignoring case.
        {"DBMAPPING\r\n99,販売,255,SALES\r\n7,販売,-1,OTHER\r\n", {u"販売1=255|SALES"_s, u"販売2=-1|OTHER"_s}, 0},
        // Further fields: the last one is the database.
        {"DBMAPPING\r\n1,A,16,x,DB\r\n", {u"A=16|DB"_s}, 0},
        // Three fields: no colour, the third is the database.
        {"DBMAPPING\r\n1,A,DB\r\n", {u"A=0|DB"_s}, 0},
        // Two fields: the second is the database and no name is left.
        {"DBMAPPING\r\n1,DB\r\n", {}, 1},
        {"DBMAPPING\r\n", {}, 0},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(u"m.csv"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WriteBytes(path, c.text);
        TkrModelInstance m;
        // This mapping occupies 販売 before the import. In the first case the file's two 販売 lines
        // therefore become 販売1 and 販売2, although the first has the same colour and database as the
        // one already there: equal content does not merge them.
        auto *taken = new TkrDBMapping(&m, m.MaxID());
        taken->SetName(u"販売"_s);
        taken->SetBackColor(255);
        taken->SetDatabase(u"SALES"_s);
        const TkrDefImportResult r = Import(TkrDefFamily::DBMapping, m, path);
        // mid(1) drops the mapping made above, which stays first because imported objects are
        // added behind it.
        EXPECT_EQ(Dump(m, TkrDefFamily::DBMapping).mid(1), c.expected);
        EXPECT_EQ(r.Unnamed, c.unnamed);
        // IDs of the file never become object IDs.
        for (const TkrDBMapping *d : m.DBMappings())
            EXPECT_NE(d->ID(), 99);
    }
}

TEST(DefinitionFiles, ImportedNamesAreMadeUniqueIgnoringCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"d.txt"_s);
    // ABC clashes with abc, and ABC1 is taken too, so it becomes ABC2; the second ABC then finds
    // ABC2 in use and becomes ABC3. The number is appended to the whole name, so abc1 turns into
    // abc11 and not abc2.
    WriteBytes(path, "DEF\r\nABC\t1\r\nABC\t2\r\nabc1\t3\r\nNEW\t4\r\n");
    TkrModelInstance m;
    for (const QString &name : {u"abc"_s, u"ABC1"_s}) {
        auto *d = new TkrDefault(&m, m.MaxID());
        d->SetName(name);
    }
    Import(TkrDefFamily::Default, m, path);
    EXPECT_EQ(Dump(m, TkrDefFamily::Default),
              (QStringList{u"abc="_s, u"ABC1="_s, u"ABC2=1"_s, u"ABC3=2"_s, u"abc11=3"_s, u"NEW=4"_s}));
    // The same file again: every name takes a suffix, nothing is replaced.
    Import(TkrDefFamily::Default, m, path);
    // The first six entries are those checked above. ABC continues at 4 and 5, abc1 moves past
    // abc11 to abc12, and NEW, free the first time, now gets a number as well.
    EXPECT_EQ(Dump(m, TkrDefFamily::Default).mid(6),
              (QStringList{u"ABC4=1"_s, u"ABC5=2"_s, u"abc12=3"_s, u"NEW1=4"_s}));
}

// Codes go to a set until its announced count is reached, whatever header they stand under. In the
// second case A takes codes 1 and 2, the surplus code 3 opens the next set, and header B then
// gives that set its name. Seiyaku is read from -1, 1 or True as set and from 0 or false as not
// set.
TEST(DefinitionFiles, CodeSetLinesGroupByTheAnnouncedCount)
{
    struct Case
    {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"CODEDEFINE\r\nH,A,-1,2\r\nD,1,one,2\r\nD,2,two,2\r\nH,B,0,0\r\nH,C,True,1\r\nD,x,X,1\r\n",
         {u"A=S|1:one, 2:two"_s, u"B=-|"_s, u"C=S|x:X"_s}},
        // Three code lines after a header of two: the third goes to the next set.
        {"CODEDEFINE\r\nH,A,1,2\r\nD,1,one,2\r\nD,2,two,2\r\nD,3,three,2\r\nH,B,false,1\r\n",
         {u"A=S|1:one, 2:two"_s, u"B=-|3:three"_s}},
        // One code short: the next header names the same set, whose one code
        // then counts, so the last code starts a set without a name.
        {"CODEDEFINE\r\nH,A,0,2\r\nD,1,one,2\r\nH,B,0,1\r\nD,2,two,1\r\n", {u"B=-|1:one"_s}},
        {"CODEDEFINE\r\n", {}},
        {"CODEDEFINE", {}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(u"c.csv"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WriteBytes(path, c.text);
        TkrModelInstance m;
        Import(TkrDefFamily::CodeDefine, m, path);
        EXPECT_EQ(Dump(m, TkrDefFamily::CodeDefine), c.expected);
    }
}

TEST(DefinitionFiles, FilesWrittenElsewhereReadRight)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        // The byte-order mark is a literal of its own because in one string \xBF would go on to
        // take D, E and F as hex digits. The UTF-16 text is 10 code units, hence the 20 bytes;
        // casting its memory matches the FF FE mark on a little-endian machine.
        QByteArray bytes;
        // The encoding the user chose, which a byte-order mark in the file overrides: the first
        // case says Shift-JIS for marked UTF-8, the last UTF-8 for marked UTF-16.
        TkrTextEncoding enc;
        QStringList expected;
    } cases[] = {
        // A byte-order mark, quoted fields with commas, CR LF and LF inside quotes, quotes doubled.
        {"bom.csv", "\xEF\xBB\xBF" "DEF\r\n\"A,1\",\"x\r\ny\"\r\n\"B\",\"say \"\"hi\"\"\"\r\nC,\"p\nq\"\r\n",
         TkrTextEncoding::ShiftJIS, {u"A,1=x\r\ny"_s, u"B=say \"hi\""_s, u"C=p\r\nq"_s}},
        // Shift-JIS without a mark, LF line ends, a last line without a break.
        {"sjis.txt", QByteArray("DEF\n") + QByteArray("\x8d\xa1\x93\xfa\tSYSDATE\n\x83\x5b\x83\x8d\t0"),
         TkrTextEncoding::ShiftJIS, {u"今日=SYSDATE"_s, u"ゼロ=0"_s}},
        // Blank lines are no records; further fields are ignored.
        {"blank.txt", "DEF\r\n\r\nA\t1\textra\r\n\r\n", TkrTextEncoding::UTF8, {u"A=1"_s}},
        // UTF-16 with its mark although the option says UTF-8.
        {"utf16.csv", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"DEF\r\nZ,9\r\n"), 20),
         TkrTextEncoding::UTF8, {u"Z=9"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        WriteBytes(path, c.bytes);
        TkrModelInstance m;
        Import(TkrDefFamily::Default, m, path, c.enc);
        EXPECT_EQ(Dump(m, TkrDefFamily::Default), c.expected);
    }
}

TEST(DefinitionFiles, RecordsWithoutANameAreCountedNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"r.xml"_s);
    WriteBytes(path, "<ERD ERD-VERSION=\"1\"><RULE VALUE=\"x\"/><RULE L-NAME=\"R\" VALUE=\"y\"/></ERD>");
    TkrModelInstance m;
    const TkrDefImportResult r = Import(TkrDefFamily::Rule, m, path);
    EXPECT_EQ(Dump(m, TkrDefFamily::Rule), QStringList{u"R=y"_s});
    EXPECT_EQ(r.Unnamed, 1);
    EXPECT_EQ(DefImportDoneText(r), u"インポート操作が完了しました。\n名前のない 1 件は読み込んでいません。"_s);
    // With no nameless records the message stays at its first line, however many objects were
    // created.
    EXPECT_EQ(DefImportDoneText({2, 0}), u"インポート操作が完了しました。"_s);
}

TEST(DefinitionFiles, RefusedFilesLeaveTheModelByteEqual)
{
    QTemporaryDir dir;
    const QString wrong = u"ファイル内容が正しくありません。"_s;
    // The cases fail at different depths: a wrong or late header, broken XML, a wrong root, and a
    // bad field after good records. late.txt shows that the header must be the very first line,
    // although blank lines further down are skipped. 4294967296 is 2 to the power of 32, one past
    // what 32 bits hold.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        TkrDefFamily family;
        QString message; // empty: the message starts with wrong and names the line
    } cases[] = {
        {"rules.txt", "DEF\r\nA\t1\r\n", TkrDefFamily::Rule, wrong},
        {"header.csv", "DEFAULT\r\nA,1\r\n", TkrDefFamily::Default, wrong},
        {"empty.csv", "", TkrDefFamily::Default, wrong},
        {"late.txt", "\r\nDEF\r\nA\t1\r\n", TkrDefFamily::Default, wrong},
        {"broken.xml", "<ERD ERD-VERSION=\"1\"><DEF L-NAME=\"A\" VALUE=\"1\"/><DEF", TkrDefFamily::Default,
         u"指定されたファイルの形式を認識できません。"_s},
        {"text.xml", "DEF\r\nA\t1\r\n", TkrDefFamily::Default, u"指定されたファイルの形式を認識できません。"_s},
        {"root.xml", "<KR><DEF L-NAME=\"A\"/></KR>", TkrDefFamily::Default,
         u"このバージョンの ZEV ファイルには対応していません。"_s},
        // A foreign child after good ones: nothing of the file is taken.
        {"mixed.xml", "<ERD><DEF L-NAME=\"A\" VALUE=\"1\"/><RULE L-NAME=\"B\"/></ERD>", TkrDefFamily::Default, wrong},
        {"seiyaku.xml", "<ERD><CODEDEFINE NAME=\"A\" SEIYAKU=\"yes\"/></ERD>", TkrDefFamily::CodeDefine, {}},
        {"seiyaku.txt", "CODEDEFINE\r\nH\tA\t-1\t0\r\nH\tB\tmaybe\t0\r\n", TkrDefFamily::CodeDefine, {}},
        {"count.csv", "CODEDEFINE\r\nH,A,0,1\r\nD,1,x,1\r\nH,B,0,two\r\n", TkrDefFamily::CodeDefine, {}},
        // A colour that is no 32-bit integer, after a good line: nothing is taken.
        {"colour.csv", "DBMAPPING\r\n1,A,255,DA\r\n2,B,red,DB\r\n", TkrDefFamily::DBMapping, {}},
        {"range.txt", "DBMAPPING\r\n1\tA\t4294967296\tDA\r\n", TkrDefFamily::DBMapping, {}},
        {"nocolour.xml", "<ERD><DBMAPPING NAME=\"A\" BACKCOLOR=\"1\"/><DBMAPPING NAME=\"B\" DATABASE=\"X\"/></ERD>",
         TkrDefFamily::DBMapping, {}},
        {"codes.xml", "<ERD><DBMAPPING NAME=\"A\" BACKCOLOR=\"1\"/><CODEDEFINE NAME=\"B\"/></ERD>",
         TkrDefFamily::DBMapping, wrong},
        {"defs.txt", "DEF\r\nA\t1\r\n", TkrDefFamily::DBMapping, wrong},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TkrModelDocumentData doc = LoadFixture();
        // Comparing the serialized document before and after catches any change that would reach a
        // saved file, not just added definitions. Each case loads its own model, so one failure
        // does not spill into the next.
        const QByteArray before = ModelDocumentBytes(doc);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        WriteBytes(path, c.bytes);
        try {
            Import(c.family, *doc.Model, path);
            ADD_FAILURE() << "accepted";
        } catch (const EkrError &e) {
            if (c.message.isEmpty()) {
                EXPECT_TRUE(e.message().startsWith(wrong + u'\n')) << qPrintable(e.message());
                // The line number is demanded just of text files outside the code sets, which in
                // this table means colour.csv and range.txt. XML files and code sets need no more
                // than the common first line and a line break.
                EXPECT_TRUE(e.message().contains(u"行目"_s) || DictFileForm(path) == TkrDictFileForm::Xml ||
                            c.family == TkrDefFamily::CodeDefine);
            } else {
                EXPECT_EQ(e.message(), c.message);
            }
        }
        EXPECT_EQ(ModelDocumentBytes(doc), before);
    }
    // A model file is no definitions file: its root holds other elements.
    TkrModelDocumentData doc = LoadFixture();
    const QByteArray before = ModelDocumentBytes(doc);
    try {
        Import(TkrDefFamily::Default, *doc.Model,
               qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/definitions.zev"_s);
        ADD_FAILURE() << "accepted";
    } catch (const EkrError &e) {
        EXPECT_EQ(e.message(), wrong);
    }
    EXPECT_EQ(ModelDocumentBytes(doc), before);
}

TEST(DefinitionUsageCounts, CountAttributesByExactName)
{
    TkrModelDocumentData doc = LoadFixture();
    TkrModelInstance &m = *doc.Model;
    // The whole hash is compared, so a definition that no attribute uses, such as the default ゼロ,
    // must be absent and not present with 0.
    EXPECT_EQ(DefinitionUsage(m, TkrDefFamily::Default), (QHash<QString, int>{{u"今日"_s, 1}}));
    EXPECT_EQ(DefinitionUsage(m, TkrDefFamily::Rule), (QHash<QString, int>{{u"百分率"_s, 1}}));
    EXPECT_EQ(DefinitionUsage(m, TkrDefFamily::CodeDefine), (QHash<QString, int>{{u"性別"_s, 1}}));
}

TEST(DefinitionRows, SaveFreesRemovedRowsAndWritesTrimmedRows)
{
    TkrModelDocumentData doc = LoadFixture();
    TkrModelInstance &m = *doc.Model;
    // No row below refers to 今日, so saving frees it. This pointer may serve to find the attribute
    // before the save but must not be followed afterwards.
    TkrDefault *today = m.Defaults().FindName(u"今日"_s);
    TkrDefault *zero = m.Defaults().FindName(u"ゼロ"_s);
    ASSERT_TRUE(today && zero);
    TkrAttribute *user = nullptr;
    for (TkrModelObject *eo : m.Entities().RawItems())
        for (TkrModelObject *o : static_cast<TkrEntityInstance *>(eo)->Attributes().RawItems())
            if (static_cast<TkrAttribute *>(o)->DefaultObject() == today)
                user = static_cast<TkrAttribute *>(o);
    ASSERT_TRUE(user);
    // Cleared so that the check of Modified() below proves the save itself set it.
    m.SetModified(false);

    // A row with an object updates it and a row with nullptr creates one. Trimming takes blanks,
    // tabs, line breaks and the control character \x01 from both ends, so the first row is stored
    // as ゼロ値 with the value 00.
    QList<TkrDefRow> rows{{zero, u" \tゼロ値\x01"_s, u"\r\n  00 \t\r\n"_s}, {nullptr, u" 新規 "_s, u" x "_s}};
    SaveDefinitionRows(TkrDefFamily::Default, m, rows);
    EXPECT_EQ(Dump(m, TkrDefFamily::Default), (QStringList{u"ゼロ値=00"_s, u"新規=x"_s}));
    // The object is changed in place, which keeps links by pointer to it valid. For the new row
    // the save writes the created object back into rows, so the list can be saved again without
    // creating it twice.
    EXPECT_EQ(rows[0].Object, zero);
    ASSERT_TRUE(rows[1].Object);
    EXPECT_EQ(rows[1].Object, m.Defaults()[1]);
    // The freed default's user keeps its text without the link.
    EXPECT_EQ(user->DefaultObject(), nullptr);
    EXPECT_EQ(user->DefaultValue(), u"SYSDATE"_s);
    EXPECT_TRUE(m.Modified());
    // The file keeps no reference to the freed default.
    EXPECT_FALSE(ModelDocumentBytes(doc).contains("DEFID=\"2\""));
}

TEST(CodeSetChecks, RefuseInOrderAndPointAtTheCell)
{
    TkrModelDocumentData doc = LoadFixture();
    TkrModelInstance &m = *doc.Model;
    TkrCodeDefine *sex = m.CodeDefines().FindName(u"性別"_s);
    ASSERT_TRUE(sex);
    // The fixture's names used here are Japanese and have no upper or lower case, so a Latin name
    // is added for the cases that compare ignoring case.
    auto *status = new TkrCodeDefine(&m, m.MaxID());
    status->SetName(u"Status"_s);
    using F = TkrCodeSetCheck;
    // Stands for the empty input row at the end of the grid; every row list below closes with it.
    const QStringList end{QString(), QString()};
    struct Case
    {
        const char *label;
        TkrCodeDefine *current;
        QString name;
        QList<QStringList> rows;
        QString message;
        F::TFocus focus;
        // Rows count from 1, column 0 is the code and column 1 the definition: a second row
        // without a definition gives 2, 1. In "blank middle row" the empty code of row 2 is
        // repeated by the closing row, so row 4 is reported. Both are compared for grid errors
        // alone.
        int row, col;
    } cases[] = {
        {"empty name", nullptr, u""_s, {end}, u"コード定義名称が設定されていません。"_s, F::fcName, 0, 0},
        {"taken name", nullptr, u"状態"_s, {{u"1"_s, u"a"_s}, end},
         u"コード定義名称'状態'はすでに使用されています。"_s, F::fcName, 0, 0},
        {"taken ignoring case", nullptr, u"STATUS"_s, {{u"1"_s, u"a"_s}, end},
         u"コード定義名称'STATUS'はすでに使用されています。"_s, F::fcName, 0, 0},
        {"renamed onto another in other case", sex, u"status"_s, {{u"1"_s, u"a"_s}, end},
         u"コード定義名称'status'はすでに使用されています。"_s, F::fcName, 0, 0},
        {"own name kept", sex, u"性別"_s, {{u"1"_s, u"a"_s}, end}, {}, F::fcNone, 0, 0},
        {"blank name passes", nullptr, u"  "_s, {{u"1"_s, u"a"_s}, end}, {}, F::fcNone, 0, 0},
        {"no code row", nullptr, u"N"_s, {end}, u"コードが一行も設定されていません。"_s, F::fcGrid, 1, 0},
        {"code without definition", nullptr, u"N"_s, {{u"1"_s, u"a"_s}, {u"2"_s, u" "_s}, end},
         u"定義内容を入力してください。"_s, F::fcGrid, 2, 1},
        {"definition without code", nullptr, u"N"_s, {{u""_s, u"a"_s}, {u"2"_s, u""_s}, end},
         u"コードを入力してください。"_s, F::fcGrid, 1, 0},
        {"same code twice", nullptr, u"N"_s, {{u"1"_s, u"a"_s}, {u"2"_s, u"b"_s}, {u"1"_s, u"c"_s}, end},
         u"コードが重複しています。"_s, F::fcGrid, 3, 0},
        {"blank middle row", nullptr, u"N"_s, {{u"1"_s, u"a"_s}, end, {u"2"_s, u"b"_s}, end},
         u"コードが重複しています。"_s, F::fcGrid, 4, 0},
        {"case differs", nullptr, u"N"_s, {{u"a"_s, u"x"_s}, {u"A"_s, u"y"_s}, end}, {}, F::fcNone, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const TkrCodeSetCheck r = CheckCodeSet(m, c.current, c.name, c.rows);
        EXPECT_EQ(r.Message, c.message);
        EXPECT_EQ(r.Focus, c.focus);
        if (c.focus == F::fcGrid) {
            EXPECT_EQ(r.Row, c.row);
            EXPECT_EQ(r.Col, c.col);
        }
    }
    // Registration keeps the grid's order and leaves the trailing row out.
    TkrCodeDefine *n = SaveCodeSet(m, nullptr, u"新"_s, false, true, {{u"B"_s, u"b"_s}, {u"A"_s, u"a"_s}, end});
    // The nullptr passed as the current set asked for a new one. The two flags have different
    // values, false for Seiyaku and true for ToEntity, so swapping them would show.
    EXPECT_EQ(m.CodeDefines().FindName(u"新"_s), n);
    EXPECT_EQ(CodeSetText(*n), u"B:b, A:a"_s);
    EXPECT_FALSE(n->Seiyaku());
    EXPECT_TRUE(n->ToEntity());
}

TEST(DefinitionRows, GridRowsFollowTheObjectsAnEditorFreedOrRenamed)
{
    TkrModelDocumentData doc = LoadFixture();
    TkrModelInstance &m = *doc.Model;
    TkrEntityInstance *member = m.Entities().FindLName(u"会員"_s, true);
    TkrAttrTable cells;
    TkrAttrGridRules rules(&m, &cells);
    rules.FillLists();
    rules.Load(member);
    // 0 means not found: the search starts at row 1, so no attribute can have it.
    int created = 0, pct = 0, no = 0;
    for (int r = 1; r < cells.RowCount(); ++r) {
        if (cells.Cell(acLName, r) == u"登録日")
            created = r;
        if (cells.Cell(acLName, r) == u"割引率")
            pct = r;
        if (cells.Cell(acLName, r) == u"会員番号")
            no = r;
    }
    ASSERT_TRUE(created && pct && no);
    ASSERT_EQ(cells.Cell(acDefault, created), u"今日"_s);

    // The defaults dialog freed 今日 and made a new default; the rules dialog renamed 百分率.
    const TkrGridLinks defaults = rules.LinkedObjects(acDefault);
    // Both snapshots are taken while the old objects still exist. After the delete and the rename
    // they are what RelinkAfterEditor is given of the earlier state, so taking them later would
    // defeat the test.
    const TkrGridLinks ruleLinks = rules.LinkedObjects(acRule);
    delete m.Defaults().FindName(u"今日"_s);
    auto *fresh = new TkrDefault(&m, m.MaxID());
    fresh->SetName(u"新"_s);
    m.Rules().FindName(u"百分率"_s)->SetName(u"割合"_s);
    // Row and object are the editor's pick: the row of 会員番号 receives the new default, while the
    // row that had 今日 loses its object and keeps that default's text, SYSDATE. The next call
    // passes row 0 and nullptr, no pick, and just refreshes the renamed rule.
    rules.RelinkAfterEditor(acDefault, defaults, no, fresh);
    rules.RelinkAfterEditor(acRule, ruleLinks, 0, nullptr);
    EXPECT_EQ(cells.Object(acDefault, created), nullptr);
    EXPECT_EQ(cells.Cell(acDefault, created), u"SYSDATE"_s);
    EXPECT_EQ(cells.Object(acDefault, no), fresh);
    EXPECT_EQ(cells.Cell(acDefault, no), u"新"_s);
    EXPECT_EQ(cells.Cell(acRule, pct), u"割合"_s);
    EXPECT_EQ(cells.Object(acRule, pct), m.Rules().FindName(u"割合"_s));
}
