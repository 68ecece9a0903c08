#pragma once
// "画像イメージとしてコピー": the whole diagram, or a rectangle the user drags
// on the canvas afterwards, to the clipboard as a picture at a chosen
// resolution.

#include <QDialog>

class QLineEdit;
class QRadioButton;
class TkrModelViewWidget;

class TfrmCopyImage : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCopyImage(TkrModelViewWidget *canvas, QWidget *parent = nullptr);
    static void ShowWindow(TkrModelViewWidget *canvas, QWidget *parent = nullptr);
    // Choices as the radio groups number them.
    void SetCopySize(int index);
    void SetCopyRate(int index);
    QLineEdit *RateEdit() const { return txtRate; }
    // Validates the percentage and copies, or arms the canvas's copy tool;
    // false (after the message) when the percentage is out of range.
    bool Apply();
    void accept() override;

private:
    TkrModelViewWidget *FCanvas; // not owned
    QRadioButton *rdoSize[2];
    QRadioButton *rdoRate[3];
    QLineEdit *txtRate;
};
