// Hostile and damaged model files: nesting that would make the readers or a
// save grow without bound, objects without a usable ID, references to
// objects of another kind, and saves that fail partway.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <sys/resource.h>

#include "common/xmlelement.h"
#include "model/modelfile.h"
#include "model/relationship.h"
#include "platform/abort.h"
#include "platform/savefile.h"
#include "support/memlimit.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray Doc(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ERD ERD-VERSION=\"20\" MAXID=\"100\">" + body +
           "</ERD>\n";
}

// One element nested depth levels deep, without line breaks.
QByteArray Nested(int depth)
{
    QByteArray b;
    b.reserve(qsizetype(depth) * 7);
    for (int i = 0; i < depth; ++i)
        b += "<X>";
    for (int i = 0; i < depth; ++i)
        b += "</X>";
    return b;
}

QString LoadError(const QByteArray &bytes, bool fullReader = false)
{
    try {
        if (fullReader)
            LoadModelDocumentBytesFullReader(bytes);
        else
            LoadModelDocumentBytes(bytes);
    } catch (const EkrError &e) {
        return e.message();
    }
    return {};
}

QByteArray Fixture(const QString &name)
{
    QFile f(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/"_s + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

bool Fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return false;
}

} // namespace

// An element the reader keeps for others goes back as it was read, whatever
// its layout, by both readers.
TEST(HostileModelFile, KeptElementsAreWrittenBackAsRead)
{
    const QByteArray kept = "<EXTRA a=\"1\">\n  <B>text &amp; more</B><!-- c -->\n<C/>\t</EXTRA>";
    for (bool fullReader : {false, true}) {
        SCOPED_TRACE(fullReader);
        const TkrModelDocumentData doc =
            fullReader ? LoadModelDocumentBytesFullReader(Doc(kept)) : LoadModelDocumentBytes(Doc(kept));
        EXPECT_EQ(doc.OtherElements, QStringList{QString::fromUtf8(kept)});
        const QByteArray saved = ModelDocumentBytes(doc);
        EXPECT_TRUE(saved.endsWith(QByteArray(QByteArray("\n    ") + kept + "\n</ERD>\n")));
        EXPECT_EQ(ModelDocumentBytes(LoadModelDocumentBytes(saved)), saved);
    }
}

// Re-indenting a kept element per level wrote about 4 d^2 bytes for depth d:
// a 1.4 MB file became tens of gigabytes. Written as read, the save stays
// the size of the input and reads back the same.
TEST(HostileModelFile, DeepKeptElementSavesAtTheSizeItWasRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"deep.zev"_s);
    const QByteArray input = Doc(Nested(200000));
    auto check = [&] {
        try {
            const TkrModelDocumentData doc = LoadModelDocumentBytes(input);
            SaveModelDocument(doc, path);
            const qint64 size = QFileInfo(path).size();
            if (size > 2 * input.size())
                return Fail(u"saved %1 bytes of %2"_s.arg(size).arg(input.size()));
            const TkrModelDocumentData back = LoadModelDocument(path);
            if (back.OtherElements != doc.OtherElements)
                return Fail(u"reads back otherwise"_s);
            return true;
        } catch (const EkrError &e) {
            return Fail(e.message());
        }
    };
    KR_EXPECT_WITHIN_MEMORY(krtest::kGiB, check);
}

// Each level costs the readers far more memory than its bytes: nesting
// beyond their limit is refused as damaged, by both readers, inside known
// and kept elements alike, before memory runs out.
TEST(HostileModelFile, NestingDeeperThanTheReadersTakeIsDamaged)
{
    auto check = [] {
        // The quick reader leaves a nesting too deep to the full reader, which
        // refuses it: the usual load goes through both.
        const struct
        {
            QByteArray bytes;
            bool fullReader;
            QString error;
        } cases[] = {
            {Doc(Nested(kXmlMaxDepth)), false, QString()},
            {Doc(Nested(kXmlMaxDepth + 1)), false, ModelFileFormatErrorText()},
            {Doc("<DEF ID=\"1\">" + Nested(kXmlMaxDepth) + "</DEF>"), true, ModelFileFormatErrorText()},
        };
        for (const auto &c : cases)
            if (LoadError(c.bytes, c.fullReader) != c.error)
                return Fail(u"expected \""_s + c.error + u"\", got \""_s + LoadError(c.bytes, c.fullReader) + u'"');
        return true;
    };
    KR_EXPECT_WITHIN_MEMORY(krtest::kGiB, check);
}

// An object whose ID is missing, zero or no number is a damaged file, not a
// fault of the program.
TEST(HostileModelFile, ObjectWithoutUsableIDIsDamaged)
{
    const char *const elements[] = {
        "<DEF %1/>",
        "<RULE %1/>",
        "<CODEDEFINE %1/>",
        "<DBMAPPING %1/>",
        "<SOURCE %1/>",
        "<GROUP %1/>",
        "<DOMAIN %1/>",
        "<ENTITY %1/>",
        "<ENTITY ID=\"50\"><ATTR %1/></ENTITY>",
        "<ENTITY ID=\"50\"><INDEX %1 I-TYPE=\"2\"/></ENTITY>",
        "<ENTITY ID=\"50\"><TRIGGER %1/></ENTITY>",
        "<VIEW %1/>",
        "<ENTITY ID=\"50\"/><ENTITY ID=\"51\"/><RELATION %1 P-ENTITY=\"50\" C-ENTITY=\"51\"/>",
        "<ENTITY ID=\"50\"/><SUBTYPE %1 P-ENTITY=\"50\"/>",
        "<TBS %1/>",
        "<DB2BUFFERPOOL %1/>",
    };
    const char *const ids[] = {"", "ID=\"0\"", "ID=\"x\"", "ID=\"\"", "ID=\"99999999999999999999\""};
    for (const char *element : elements)
        for (const char *id : ids) {
            const QByteArray body = QString::fromLatin1(element).arg(QLatin1String(id)).toUtf8();
            SCOPED_TRACE(body.toStdString());
            EXPECT_EQ(LoadError(Doc(body)), ModelFileFormatErrorText());
        }
}

// A reference that names an object of another kind was dropped without a
// word, and the key it carried vanished from the DDL.
TEST(HostileModelFile, ReferencesToObjectsOfAnotherKindAreReported)
{
    const QByteArray clean = Fixture(u"fk_unique_key_grandchild.zev"_s);
    EXPECT_TRUE(LoadModelDocumentBytes(clean).Warnings.isEmpty());
    const struct
    {
        const char *what;
        QByteArray from, to;
        QString warning;
    } cases[] = {
        {"relationship key names an attribute", "INDEX=\"8\" R-TYPE", "INDEX=\"6\" R-TYPE",
         RelationKeyMissingText(21, 6)},
        {"index column names an entity", "<COLUMN ID=\"6\"/>", "<COLUMN ID=\"4\"/>", IndexColumnMissingText(8, 4)},
        {"foreign-key item names another entity's column", "<FK RELATION=\"21\" ATTR=\"6\"/>",
         "<FK RELATION=\"21\" ATTR=\"2\"/>", FKItemMissingText(11, 21, 2)},
        // The writer never nests an attribute in an attribute: it was dropped without a word.
        {"attribute inside an attribute", "<FK RELATION=\"21\" ATTR=\"6\"/>",
         "<FK RELATION=\"21\" ATTR=\"6\"/><ATTR ID=\"90\" P-NAME=\"X\"/>",
         NestedElementSkippedText(u"ATTR"_s, 11, u"ATTR"_s)},
        {"unknown element inside an entity", "<ENTITY ID=\"9\" L-NAME=\"G\" P-NAME=\"G\">",
         "<ENTITY ID=\"9\" L-NAME=\"G\" P-NAME=\"G\"><NOTE TEXT=\"x\"/>",
         NestedElementSkippedText(u"ENTITY"_s, 9, u"NOTE"_s)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = clean;
        ASSERT_TRUE(bytes.contains(c.from));
        bytes.replace(c.from, c.to);
        for (bool fullReader : {false, true}) {
            const TkrModelDocumentData doc =
                fullReader ? LoadModelDocumentBytesFullReader(bytes) : LoadModelDocumentBytes(bytes);
            EXPECT_TRUE(doc.Warnings.contains(c.warning)) << doc.Warnings.join(u'\n').toStdString();
        }
    }
}

// A number that does not convert or does not fit was taken as 0 without a word.
TEST(HostileModelFile, NumbersThatDoNotFitAreNamedInTheWarnings)
{
    const QByteArray clean = Fixture(u"fk_unique_key_grandchild.zev"_s);
    const struct
    {
        const char *to;
        const char *named;
    } cases[] = {
        {"LENGTH=\"99999999999999999999999\"", "LENGTH の値「99999999999999999999999」"},
        {"LENGTH=\"1e309\"", "LENGTH の値「1e309」"},
        {"LENGTH=\"-2147483649\"", "LENGTH の値「-2147483649」"},
        {"LENGTH=\"nan\"", "LENGTH の値「nan」"},
    };
    const QByteArray from = "ID=\"2\" L-NAME=\"PID\" P-NAME=\"PID\" DATATYPE=\"NUMBER\" LENGTH=\"10\"";
    ASSERT_TRUE(clean.contains(from));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        QByteArray bytes = clean;
        bytes.replace(from, QByteArray(from).replace("LENGTH=\"10\"", c.to));
        for (bool fullReader : {false, true}) {
            const TkrModelDocumentData doc =
                fullReader ? LoadModelDocumentBytesFullReader(bytes) : LoadModelDocumentBytes(bytes);
            const QString warnings = doc.Warnings.join(u'\n');
            EXPECT_TRUE(warnings.contains(u"ATTR (ID: 2) の "_s + QString::fromUtf8(c.named))) << warnings.toStdString();
        }
    }
}

// The system's reasons, in the user's words, with the file's name.
TEST(HostileModelFile, SaveFailureTextsNameTheFileAndWhy)
{
    const struct
    {
        QString system;
        QString reason;
    } cases[] = {
        {qt_error_string(ENOSPC), u"ディスクの空き容量が足りません。"_s},
        {qt_error_string(EACCES), u"書き込む権限がありません。"_s},
        {qt_error_string(EFBIG), u"ファイルが大きすぎます。"_s},
        {u"Unknown error"_s, u"書き込みが途中で失敗しました。"_s},
        {QString(), u"書き込みが途中で失敗しました。"_s},
        {u"何かの理由"_s, u"何かの理由"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(krSaveFailedText(u"/d/m.zev"_s, c.system), u"/d/m.zev を保存できませんでした。\n"_s + c.reason);
}

// A write that fails partway (here the file-size limit) leaves the old file
// and says why in Japanese, naming the file.
TEST(HostileModelFile, SaveFailingPartwaySaysWhyAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"model.zev"_s);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    auto check = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{64 * 1024, 64 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            return Fail(u"no file-size limit"_s);
        const TkrModelDocumentData doc = LoadModelDocumentBytes(Doc(Nested(20000)));
        try {
            SaveModelDocument(doc, path);
            return Fail(u"saved"_s);
        } catch (const EkrError &e) {
            if (e.message() != krSaveFailedText(path, qt_error_string(EFBIG)))
                return Fail(e.message());
        }
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "old" ? true : Fail(u"the old file changed"_s);
    };
    KR_EXPECT_WITHIN_MEMORY(krtest::kGiB, check);
}
