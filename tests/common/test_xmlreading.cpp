// The element tree the readers take and the quick reader of plain model files:
// the quick reader must read what the full XML reader reads, and leave to it
// whatever it does not take.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "model/modelfile.h"
#include "model/modelxml.h"
#include "common/xmlelement.h"
#include "common/xmlscanner.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// Reads the whole document with the quick reader; false when it gives up.
bool ScannerTakes(const QByteArray &bytes)
{
    try {
        TkrXmlScanner s(std::string_view(bytes.constData(), size_t(bytes.size())));
        s.ReadRoot();
        s.ReadEnd();
        return true;
    } catch (const TkrXmlScanner::Unsupported &) {
        return false;
    }
}

// What a load gives: the saved bytes, warnings and kept elements, or the error.
QString LoadOutcome(const std::function<TkrModelDocumentData()> &load)
{
    try {
        const TkrModelDocumentData doc = load();
        return QString::fromUtf8(ModelDocumentBytes(doc)) + u"\n--\n"_s + doc.Warnings.join(u'\n') +
               u"\n--\n"_s + doc.OtherElements.join(u'\n');
    } catch (const EkrError &e) {
        return u"error: "_s + e.message();
    }
}

QString LoadResult(const QByteArray &bytes, bool fullReader)
{
    return LoadOutcome(
        [&] { return fullReader ? LoadModelDocumentBytesFullReader(bytes) : LoadModelDocumentBytes(bytes); });
}

QByteArray Doc(const char *body, const char *decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
{
    return QByteArray(decl) + "<ERD ERD-VERSION=\"20\" MAXID=\"100\">" + body + "</ERD>\n";
}

} // namespace

TEST(XmlElement, CopiesADomElementWithItsChildren)
{
    QDomDocument dom;
    ASSERT_TRUE(
        dom.setContent(u"<A x=\"1\" y=\"&lt;2&gt;\"><B n=\"b1\"><C/></B>text<D/><B n=\"b2\"/></A>"_s));
    const TkrXmlElement a = dom.documentElement();
    EXPECT_EQ(a.tagName(), u"A"_s);
    EXPECT_EQ(a.attribute(u"y"_s), u"<2>"_s);
    EXPECT_TRUE(a.hasAttribute(u"x"_s));
    EXPECT_FALSE(a.hasAttribute(u"z"_s));
    EXPECT_EQ(a.attribute(u"z"_s, u"def"_s), u"def"_s);
    EXPECT_EQ(a.attributeCount(), 2);

    QStringList order;
    XmlForEachChild(a, [&](const TkrXmlElement &c) { order << c.tagName() + c.attribute(u"n"_s); });
    EXPECT_EQ(order, QStringList({u"Bb1"_s, u"D"_s, u"Bb2"_s}));
    EXPECT_EQ(a.firstChildElement(u"B"_s).nextSiblingElement(u"B"_s).attribute(u"n"_s), u"b2"_s);
    EXPECT_EQ(a.firstChildElement().firstChildElement().tagName(), u"C"_s);
    EXPECT_TRUE(a.firstChildElement(u"C"_s).isNull()); // only direct children
    EXPECT_TRUE(a.firstChildElement(u"D"_s).firstChildElement().isNull());

    // A child keeps the tree alive after its parent is gone.
    TkrXmlElement kept;
    {
        const TkrXmlElement copy = QDomElement(dom.documentElement());
        kept = copy.firstChildElement().firstChildElement();
    }
    EXPECT_EQ(kept.tagName(), u"C"_s);
    EXPECT_TRUE(kept.nextSiblingElement().isNull());

    const TkrXmlElement none;
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.tagName().isEmpty());
    EXPECT_EQ(none.attribute(u"x"_s, u"d"_s), u"d"_s);
    EXPECT_TRUE(none.firstChildElement().isNull());
    EXPECT_TRUE(TkrXmlElement(QDomElement()).isNull());
}

TEST(XmlElement, DeepNestingNeedsNoRecursion)
{
    QByteArray nested;
    const int depth = 100000;
    for (int i = 0; i < depth; ++i)
        nested += "<E>";
    for (int i = 0; i < depth; ++i)
        nested += "</E>";
    const QByteArray bytes =
        Doc("<DEF ID=\"1\">").replace(QByteArray("</ERD>"), QByteArray(nested + "</DEF></ERD>"));
    EXPECT_TRUE(ScannerTakes(bytes));
    EXPECT_EQ(LoadResult(bytes, false), LoadResult(bytes, true));
}

// Every stored fixture is a plain file: the quick reader takes it whole and
// reads it as the full reader does.
TEST(XmlScanner, TakesTheStoredFilesAndAgrees)
{
    QDirIterator it(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models"_s, {u"*.zev"_s}, QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(ScannerTakes(bytes)) << qPrintable(path);
        EXPECT_EQ(LoadResult(bytes, false), LoadResult(bytes, true)) << qPrintable(path);
        ++files;
    }
    EXPECT_GT(files, 0);
}

// Forms the quick reader takes, each read as the full reader reads it.
TEST(XmlScanner, ReadsPlainFormsAsTheFullReader)
{
    const QByteArray cases[] = {
        Doc("<DEF ID=\"1\" L-NAME=\"a&amp;b&lt;c&gt;d&quot;e&apos;f\" P-NAME='x\"y' "
            "DEFAULT=\"&#65;&#x3042;&#x1F600;\"/>"),
        Doc("<DEF ID = \"1\"\n L-NAME\t=\t\"&#10;&#13;&#9;\" P-NAME=\"&gt;]]&gt;>\"   />"),
        Doc("<DEF ID=\"1\" L-NAME=\"日本語の名前\"/><!-- a comment -->\n  <RULE ID=\"2\" L-NAME=\"r\"></RULE "
            ">"),
        Doc("<MODELVIEW CAPTION=\"v &amp; w\">some text &amp; more<![CDATA[<kept> & "
            "]]><!--c--><X/></MODELVIEW>"),
        Doc("<DEF ID=\"1\"/>", ""),
        Doc("<DEF ID=\"1\"/>", "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>"),
        Doc("<DEF ID=\"1\"/>", "<?xml version=\"1.0\"?><!-- before the root -->\n"),
        Doc("text in the root<DEF ID=\"1\">ignored text</DEF>") + "<!-- after -->\n\n",
        Doc("<ENTITY ID=\"1\" L-NAME=\"E\" P-NAME=\"E\"><ATTR ID=\"2\" L-NAME=\"A\" P-NAME=\"A\"/></ENTITY>"),
        Doc("text <!-- c --> <MODELVIEW CAPTION=\"日本語\"/><DEF ID=\"1\"/><OTHER a=\"&lt;\">x<Y/></OTHER>"),
        QByteArray("<ERD ERD-VERSION=\"20\"/>"),
        QByteArray("<ERD ERD-VERSION=\"99\"><DEF ID=\"1\"/></ERD>"), // too new: the version message
        QByteArray("<OTHER ERD-VERSION=\"20\"/>"),
        Doc("<DEF ID=\"0\"/>"), // a loader's own error
        // A value that opens with U+FEFF, as bytes and as a reference.
        Doc("<DEF ID=\"1\" L-NAME=\"\xEF\xBB\xBFname\" P-NAME=\"&#xFEFF;&#xFEFF;x&amp;\"/>"),
    };
    for (const QByteArray &bytes : cases) {
        EXPECT_TRUE(ScannerTakes(bytes)) << bytes.constData();
        EXPECT_EQ(LoadResult(bytes, false), LoadResult(bytes, true)) << bytes.constData();
    }
}

TEST(XmlScanner, AValueThatOpensWithAByteOrderMarkKeepsIt)
{
    const QByteArray bytes =
        Doc("<DEF ID=\"1\" L-NAME=\"\xEF\xBB\xBFname\"/><DEF ID=\"2\" L-NAME=\"&#xFEFF;x&amp;\"/>");
    ASSERT_TRUE(ScannerTakes(bytes));
    const QString loaded = LoadResult(bytes, false);
    EXPECT_TRUE(loaded.contains(u"L-NAME=\"\uFEFFname\""_s)) << loaded.toStdString();
    EXPECT_TRUE(loaded.contains(u"L-NAME=\"\uFEFFx&amp;\""_s)) << loaded.toStdString();
}

// Forms the quick reader leaves to the full reader: well formed or not, the
// load ends as the full reader's.
TEST(XmlScanner, LeavesOtherFormsToTheFullReader)
{
    const QByteArray cases[] = {
        // well formed, but not the plain form
        Doc("<DEF ID=\"1\"/>", "<!DOCTYPE ERD>"),
        Doc("<DEF ID=\"1\"/>", "\xEF\xBB\xBF<?xml version=\"1.0\"?>"),
        Doc("<DEF ID=\"1\"/>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
        Doc("<DEF ID=\"1\" L-NAME=\"a\tb\nc\r\nd\"/>"),
        Doc("<DEF ID=\"1\" 名前=\"x\"/>"),
        Doc("<DEF ID=\"1\" x:y=\"z\"/>"),
        Doc("<?pi data?><DEF ID=\"1\"/>"),
        Doc("<DEF ID=\"1\"/>", "<?xml version=\"1.0\"?>\n<?pi data?>"),
        // not well formed
        Doc("<DEF ID=\"1\" ID=\"2\"/>"),
        Doc("<DEF ID=\"1\"L-NAME=\"x\"/>"),
        Doc("<DEF ID=\"1\" L-NAME=\"a<b\"/>"),
        Doc("<DEF ID=\"1\" L-NAME=\"&unknown;\"/>"),
        Doc("<DEF ID=\"1\" L-NAME=\"&#0;\"/>"),
        Doc("<DEF ID=\"1\" L-NAME=\"&#xD800;\"/>"),
        Doc("<DEF ID=\"1\" L-NAME=\"&amp\"/>"),
        Doc("<DEF ID=\"1\" L-NAME=\"\x01\"/>"),
        Doc("<DEF ID=\"1\" L-NAME=\"\xC3\x28\"/>"),
        Doc("<DEF ID=\"1\" L-NAME=\"\xED\xA0\x80\"/>"),
        Doc("<DEF ID=\"1\"></DEFX>"),
        Doc("<MODELVIEW><X a=\"1\" a=\"2\"/></MODELVIEW>"),
        Doc("<MODELVIEW><X></Y></MODELVIEW>"),
        Doc("<MODELVIEW CAPTION=\"&bad;\"/>"),
        Doc("<DEF ID=\"1\"><!-- a -- b --></DEF>"),
        Doc("<DEF ID=\"1\">]]></DEF>"),
        Doc("<DEF ID=\"1\"/>") + "<DEF/>",
        Doc("<DEF ID=\"1\"/>") + "trailing text",
        Doc("<DEF ID=\"1\"/>", " <?xml version=\"1.0\"?>"),
        Doc("<DEF ID=\"1\"/>", "<?xml version=\"1.1\"?>"),
        Doc("<DEF ID=\"1\"/>", "<?xml encoding=\"UTF-8\" version=\"1.0\"?>"),
        QByteArray("<ERD ERD-VERSION=\"20\"><DEF ID=\"1\""),
        QByteArray("<ERD ERD-VERSION=\"99\"><DEF ID=\"1\"></ERD>"),
        QByteArray(""),
    };
    for (const QByteArray &bytes : cases) {
        EXPECT_FALSE(ScannerTakes(bytes)) << bytes.constData();
        EXPECT_EQ(LoadResult(bytes, false), LoadResult(bytes, true)) << bytes.constData();
    }
}

// A file read from disk (in a buffer of its size, with the heap touched
// ahead on other threads) loads as its bytes in memory: the model, a give-up
// of the quick reader near the end and an error there.
TEST(XmlScanner, FileFromDiskLoadsAsItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray body;
    const QByteArray comment = QByteArray("長い説明 ").repeated(100);
    for (int i = 1; i <= 300; ++i)
        body += "<DEF ID=\"" + QByteArray::number(i) + "\" L-NAME=\"定義" + QByteArray::number(i) +
                "\" P-NAME=\"DEF_" + QByteArray::number(i) + "\" COMMENT=\"" + comment + "\"/>\n";
    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ERD ERD-VERSION=\"20\" MAXID=\"1000\">";
    const struct
    {
        const char *what;
        QByteArray last;
        bool scannerTakes;
    } cases[] = {
        {"plain", "<DEF ID=\"301\" L-NAME=\"last\"/>", true},
        {"a literal break at the end", "<DEF ID=\"301\" L-NAME=\"a\nb\"/>", false},
        {"not well formed at the end", "<DEF ID=\"301\" L-NAME=\"a<b\"/>", false},
        {"a loader's error at the end", "<DEF ID=\"0\"/>", true},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = head + body + c.last + "</ERD>\n";
        EXPECT_EQ(ScannerTakes(bytes), c.scannerTakes) << c.what;
        const QString path = dir.filePath(u"big.zev"_s);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        const QString fromFile = LoadOutcome([&] { return LoadModelDocument(path); });
        const QString fromBytes = LoadResult(bytes, true);
        EXPECT_EQ(fromFile.size(), fromBytes.size()) << c.what;
        EXPECT_TRUE(fromFile == fromBytes) << c.what << ": " << qPrintable(fromFile.left(200));
    }
}
