#pragma once
#include <QMainWindow>

// The program's main window: the MDI frame that holds the model windows.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormClose();

    bool m_settingsErrorShown = false;
};

extern TfrmMain *frmMain;
