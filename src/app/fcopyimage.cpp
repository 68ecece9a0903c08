/*
 * Asks for an area and a resolution, then copies the diagram as a picture. OK runs accept, which
 * closes the dialog only when Apply succeeds. Apply either copies the whole page at once or
 * switches the canvas to its copy tool, so that the copy happens after the dialog has gone.
 */
#include "app/fcopyimage.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/imagecopy.h"
#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "diagram/modelview.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

TfrmCopyImage::TfrmCopyImage(TkrModelViewWidget *canvas, QWidget *parent)
    : QDialog(parent)
    , FCanvas(canvas)
{
    setObjectName(u"frmCopyImage"_s);
    setWindowTitle(u"画像イメージとしてコピー"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"現在編集中のモデル情報を、画像データとして"_s, this));
    layout->addWidget(new QLabel(u"クリップボードにコピーします。"_s, this));

    auto *size = new QGroupBox(u" コピー範囲 "_s, this);
    size->setObjectName(u"rdoCopySize"_s);
    auto *sizeLayout = new QVBoxLayout(size);
    const QString sizes[] = {u"モデル全体をコピー"_s, u"コピー範囲を選択する"_s};
    for (int i = 0; i < 2; ++i)
        sizeLayout->addWidget(rdoSize[i] = new QRadioButton(sizes[i], size));
    rdoSize[0]->setChecked(true);
    layout->addWidget(size);

    auto *rate = new QGroupBox(u" コピー解像度 "_s, this);
    rate->setObjectName(u"rdoCopyRate"_s);
    auto *rateLayout = new QVBoxLayout(rate);
    const QString rates[] = {u"等倍(100%)"_s, u"表示中の解像度に合わせる"_s, u"解像度を指定する(%)"_s};
    for (int i = 0; i < 3; ++i) {
        rateLayout->addWidget(rdoRate[i] = new QRadioButton(rates[i], rate));
        connect(rdoRate[i], &QRadioButton::clicked, this, [this, i] { SetCopyRate(i); });
    }
    txtRate = new QLineEdit(u"100"_s, rate);
    txtRate->setObjectName(u"txtRate"_s);
    rateLayout->addWidget(txtRate);
    layout->addWidget(rate);
    // Needs txtRate, so it runs after the edit field is made. It selects 100% and locks the field.
    SetCopyRate(0);

    AddOkCancelRow(this, layout);
    // The row ends with the help button.
    if (auto *row = qobject_cast<QBoxLayout *>(layout->itemAt(layout->count() - 1)->layout()))
        SetFormHelp(this, AddNamedButton(this, row, "btnHelp", u"ヘルプ"_s), 12400);
}

void TfrmCopyImage::ShowWindow(TkrModelViewWidget *canvas, QWidget *parent)
{
    // Modal and on the stack: the form is gone when exec returns, while the canvas keeps the zoom
    // and tool it was given.
    TfrmCopyImage form(canvas, parent);
    form.exec();
}

void TfrmCopyImage::SetCopySize(int index)
{
    rdoSize[index]->setChecked(true);
}

void TfrmCopyImage::SetCopyRate(int index)
{
    rdoRate[index]->setChecked(true);
    // The field can be edited only for the third choice; the other two fill it in themselves. A
    // page zoom of 0.756 shows as 76.
    txtRate->setEnabled(index == 2);
    if (index == 0)
        txtRate->setText(u"100"_s);
    else if (index == 1)
        txtRate->setText(QString::number(qRound(double(FCanvas->Page()->Zoom()) * 100.0)));
}

bool TfrmCopyImage::Apply()
{
    bool ok = false;
    // Text that is not a whole number leaves ok false and is refused like a value outside 10 to
    // 400.
    const int percent = txtRate->text().trimmed().toInt(&ok);
    if (!ok || percent < 10 || percent > 400) {
        MsgBox(u"解像度は 10 ～ 400 の範囲内で指定して下さい。"_s, MB_OK | MB_ICONEXCLAMATION);
        txtRate->setFocus();
        return false;
    }
    // Stored on the canvas because the drag copy reads it later; 150 percent becomes 1.5.
    FCanvas->ImageZoom = percent / 100.0;
    if (rdoSize[0]->isChecked()) {
        // The whole diagram from the origin; an empty one gives one pixel.
        TRect r = FCanvas->Page()->GetModelSize();
        r.Left = 0;
        r.Top = 0;
        CopyToImage(*FCanvas->Page(), r, FCanvas->ImageZoom);
    } else {
        // The canvas copies the rectangle the user drags next.
        FCanvas->SetMode(mmCopySelect);
    }
    return true;
}

void TfrmCopyImage::accept()
{
    // A refused percentage keeps the dialog open with the focus in the field.
    if (Apply())
        QDialog::accept();
}
