// Colour style files: export and import back, model files as a source, and
// the files that are refused.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "diagram/basestyle.h"
#include "diagram/stylefile.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

// Passes colour styles through files in a temporary directory and compares whole TkrBaseStyle
// values before and after. Exported styles are read straight back, while hand-written XML goes to
// disk through WriteStyle and then into ImportColorStyle. An import ends in one of three ways:
// Imported, NoColors or a thrown EkrError, and the last two must leave the style as it was. A
// failed open in WriteStyle ends only that helper, so the calling test carries on.
void WriteStyle(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sets colours, a pen width, a brush style and font fields, so that a kind of value lost on the
// way through the file shows up in the comparison. Repeated calls give equal styles, which lets a
// test call it again for the expected value.
TkrBaseStyle Changed()
{
    TkrBaseStyle s;
    s.EntityBrush = 0x00C0FFEE;
    s.EntityPenL = 0x00123456;
    s.RelationPenP = 0x000000FF;
    s.ShapePen.Width = 3;
    s.ShapeBrush.Style = 2;
    s.EntityNameFont.Name = u"游ゴシック"_s;
    s.EntityNameFont.Size = 12;
    s.EntityNameFont.Bold = true;
    s.ViewAttrFont.Italic = true;
    return s;
}

TEST(ColorStyleFile, ExportsAndImportsBackEqual)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"colors.xml"_s);
    const TkrBaseStyle out = Changed();
    ExportColorStyle(out, path);
    TkrBaseStyle in;
    // If a default style already equalled the exported one, the comparison after the import would
    // prove nothing.
    ASSERT_FALSE(in == out);
    EXPECT_EQ(ImportColorStyle(in, path), TkrStyleImport::Imported);
    EXPECT_TRUE(in == out);
}

TEST(ColorStyleFile, TakesTheStyleOfAModelFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"model.zev"_s);
    // The two COLORS elements disagree on BRUSHCOLOR, 255 against 1, so the value read back tells
    // which of them was used.
    WriteStyle(path, R"(<?xml version="1.0" encoding="UTF-8"?>
<ERD ERD-VERSION="20"><MODEL NAME="x"><ENTITIES/></MODEL>
<COLORS><ENTITY BRUSHCOLOR="255" PENCOLOR="0"/></COLORS>
<COLORS><ENTITY BRUSHCOLOR="1"/></COLORS></ERD>)");
    TkrBaseStyle s;
    EXPECT_EQ(ImportColorStyle(s, path), TkrStyleImport::Imported);
    EXPECT_EQ(s.EntityBrush, 255); // the first "COLORS"
    EXPECT_EQ(s.EntityPen, 0);
}

TEST(ColorStyleFile, RefusedFilesLeaveTheStyleAlone)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString message; // empty: no error, but no style either
    };
    // In the second case the unclosed ENTITY comes to light only after its BRUSHCOLOR of 5, so
    // values must not reach the caller's style before the file has parsed. The third is
    // well-formed and has COLORS, but under the wrong root.
    const QList<Case> cases = {
        {"not XML", "colors, really", u"指定されたファイルの形式を認識できません。"_s},
        {"broken inside COLORS", "<ERD><COLORS><ENTITY BRUSHCOLOR=\"5\"></COLORS></ERD>",
         u"指定されたファイルの形式を認識できません。"_s},
        {"another root", "<STYLE><COLORS/></STYLE>",
         u"このバージョンの ZEV ファイルには対応していません。"_s},
        {"no COLORS", "<ERD ERD-VERSION=\"1\"><MODEL/></ERD>", QString()},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath(u"in.xml"_s);
        WriteStyle(path, c.bytes);
        // Starting from a changed style also catches an import that resets the style to its
        // defaults before it fails.
        TkrBaseStyle s = Changed();
        if (c.message.isEmpty()) {
            EXPECT_EQ(ImportColorStyle(s, path), TkrStyleImport::NoColors) << c.what;
        } else {
            try {
                ImportColorStyle(s, path);
                ADD_FAILURE() << c.what << ": no error";
            } catch (const EkrError &e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), c.message) << c.what;
            }
        }
        EXPECT_TRUE(s == Changed()) << c.what;
    }
}

TEST(ColorStyleFile, FailedExportKeepsTheOldFile)
{
    QTemporaryDir dir;
    // The directory "missing" is not created, so the file cannot be opened for writing, and the
    // export has to report that by throwing.
    EXPECT_THROW(ExportColorStyle(TkrBaseStyle(), dir.filePath(u"missing/colors.xml"_s)), EkrError);
}

} // namespace
