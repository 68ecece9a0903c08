/*
 * Checks that dictionary tables survive being written to and read from XML, tab and comma files,
 * and that bad input is refused without changing the table. Tests put raw bytes or the output of a
 * Write function into the fixture's temporary folder, read it back and compare tables as flat
 * strings made by the Rows overloads. The Read functions are given the encoding, while the Import
 * functions are not and depend on the global gOption, so a test that changes gOption must put it
 * back. The later tests settle which rows an import or a default file replaces.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "common/krmisc.h"
#include "common/kroption.h"
#include "dictrules/defaulttables.h"
#include "dictrules/dictfiles.h"
#include "model/datamap.h"
#include "model/datefunctable.h"
#include "model/datemap.h"
#include "model/modelfile.h"
#include "model/nametable.h"
#include "model/modelinstance.h"
#include "model/typetable.h"
#include "support/msgboxrecorder.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// Texts every form must carry back: separators of both text forms, quotes,
// a line break and Japanese (all of them within CP932).
const QStringList kHard = {u"a\tb"_s, u"c,d"_s, u"e\"f"_s, u"\"g\""_s, u"h\ni"_s, u"顧客番号"_s, u" lead"_s,
                           u"DBTYPE=5"_s, u"x=y"_s};

// Flattens a table into one string, a row looking like "A|B|0;", so a single comparison covers the
// number, order and contents of the rows. Cells are not escaped, so test data must not hold "|" or
// ";"; none of the texts in kHard does.
QString Rows(const TkrNameTable &t)
{
    QString s;
    for (int i = 0; i < t.Count(); ++i)
        s += t.GetPhysicalName(i) + u'|' + t.GetLogicalName(i) + u'|' + QString::number(t.GetConvertType(i)) + u';';
    return s;
}
QString Rows(const TkrTypeTable &t)
{
    QString s;
    for (int i = 0; i < t.Count(); ++i)
        s += u"%1|%2|%3|%4|%5|%6;"_s.arg(t.GetDBType(i))
                 .arg(t.GetName(i))
                 .arg(t.GetLengthType(i))
                 .arg(t.GetScaleType(i))
                 .arg(t.GetDefaultLength(i))
                 .arg(t.GetDefaultScale(i));
    return s;
}
QString Rows(const TkrDateTable &t)
{
    QString s;
    for (int i = 0; i < t.Count(); ++i)
        s += QString::number(t.GetDBType(i)) + u'|' + t.GetName(i) + u';';
    return s;
}
// Takes the common base of the data type map and the default date map, so one overload serves
// both. A row is its own database type, then one cell for each database type in enum order.
QString Rows(const TkrDBColumnMap &t)
{
    QString s;
    for (int i = 0; i < t.Count(); ++i) {
        s += QString::number(t.GetDBType(i));
        for (int c = 0; c < kDatabaseTypeCount; ++c)
            s += u'|' + t.GetColumn(i, TkrDatabaseType(c));
        s += u';';
    }
    return s;
}

// Opened without the Text flag, so "\r\n" comes back as two bytes and line ends can be compared
// exactly. EXPECT is used because ASSERT cannot leave a function that returns a value.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return f.readAll();
}

// An existing file is truncated, so a test can reuse a name for its next case. QFile closes in its
// destructor, which writes the bytes out before a reader opens the path. A failed ASSERT leaves
// this helper, not the calling test.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The option's file encoding while it lives.
struct EncodingOption
{
    // Member initialisers run before the constructor's body, so the old value is kept before it is
    // overwritten. The destructor restores it even when a failed ASSERT ends the test early.
    int saved = gOption.Encoding;
    explicit EncodingOption(TkrTextEncoding e) { gOption.Encoding = int(e); }
    ~EncodingOption() { gOption.Encoding = saved; }
};

const TkrTextEncoding kEncodings[] = {TkrTextEncoding::ShiftJIS, TkrTextEncoding::UTF7, TkrTextEncoding::UTF8,
                                      TkrTextEncoding::UTF16LE, TkrTextEncoding::UTF16BE};
const char *const kForms[] = {"xml", "txt", "csv"};

class DictFiles : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString Path(const QString &name) const { return dir.filePath(name); }
};

} // namespace

TEST_F(DictFiles, EveryTableComesBackInEveryFormAndEncoding)
{
    TkrNameTable names;
    TkrTypeTable types;
    TkrDateTable dates;
    TkrDataMap map;
    TkrDefaultDateMap dateMap;
    // The type table and the data map start with built-in rows, which would mix with the test
    // rows, so the tables are emptied first. A name table starts empty and needs no Clear.
    types.Clear();
    dates.Clear();
    map.Clear();
    dateMap.Clear();
    for (int i = 0; i < kHard.size(); ++i) {
        const QString &h = kHard[i];
        // The remainders spread the codes over the rows: at i = 4 the convert type is 0, the
        // length type 1, the scale type 2, the default length 12 and the default scale 4.
        const auto db = TkrDatabaseType(i % kDatabaseTypeCount);
        names.Add(h, u"L"_s + h, TkrConvertType(i % 4));
        types.Add(db, h, TkrLengthType(i % 3), TkrLengthType((i + 1) % 3), i * 3, i);
        dates.Add(db, h);
        map.Add(db, h, u"S"_s + h, u"P"_s, QString(), h, u"A"_s, u"H"_s, h);
        dateMap.Add(db, u"SYSDATE"_s, h, QString(), h, u"D"_s, h, u"H"_s, u"F"_s);
    }
    for (TkrTextEncoding enc : kEncodings) {
        for (const char *form : kForms) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(enc)).arg(QLatin1String(form)).toStdString());
            const QString ext = QLatin1String(form);
            TkrNameTable n2;
            WriteNameTableFile(Path(u"n."_s + ext), names, enc);
            ReadNameTableFile(Path(u"n."_s + ext), n2, enc);
            EXPECT_EQ(Rows(n2), Rows(names));

            TkrTypeTable t2;
            t2.Clear();
            WriteTypeTableFile(Path(u"t."_s + ext), types, enc);
            ReadTypeTableFile(Path(u"t."_s + ext), t2, enc);
            EXPECT_EQ(Rows(t2), Rows(types));

            TkrDateTable d2;
            d2.Clear();
            WriteDateTableFile(Path(u"d."_s + ext), dates, enc);
            ReadDateTableFile(Path(u"d."_s + ext), d2, enc);
            EXPECT_EQ(Rows(d2), Rows(dates));

            TkrDataMap m2;
            m2.Clear();
            WriteDataMapFile(Path(u"m."_s + ext), map, enc);
            ReadDataMapFile(Path(u"m."_s + ext), m2, enc);
            EXPECT_EQ(Rows(m2), Rows(map));

            TkrDefaultDateMap dm2;
            dm2.Clear();
            WriteDefaultDateMapFile(Path(u"dm."_s + ext), dateMap, enc);
            ReadDefaultDateMapFile(Path(u"dm."_s + ext), dm2, enc);
            EXPECT_EQ(Rows(dm2), Rows(dateMap));

            if (ext != u"xml") {
                // no byte-order mark
                const QByteArray bytes = ReadBytes(Path(u"t."_s + ext));
                EXPECT_FALSE(krDetectBom(bytes).has_value());
            }
        }
    }
}

TEST_F(DictFiles, LineTextsAreExact)
{
    TkrTypeTable types;
    types.Clear();
    types.Add(dtOracle, u"NUMBER"_s, ltOptional, ltOptional, 0, 0);
    types.Add(dtMySQL, u"a,b"_s, ltMandatory, ltNone, 10, 2);
    WriteTypeTableFile(Path(u"t.txt"_s), types, TkrTextEncoding::UTF8);
    WriteTypeTableFile(Path(u"t.csv"_s), types, TkrTextEncoding::UTF8);
    // The prefix is followed by a comma in the tab form too, and "a,b" is quoted there although a
    // comma does not separate its cells. The second row shows the codes: MySQL is 3, ltMandatory
    // 2, ltNone 0, then length 10 and scale 2.
    EXPECT_EQ(ReadBytes(Path(u"t.txt"_s)), QByteArray("DBTYPE=0,NUMBER\t1\t1\t0\t0\r\nDBTYPE=3,\"a,b\"\t2\t0\t10\t2\r\n"));
    EXPECT_EQ(ReadBytes(Path(u"t.csv"_s)), QByteArray("DBTYPE=0,NUMBER,1,1,0,0\r\nDBTYPE=3,\"a,b\",2,0,10,2\r\n"));

    TkrNameTable names;
    names.Add(u"CUST"_s, u"顧客"_s, ctFirst);
    names.Add(u"say \"hi\""_s, u"x"_s, ctPart);
    WriteNameTableFile(Path(u"n.csv"_s), names, TkrTextEncoding::UTF8);
    // Name rows have no DBTYPE prefix. A cell holding a quote is quoted as a whole and its quotes
    // are doubled; ctFirst is written as 2 and ctPart as 0.
    EXPECT_EQ(QString::fromUtf8(ReadBytes(Path(u"n.csv"_s))), u"CUST,顧客,2\r\n\"say \"\"hi\"\"\",x,0\r\n"_s);

    TkrDateTable dates;
    dates.Clear();
    dates.Add(dtSQLServer, u"GETDATE()"_s);
    WriteDateTableFile(Path(u"d.txt"_s), dates, TkrTextEncoding::UTF8);
    EXPECT_EQ(ReadBytes(Path(u"d.txt"_s)), QByteArray("DBTYPE=1,GETDATE()\r\n"));

    TkrDataMap map;
    map.Clear();
    map.Add(dtOracle, u"NUMBER"_s, u"NUMERIC"_s, u"NUMERIC"_s, u"DECIMAL"_s, u"DECIMAL"_s, u"NUMERIC"_s,
            u"DECIMAL"_s, u"NUMERIC"_s);
    WriteDataMapFile(Path(u"m.csv"_s), map, TkrTextEncoding::UTF8);
    EXPECT_EQ(ReadBytes(Path(u"m.csv"_s)),
              QByteArray("DBTYPE=0,NUMBER,NUMERIC,NUMERIC,DECIMAL,DECIMAL,NUMERIC,DECIMAL,NUMERIC\r\n"));

    WriteDataMapFile(Path(u"m.xml"_s), map, TkrTextEncoding::UTF8);
    const QString xml = QString::fromUtf8(ReadBytes(Path(u"m.xml"_s)));
    EXPECT_TRUE(xml.contains(u"<ERD ERD-VERSION=\"1\">"_s)) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(u"<DATAMAP0 DBTYPE=\"0\" ORADATA-TYPE=\"NUMBER\""_s)) << qPrintable(xml);
}

// What a hand-made text file gives: the clamps, the codes and where the
// database type comes from.
TEST_F(DictFiles, TextReaderClampsAndDefaults)
{
    struct Case
    {
        const char *line;
        const char *rows;
    };
    // A convert type outside 0 to 3 is pulled to the nearer end, so -5 gives 0 and 9 gives 3. A
    // missing or non-numeric code gives 1, blanks around the number are ignored, and a fourth cell
    // is dropped.
    const Case nameCases[] = {
        {"A,B,-5", "A|B|0;"}, {"A,B,9", "A|B|3;"},       {"A,B", "A|B|1;"},
        {"A,B,x", "A|B|1;"},  {"A,B,2,extra", "A|B|2;"}, {"A,B, 3 ", "A|B|3;"},
    };
    for (const Case &c : nameCases) {
        SCOPED_TRACE(c.line);
        WriteBytes(Path(u"n.csv"_s), QByteArray(c.line) + "\r\n");
        TkrNameTable t;
        ReadNameTableFile(Path(u"n.csv"_s), t, TkrTextEncoding::UTF8);
        EXPECT_EQ(Rows(t), QString::fromLatin1(c.rows));
    }
    // Length and scale types are held to 0 to 2, and a negative default scale becomes 0: the cells
    // 5,-1,0,-3 give 2|0|0|0. A scale type that is no number gives 0, unlike the convert type
    // above.
    const Case typeCases[] = {
        {"DBTYPE=2,T,5,-1,0,-3", "2|T|2|0|0|0;"},
        {"DBTYPE=2,T,1,x,12,1", "2|T|1|0|12|1;"},
        {"DBTYPE=9,T,1,1,1,1", "4|T|1|1|1|1;"}, // 8 and 9 keep the type in force
        {"DBTYPE=3,A=B,0,0,0,0", "3|A=B|0|0|0|0;"},
        {"T,1,1,1,1", "4|T|1|1|1|1;"}, // before any prefix: the caller's type
    };
    for (const Case &c : typeCases) {
        SCOPED_TRACE(c.line);
        WriteBytes(Path(u"t.csv"_s), QByteArray(c.line) + "\n");
        TkrTypeTable t;
        t.Clear();
        // The last argument is the type for rows that come before any valid prefix. dtDB2 is 4,
        // which is why the cases with DBTYPE=9 and without a prefix expect rows starting with 4.
        ReadTypeTableFile(Path(u"t.csv"_s), t, TkrTextEncoding::UTF8, dtDB2);
        EXPECT_EQ(Rows(t), QString::fromLatin1(c.rows));
    }
}

TEST_F(DictFiles, PrefixCountsOnlyAtTheStartOfALine)
{
    // A "=" inside a value neither switches the type nor refuses the file.
    WriteBytes(Path(u"d.txt"_s), "DBTYPE=1,A=7\r\nB=x\r\nDBTYPE=2,C\r\n");
    TkrDateTable t;
    t.Clear();
    ReadDateTableFile(Path(u"d.txt"_s), t, TkrTextEncoding::UTF8);
    // The second line has no prefix, so it keeps type 1 from the line before and "B=x" is its
    // whole value.
    EXPECT_EQ(Rows(t), u"1|A=7;1|B=x;2|C;"_s);
}

// An unreadable digit is treated differently from an unknown number: DBTYPE=9 keeps the type in
// force, DBTYPE=x rejects the file. The good first row must not arrive either, and the built-in
// Oracle rows, which a successful import would drop, must still be there.
TEST_F(DictFiles, ABadDigitRefusesTheFileAndChangesNothing)
{
    WriteBytes(Path(u"t.csv"_s), "DBTYPE=1,GOOD,0,0,0,0\r\nDBTYPE=x,BAD,0,0,0,0\r\n");
    TkrTypeTable t;
    const QString before = Rows(t);
    try {
        ImportTypeTable(dtOracle, Path(u"t.csv"_s), t);
        FAIL() << "no error";
    } catch (const EkrError &e) {
        EXPECT_TRUE(e.message().contains(u"2 行目"_s)) << qPrintable(e.message());
    }
    EXPECT_EQ(Rows(t), before);
}

TEST_F(DictFiles, XmlErrorsNameTheProblemAndChangeNothing)
{
    struct Case
    {
        const char *xml;
        QString message;
    };
    // The first two inputs are not well-formed XML, the first because ERD is not closed. The last
    // two are well-formed but have another root element; "erd" shows that the root's name is
    // compared with its case.
    const Case cases[] = {
        {"<ERD><NAMETABLE><NAMETABLE0 P-NAME=\"A\" L-NAME=\"B\"/></NAMETABLE>", ModelFileFormatErrorText()},
        {"not xml at all", ModelFileFormatErrorText()},
        {"<erd><NAMETABLE><NAMETABLE0 P-NAME=\"A\" L-NAME=\"B\"/></NAMETABLE></erd>", ModelFileVersionErrorText()},
        {"<KRER><NAMETABLE/></KRER>", ModelFileVersionErrorText()},
    };
    // The wording is pinned here because the loop compares messages with the results of these same
    // functions and would not notice a change.
    EXPECT_EQ(ModelFileFormatErrorText(), u"指定されたファイルの形式を認識できません。"_s);
    EXPECT_EQ(ModelFileVersionErrorText(), u"このバージョンの ZEV ファイルには対応していません。"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml);
        WriteBytes(Path(u"n.xml"_s), c.xml);
        TkrNameTable t;
        t.Add(u"KEEP"_s, u"残す"_s, ctAll);
        try {
            ImportNameTable(Path(u"n.xml"_s), t);
            ADD_FAILURE() << "no error";
        } catch (const EkrError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(Rows(t), u"KEEP|残す|1;"_s);
    }
}

TEST_F(DictFiles, ExtensionDecidesTheFormIgnoringCase)
{
    EXPECT_EQ(DictFileForm(u"a.TXT"_s), TkrDictFileForm::Tab);
    EXPECT_EQ(DictFileForm(u"a.Csv"_s), TkrDictFileForm::Csv);
    EXPECT_EQ(DictFileForm(u"a.xml"_s), TkrDictFileForm::Xml);
    EXPECT_EQ(DictFileForm(u"a.zev"_s), TkrDictFileForm::Xml);
    EXPECT_EQ(DictFileForm(u"noext"_s), TkrDictFileForm::Xml);

    WriteBytes(Path(u"N.TXT"_s), "A,B\tC\t2\r\n");
    TkrNameTable t;
    ReadNameTableFile(Path(u"N.TXT"_s), t, TkrTextEncoding::UTF8);
    EXPECT_EQ(Rows(t), u"A,B|C|2;"_s);

    // A model file is a source too.
    const QString zev = QString::fromLocal8Bit(qgetenv("KR_TEST_FIXTURES")) + u"/models/conversion_tables.zev"_s;
    TkrDataMap fromModel;
    fromModel.Clear();
    ImportDataMap(dtOracle, zev, fromModel);
    EXPECT_GT(fromModel.Count(), 0);
    TkrTypeTable types;
    types.Clear();
    ImportTypeTable(dtOracle, zev, types);
    EXPECT_GT(types.Count(), 0);
}

TEST_F(DictFiles, ByteOrderMarkDecidesAndUndecodableInputIsRefused)
{
    TkrNameTable t;
    t.Add(u"CUSTOMER"_s, u"顧客"_s, ctAll);
    // ImportNameTable has no encoding argument and falls back on gOption, so the option is fixed
    // for the length of this test.
    EncodingOption utf8(TkrTextEncoding::UTF8);
    // Written as UTF-16 LE without a mark: refused when read as UTF-8.
    WriteNameTableFile(Path(u"n.txt"_s), t, TkrTextEncoding::UTF16LE);
    TkrNameTable read;
    // The Japanese cell is what makes this fail: ASCII text in UTF-16 is a run of letters and zero
    // bytes, which still decodes as UTF-8, so a row of plain letters would not be caught by
    // decoding.
    EXPECT_THROW(ImportNameTable(Path(u"n.txt"_s), read), EkrError);
    EXPECT_EQ(read.Count(), 0);
    // With its mark it reads whatever the option says.
    WriteBytes(Path(u"bom.txt"_s), krTextPreamble(TkrTextEncoding::UTF16LE) + ReadBytes(Path(u"n.txt"_s)));
    ImportNameTable(Path(u"bom.txt"_s), read);
    EXPECT_EQ(Rows(read), u"CUSTOMER|顧客|1;"_s);
    // Shift-JIS bytes that are no UTF-8.
    WriteNameTableFile(Path(u"sjis.txt"_s), t, TkrTextEncoding::ShiftJIS);
    EXPECT_THROW(ImportNameTable(Path(u"sjis.txt"_s), read), EkrError);
    EXPECT_EQ(read.Count(), 1);
}

TEST_F(DictFiles, RowsWithAnEmptyWordAreLeftOutAndNamed)
{
    WriteBytes(Path(u"n.csv"_s), "A,B,1\r\n\r\n,X,0\r\nY,,0\r\n C , D ,0\r\n");
    TkrNameTable t;
    TkrDictReadNotes notes;
    ImportNameTable(Path(u"n.csv"_s), t, &notes);
    EXPECT_EQ(Rows(t), u"A|B|1; C | D |0;"_s);
    // Five lines come in and two rows go out. The blank line is passed over without a note, while
    // the two lines lacking a physical or a logical name are noted, which gives 2.
    EXPECT_EQ(notes.Skipped.size(), 2) << qPrintable(notes.Skipped.join(u'\n'));
}

TEST_F(DictFiles, ExportIntoAFileInsteadOfAFolderFailsAndLeavesNoFile)
{
    // A plain file stands where the folder should be, so no path below it can be created and the
    // write fails without any change to access rights.
    WriteBytes(Path(u"blocker"_s), "x");
    TkrNameTable t;
    t.Add(u"A"_s, u"B"_s, ctAll);
    for (const char *form : kForms) {
        const QString target = Path(u"blocker/out."_s + QLatin1String(form));
        EXPECT_THROW(WriteNameTableFile(target, t, TkrTextEncoding::UTF8), EkrError) << form;
        EXPECT_FALSE(QFile::exists(target));
    }
    // Listing the folder also catches a temporary file left under another name, which the check on
    // the target would miss.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"blocker"_s});
}

TEST_F(DictFiles, UnencodableTextIsRefusedBeforeWriting)
{
    TkrDateTable t;
    t.Clear();
    // The emoji has no code in Shift-JIS. The text has to be encoded before the target is opened,
    // or the failure would leave an empty file.
    t.Add(dtOracle, u"😀"_s);
    EXPECT_THROW(WriteDateTableFile(Path(u"d.csv"_s), t, TkrTextEncoding::ShiftJIS), EkrError);
    EXPECT_FALSE(QFile::exists(Path(u"d.csv"_s)));
}

// ImportData of the type and date tables drops the rows of the given type
// first; the maps and the dictionary append.
TEST_F(DictFiles, ImportDataReplacesOrAppendsAsEachTableDoes)
{
    WriteBytes(Path(u"d.csv"_s), "DBTYPE=1,NOW1\r\nDBTYPE=2,NOW2\r\n");
    TkrDateTable dates;
    dates.Clear();
    dates.Add(dtOracle, u"SYSDATE"_s);
    dates.Add(dtSQLServer, u"GETDATE()"_s);
    ImportDateTable(dtSQLServer, Path(u"d.csv"_s), dates);
    // Type 1, the one asked for, is cleared, so GETDATE() goes and SYSDATE stays. The file's rows
    // then come in under their own prefixes, NOW2 as type 2 although the import was for type 1.
    EXPECT_EQ(Rows(dates), u"0|SYSDATE;1|NOW1;2|NOW2;"_s);

    WriteBytes(Path(u"m.csv"_s), "DBTYPE=0,A,B,C,D,E,F,G,H\r\n");
    TkrDataMap map;
    const int builtIn = map.Count();
    ImportDataMap(dtOracle, Path(u"m.csv"_s), map);
    ImportDataMap(dtOracle, Path(u"m.csv"_s), map);
    EXPECT_EQ(map.Count(), builtIn + 2);
}

// An editor's import replaces only the rows of the type it shows.
TEST_F(DictFiles, EditorImportReplacesOnlyTheShownType)
{
    WriteBytes(Path(u"t.csv"_s), "DBTYPE=2,NEWPG,0,0,0,0\r\nDBTYPE=3,MYTYPE,0,0,0,0\r\n");
    TkrTypeTable types;
    types.Clear();
    types.Add(dtOracle, u"NUMBER"_s, ltOptional, ltOptional, 0, 0);
    types.Add(dtPostgreSQL, u"OLDPG"_s, ltNone, ltNone, 0, 0);
    types.Add(dtMySQL, u"INT"_s, ltNone, ltNone, 0, 0);
    // The result counts the file's rows that were left out because they belong to another type,
    // here MYTYPE. The map import below has none and returns 0.
    EXPECT_EQ(ImportTypeTableRowsOf(dtPostgreSQL, Path(u"t.csv"_s), types), 1);
    EXPECT_EQ(Rows(types), u"0|NUMBER|1|1|0|0;3|INT|0|0|0|0;2|NEWPG|0|0|0|0;"_s);

    WriteBytes(Path(u"m.csv"_s), "DBTYPE=1,,X,,,,,,\r\n");
    TkrDataMap map;
    const int oracleRows = [&] {
        int n = 0;
        for (int i = 0; i < map.Count(); ++i)
            n += map.GetDBType(i) == dtOracle;
        return n;
    }();
    EXPECT_EQ(ImportDataMapRowsOf(dtSQLServer, Path(u"m.csv"_s), map), 0);
    int sql = 0, ora = 0;
    for (int i = 0; i < map.Count(); ++i) {
        sql += map.GetDBType(i) == dtSQLServer;
        ora += map.GetDBType(i) == dtOracle;
    }
    EXPECT_EQ(sql, 1);
    EXPECT_EQ(ora, oracleRows);
}

// A new model's default files: the user's rows win over the built-in ones
// and no type's rows come twice.
TEST_F(DictFiles, DefaultFilesReplaceBuiltInRows)
{
    TkrDataMap map;
    const QString builtIn = map.ConvDataType(u"NUMBER"_s, dtOracle, dtPostgreSQL);
    ASSERT_FALSE(builtIn.isEmpty());
    const int count = map.Count();
    WriteBytes(Path(u"m.csv"_s), "DBTYPE=0,NUMBER,N1,MYNUM,N3,N4,N5,N6,N7\r\n");
    LoadDefaultDataMap(Path(u"m.csv"_s), map);
    EXPECT_EQ(map.ConvDataType(u"NUMBER"_s, dtOracle, dtPostgreSQL), u"MYNUM"_s);
    // An unchanged count means that the file's row took the place of the built-in NUMBER row.
    EXPECT_EQ(map.Count(), count);

    TkrTypeTable types;
    int pg = 0, others = 0;
    for (int i = 0; i < types.Count(); ++i)
        (types.GetDBType(i) == dtPostgreSQL ? pg : others) += 1;
    // With a single built-in PostgreSQL row, the count below could not tell replacing all rows of
    // the type from replacing one.
    ASSERT_GT(pg, 1);
    WriteBytes(Path(u"t.csv"_s), "DBTYPE=2,ONLYTYPE,0,0,0,0\r\n");
    LoadDefaultTypeTable(Path(u"t.csv"_s), types);
    EXPECT_EQ(types.Count(), others + 1);
    EXPECT_EQ(types.FindType(dtPostgreSQL, u"ONLYTYPE"_s) != nullptr, true);
}

// A default file that cannot be read is told once; the model keeps its
// built-in rows and the next file is still read.
TEST_F(DictFiles, BrokenDefaultFileWarnsOnceAndTheModelOpens)
{
    WriteBytes(Path(u"broken.xml"_s), "<ERD><DATAMAP>");
    WriteBytes(Path(u"dates.csv"_s), "DBTYPE=0,SYSDATE,MYNOW,,,,,,\r\n");
    const TkrOption saved = gOption;
    gOption.DefTypeTable = Path(u"missing.xml"_s);
    gOption.DefDataMap = Path(u"broken.xml"_s);
    gOption.DefDateMap = Path(u"dates.csv"_s);
    krtest::MsgBoxRecorder boxes;
    // Two models are filled from the same options: the second round must leave the box count at 2,
    // one for the missing type file and one for the broken data map.
    for (int i = 0; i < 2; ++i) {
        TkrModelInstance m;
        const int types = m.TypeTable().Count();
        const int maps = m.DataMap().Count();
        FillDefaultTables(m);
        EXPECT_EQ(m.TypeTable().Count(), types);
        EXPECT_EQ(m.DataMap().Count(), maps);
        EXPECT_EQ(m.DefaultDateMap().ConvDateFunc(u"SYSDATE"_s, dtOracle, dtSQLServer), u"MYNOW"_s);
    }
    // Restored ahead of the ASSERT, which would leave the test at once on failure.
    gOption = saved;
    ASSERT_EQ(boxes.seen.size(), 2);
    EXPECT_TRUE(boxes.seen[0].text.contains(u"missing.xml"_s));
    EXPECT_TRUE(boxes.seen[1].text.contains(ModelFileFormatErrorText()));
}
