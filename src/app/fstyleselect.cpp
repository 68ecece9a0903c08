/*
 * Edits the colours, line ends and fonts of the figures selected in a view, using the frames of
 * the base style dialog. The constructor enables or shows the controls that suit the selection and
 * fills them from one selected figure. Apply checks the sizes, collects the controls into one set
 * of values and passes it to ApplyStyleToSelection. Nothing is written to the figures before that
 * call.
 */
#include "app/fstyleselect.h"
#include "controls/formgeometry.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/fstylebase.h"
#include "diagram/modelview.h"
#include "diagram/styleselect.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

TfrmStyleSelect::TfrmStyleSelect(TkrModelView *view, QWidget *parent)
    : QDialog(parent)
    , FView(view)
{
    setObjectName(u"frmStyleSelect"_s);
    setWindowTitle(u"色・フォントの変更"_s);
    setProperty("HelpContext", 13300);
    auto *layout = new QVBoxLayout(this);
    fraColor = new TfraColor(u" 線・配色 "_s, true, this);
    fraColor->setObjectName(u"fraColor"_s);
    auto *ends = new QGridLayout;
    // The index in this list is used directly as the end style, 0 to 2, so the order of the
    // entries matters.
    auto endList = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems({u"―"_s, u"→"_s, u"➔"_s});
        c->setCurrentIndex(-1);
        return c;
    };
    cmbStartConnectStyle = endList("cmbStartConnectStyle");
    cmbEndConnectStyle = endList("cmbEndConnectStyle");
    ends->addWidget(new QLabel(u"始点"_s, this), 0, 0);
    ends->addWidget(cmbStartConnectStyle, 0, 1);
    ends->addWidget(new QLabel(u"終点"_s, this), 0, 2);
    ends->addWidget(cmbEndConnectStyle, 0, 3);
    // With styles, TfraColor fills rows 0 to 2 of a four-column grid, so row 3 is the first free
    // one. The cast relies on that frame using a QGridLayout.
    static_cast<QGridLayout *>(fraColor->layout())->addLayout(ends, 3, 0, 1, 4);
    layout->addWidget(fraColor);
    fraFontName = new TfraFont(u" フォント "_s, this);
    fraFontName->setObjectName(u"fraFontName"_s);
    fraFontAttr = new TfraFont(u" 属性のフォント "_s, this);
    fraFontAttr->setObjectName(u"fraFontAttr"_s);
    fraFontFK = new TfraFont(u" 外部キーのフォント "_s, this);
    fraFontFK->setObjectName(u"fraFontFK"_s);
    for (TfraFont *f : {fraFontName, fraFontAttr, fraFontFK})
        layout->addWidget(f);
    AddOkCancelRow(this, layout);

    // Controls by the kinds in the selection, values from its first figure.
    const TkrStyleControls c = StyleControlsFor(*FView);
    fraColor->cmbBrushColor->setEnabled(c.BrushColor);
    fraColor->cmbLineColor->setEnabled(c.LineColor);
    fraColor->cmbBrushStyle->setEnabled(c.BrushStyle);
    fraColor->cmbLineStyle->setEnabled(c.LineStyle);
    fraColor->txtLineSize->setEnabled(c.LineWidth);
    cmbStartConnectStyle->setEnabled(c.LineEnds);
    cmbEndConnectStyle->setEnabled(c.LineEnds);
    fraFontAttr->setVisible(c.AttrFont);
    fraFontFK->setVisible(c.FKFont);
    const TkrStyleValues v = StyleValuesOf(FView->SelectItem());
    // Hidden frames are filled as well, because Apply checks and reads them whether they show or
    // not.
    fraFontName->GetValues(v.Font);
    fraFontAttr->GetValues(v.AttrFont);
    fraFontFK->GetValues(v.FKFont);
    cmbStartConnectStyle->setCurrentIndex(v.StartStyle);
    cmbEndConnectStyle->setCurrentIndex(v.EndStyle);
    fraColor->GetStyles(v.Brush, v.Pen);
}

void TfrmStyleSelect::ShowWindow(TkrModelView *view, QWidget *parent)
{
    // The view is tested before its selection is asked for. With nothing selected there is no
    // figure to take values from, so no dialog opens.
    if (!view || view->Selection().IsEmpty())
        return;
    TfrmStyleSelect form(view, parent);
    form.exec();
}

bool TfrmStyleSelect::Apply()
{
    // Hidden font frames count too: they still hold the values applied.
    for (QSpinBox *s : {fraColor->txtLineSize, fraFontName->txtFontSize, fraFontAttr->txtFontSize,
                        fraFontFK->txtFontSize}) {
        if (s->value() < 1 || s->value() > 100) {
            MsgBox(u"サイズは1～100の数字を入力してください。"_s, MB_ICONEXCLAMATION);
            s->setFocus();
            return false;
        }
    }
    // Starts from the figure's present values, so that a style list or font name without a
    // selection has something to keep.
    TkrStyleValues v = StyleValuesOf(FView->SelectItem());
    fraColor->SetStyles(v.Brush, v.Pen);
    fraFontName->SetValues(v.Font);
    fraFontAttr->SetValues(v.AttrFont);
    fraFontFK->SetValues(v.FKFont);
    v.StartStyle = cmbStartConnectStyle->currentIndex();
    v.EndStyle = cmbEndConnectStyle->currentIndex();
    ApplyStyleToSelection(*FView, v);
    return true;
}

void TfrmStyleSelect::accept()
{
    // Closes only after a successful Apply; otherwise the dialog stays open with the focus on the
    // bad size.
    if (Apply())
        QDialog::accept();
}
