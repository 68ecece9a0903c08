// The base colour and font dialog: frames filled from the style and written
// back, the size check, the question for existing figures, and colour style
// files through the dialog.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/fstylebase.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/stylefile.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;

namespace {

using StyleAnswerer = krtest::MsgBoxScript;

// Each test builds the dialog over a fresh diagram, finds its controls by object name, acts
// through them, then compares the diagram's base style with what was entered. A message box script
// records the texts shown and supplies answers, so it has to exist before the click or call that
// raises a box. Style files travel through a temporary directory, and one dialog is built with no
// diagram at all.
class StyleBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flag is cleared last, so a later Modified() tells of the dialog and not of this
        // setup.
        diagram = std::make_unique<TkrDiagram>(&root);
        new TkrModelView(diagram.get());
        diagram->SetModified(false);
    }
    // Looks up in two steps because the frames reuse child names such as txtFontSize; a search
    // from the window could return another frame's control. Gives null when the frame is absent or
    // the child is not a T.
    template <class T> T *Find(QWidget &w, const QString &frame, const QString &child)
    {
        QWidget *f = w.findChild<QWidget *>(frame);
        return f ? f->findChild<T *>(child) : nullptr;
    }

    // Members are destroyed in reverse order, so the diagram goes before the root it was given a
    // pointer to.
    TkrModelInstance root;
    std::unique_ptr<TkrDiagram> diagram;
    QTemporaryDir dir;
};

TEST_F(StyleBaseTest, OkWritesTheFramesIntoTheModelsStyle)
{
    TfrmStyleBase w(diagram.get());
    auto *brush = Find<TkrColorButton>(w, u"fraEntityColorL"_s, u"cmbBrushColor"_s);
    auto *size = Find<QSpinBox>(w, u"fraRelationFont"_s, u"txtFontSize"_s);
    auto *width = Find<QSpinBox>(w, u"fraShapeColor"_s, u"txtLineSize"_s);
    ASSERT_TRUE(brush && size && width);
    brush->SetValue(0x00336699);
    size->setValue(14);
    width->setValue(3);
    StyleAnswerer a;
    // Laid ready before the click, since the question is asked while click() is still running.
    a.answers = {IDNO};
    w.findChild<QPushButton *>(u"btnOK"_s)->click();
    EXPECT_EQ(a.seen, QStringList{u"この設定を全てのオブジェクトに反映させますか？"_s});
    EXPECT_EQ(diagram->BaseStyle().EntityBrushL, 0x00336699);
    EXPECT_EQ(diagram->BaseStyle().RelationFont.Size, 14);
    EXPECT_EQ(diagram->BaseStyle().ShapePen.Width, 3);
    // A changed style is a change of the model, whatever the answer.
    EXPECT_TRUE(diagram->Modified());
}

TEST_F(StyleBaseTest, SizesOutOfRangeKeepTheDialogOpen)
{
    struct Case
    {
        const char *what;
        QString frame, edit;
        QString tab;
    };
    const QList<Case> cases = {
        {"entity attribute font", u"fraEntityFontAttr"_s, u"txtFontSize"_s, u"エンティティ"_s},
        {"view name font", u"fraViewFontName"_s, u"txtFontSize"_s, u"ビュー"_s},
        {"shape line width", u"fraShapeColor"_s, u"txtLineSize"_s, u"図形"_s},
    };
    for (const Case &c : cases) {
        // A new dialog for each case keeps the bad size of one case out of the next.
        TfrmStyleBase w(diagram.get());
        auto *pag = w.findChild<QTabWidget *>(u"pagColor"_s);
        // Starting from a fixed tab shows that Apply itself turns to the tab holding the bad
        // field.
        pag->setCurrentIndex(2);
        // One above the upper limit of 100. QSpinBox clamps setValue to its own range, so the
        // message can appear only if the box accepts 101.
        Find<QSpinBox>(w, c.frame, c.edit)->setValue(101);
        StyleAnswerer a;
        EXPECT_FALSE(w.Apply()) << c.what;
        EXPECT_EQ(a.seen, QStringList{u"サイズは1～100の数字を入力してください。"_s}) << c.what;
        EXPECT_EQ(pag->tabText(pag->currentIndex()), c.tab) << c.what;
        // The style still equals a default one, so a refused Apply has written none of its values.
        EXPECT_TRUE(diagram->BaseStyle() == TkrBaseStyle()) << c.what;
    }
}

TEST_F(StyleBaseTest, ImportAndExportThroughTheDialog)
{
    // Two fields differ from the defaults, a colour and a size, so a file that lost either would
    // fail the comparison below.
    TkrBaseStyle other;
    other.ViewPenP = 0x00ABCDEF;
    other.ShapeFont.Size = 20;
    const QString file = dir.filePath(u"colors.xml"_s);
    ExportColorStyle(other, file);
    {
        // Without a model: OK is disabled, import and export still work.
        TfrmStyleBase w(nullptr);
        EXPECT_FALSE(w.findChild<QPushButton *>(u"btnOK"_s)->isEnabled());
        StyleAnswerer a;
        w.Import(file);
        EXPECT_EQ(a.seen, QStringList{u"インポート操作が完了しました。"_s});
        EXPECT_EQ(Find<QSpinBox>(w, u"fraShapeFont"_s, u"txtFontSize"_s)->value(), 20);
        const QString out = dir.filePath(u"again.xml"_s);
        w.Export(out);
        // Starts from the defaults, so it can equal the exported style only if the changed values
        // passed from file to dialog and out again.
        TkrBaseStyle back;
        ImportColorStyle(back, out);
        EXPECT_TRUE(back == other);
    }
    {
        // A file without a style says so and changes nothing.
        QFile f(dir.filePath(u"empty.xml"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<ERD ERD-VERSION=\"1\"/>");
        // Closing flushes the text to disk before Import opens the file by name.
        f.close();
        TfrmStyleBase w(diagram.get());
        StyleAnswerer a;
        w.Import(f.fileName());
        EXPECT_EQ(a.seen, QStringList{u"指定されたファイルに基本色情報がありません。"_s});
        EXPECT_TRUE(w.Style() == TkrBaseStyle());
    }
    {
        // An import is undone by cancelling the dialog.
        TfrmStyleBase w(diagram.get());
        StyleAnswerer a;
        w.Import(file);
        // Import has filled only the dialog; without OK the diagram keeps its default style and
        // its cleared flag.
        w.reject();
        EXPECT_TRUE(diagram->BaseStyle() == TkrBaseStyle());
        EXPECT_FALSE(diagram->Modified());
    }
}

TEST_F(StyleBaseTest, RendersEachTabNotBlank)
{
    TfrmStyleBase w(diagram.get());
    auto *pag = w.findChild<QTabWidget *>(u"pagColor"_s);
    w.show();
    for (int i = 0; i < pag->count(); ++i) {
        // A tab widget shows only its current page, so each page is made current before it is
        // grabbed.
        pag->setCurrentIndex(i);
        const QImage img = w.grab().toImage();
        ASSERT_TRUE(
            img.save(QCoreApplication::applicationDirPath() + u"/krerano-style-base-%1.png"_s.arg(i)));
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 200) << i;
        EXPECT_TRUE(krtest::drawnInJapaneseFont(pag->tabText(i), pag->font())) << i;
    }
}

// A font name this system has no font of (the default "ＭＳ Ｐゴシック" on most
// systems here) is shown in its field and comes back unchanged on OK.
TEST_F(StyleBaseTest, FontNamesShowEvenWithoutThatFontInstalled)
{
    const QString missing = u"Krerano Test Font 不在"_s;
    // Set before the dialog is built, because the constructor fills the frames from the style.
    diagram->BaseStyle().EntityNameFont.Name = missing;
    TfrmStyleBase w(diagram.get());
    // The font boxes of all frames share this name, so one search gathers them all.
    QList<QComboBox *> names = w.findChildren<QComboBox *>(u"cmbFontName"_s);
    ASSERT_FALSE(names.isEmpty());
    for (QComboBox *c : names)
        EXPECT_FALSE(c->currentText().isEmpty()) << c->parentWidget()->objectName().toStdString();
    auto *entity = Find<QComboBox>(w, u"fraEntityFontName"_s, u"cmbFontName"_s);
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->currentText(), missing);
    StyleAnswerer a;
    a.answers = {IDNO};
    w.findChild<QPushButton *>(u"btnOK"_s)->click();
    EXPECT_EQ(diagram->BaseStyle().EntityNameFont.Name, missing);
}

} // namespace
