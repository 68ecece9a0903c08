#pragma once
// ZEVファイルの統合 (setup): how two model files are merged and which two
// take part; checked, then remembered for the next run.

#include <QString>
#include <QStringList>

#include <functional>

#include "comparegui/diffwindow.h"

class QLabel;
class QRadioButton;
class TkrStrEdit;

class TfrmZEVCompSetup : public TfrmCompSetup
{
    Q_OBJECT

public:
    // True when closed with 開始; the merge type (0 master and work file, 1
    // two files into a new one) and the two file names then hold what was
    // chosen. False leaves them as they were.
    static bool ShowWindow(int &margeType, QString &srcFile1, QString &srcFile2);

    // The open dialog of the browse buttons; empty for cancel. Tests put
    // their own answer here.
    static std::function<QString(QWidget *parent, const QString &current)> FileDialog;

    explicit TfrmZEVCompSetup(QWidget *parent = nullptr);

    int MargeType() const;
    void SetMargeType(int value);

private:
    void MargeTypeClick();
    void Browse(TkrStrEdit *box);
    // The checks of 開始; false when one refused (told, focus in its box).
    bool Check();

    QRadioButton *rdoMargeType0, *rdoMargeType1;
    QLabel *lblSrcFile1, *lblSrcFile2;
    TkrStrEdit *txtSrcFile1, *txtSrcFile2;
};
