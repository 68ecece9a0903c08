// The colour and font dialog of a selection, used as a user uses it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>

#include "app/fstylebase.h"
#include "app/fstyleselect.h"
#include "diagram/entitybox.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "diagram/shapes.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "support/cjkcheck.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;

namespace {

// Checks the dialog that changes colours and fonts of the selected objects. The fixture places one
// entity box and one shape on a view; a test selects some of them, builds the dialog on that view,
// edits its controls and applies. Selecting comes first, as the dialog takes its state from the
// selection when it is built.
class StyleSelectDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        diagram = std::make_unique<TkrDiagram>(&root);
        view = new TkrModelView(diagram.get());
        auto *e = new TkrEntityInstance(&root, root.MaxID());
        e->SetName(u"顧客"_s);
        entity = new TkrEntity(view, e);
        shape = new TkrShape(view, 1);
        shape->SetOrgRect({300, 0, 360, 40});
    }
    // Returns null if either the frame or a child of type T is not found; the name alone is not
    // unique, as txtFontSize occurs in more than one frame.
    template <class T> T *Find(QWidget &w, const QString &frame, const QString &child)
    {
        QWidget *f = w.findChild<QWidget *>(frame);
        return f ? f->findChild<T *>(child) : nullptr;
    }

    TkrModelInstance root;
    std::unique_ptr<TkrDiagram> diagram;
    // Plain pointers that the fixture does not delete.
    TkrModelView *view = nullptr;
    TkrEntity *entity = nullptr;
    TkrShape *shape = nullptr;
};

TEST_F(StyleSelectDialogTest, EntityAndShapeTakeTheirValues)
{
    view->Selection().Add(entity);
    view->Selection().Add(shape);
    TfrmStyleSelect w(view);
    EXPECT_EQ(w.windowTitle(), u"色・フォントの変更"_s);
    // Which controls are enabled depends on the selection: an entity and a shape allow a brush
    // style but give no use for the start connect style.
    EXPECT_TRUE(Find<QWidget>(w, u"fraColor"_s, u"cmbBrushStyle"_s)->isEnabled());
    EXPECT_FALSE(w.findChild<QWidget *>(u"cmbStartConnectStyle"_s)->isEnabled());
    Find<TkrColorButton>(w, u"fraColor"_s, u"cmbLineColor"_s)->SetValue(0x000000FF);
    Find<QSpinBox>(w, u"fraColor"_s, u"txtLineSize"_s)->setValue(2);
    Find<QSpinBox>(w, u"fraFontAttr"_s, u"txtFontSize"_s)->setValue(11);
    // Cleared right before OK, so the flag checked at the end can come only from applying the
    // values.
    diagram->SetModified(false);
    w.findChild<QPushButton *>(u"btnOK"_s)->click();
    EXPECT_EQ(entity->Pen().Color, 0x000000FF);
    EXPECT_EQ(entity->AttrFont().Size, 11);
    // One entry in the dialog reaches both kinds of object: the same line colour is expected on
    // the entity's pen and on the shape's.
    EXPECT_EQ(shape->Pen().Color, 0x000000FF);
    EXPECT_EQ(shape->Pen().Width, 2);
    EXPECT_TRUE(diagram->Modified());
}

TEST_F(StyleSelectDialogTest, SizeOutOfRangeIsRefused)
{
    view->Selection().Add(shape);
    TfrmStyleSelect w(view);
    // Zero is one below the lowest size allowed, 1, and must be refused with the message that
    // names the range.
    Find<QSpinBox>(w, u"fraFontName"_s, u"txtFontSize"_s)->setValue(0);
    krtest::MsgBoxScript boxes;
    EXPECT_FALSE(w.Apply());
    EXPECT_EQ(boxes.seen, QStringList{u"サイズは1～100の数字を入力してください。"_s});
}

TEST_F(StyleSelectDialogTest, RendersNotBlank)
{
    view->Selection().Add(entity);
    TfrmStyleSelect w(view);
    w.show();
    const QImage img = w.grab().toImage();
    // Saved before the pixels are counted, so the picture can be looked at even when the count
    // fails.
    ASSERT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-style-select.png"_s));
    EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 200);
}

} // namespace
