#pragma once
// "色・フォントの変更": colours, line styles, line ends and fonts of the
// figures selected on a page.

#include <QDialog>

class QComboBox;
class TfraColor;
class TfraFont;
class TkrModelView;

class TfrmStyleSelect : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmStyleSelect(TkrModelView *view, QWidget *parent = nullptr);
    static void ShowWindow(TkrModelView *view, QWidget *parent = nullptr);

    // Validates and applies; false when a size is out of range.
    bool Apply();
    void accept() override;

private:
    TkrModelView *FView; // not owned
    TfraColor *fraColor;
    QComboBox *cmbStartConnectStyle;
    QComboBox *cmbEndConnectStyle;
    TfraFont *fraFontName, *fraFontAttr, *fraFontFK;
};
