#pragma once
// The procedure and function editor: name, schema, DB mapping and the CREATE
// text of one stored program; the text follows the name and schema.

#include <QDialog>

#include "model/source.h"

class QAction;
class QComboBox;
class QLabel;
class QWidget;
class TkrModelHost;
class TkrMemo;
class TkrModelInstance;
class TkrStrEdit;

class TfrmSource : public QDialog
{
    Q_OBJECT

public:
    TfrmSource(TkrModelHost *AOwner, TkrSource *ASource, TkrSourceType ASType);
    ~TfrmSource() override;

    // The edited or new source after a register, none otherwise.
    static TkrSource *ShowWindow(TkrModelHost *AOwner, TkrSource *ASource, TkrSourceType ASType);

    void LoadSource();
    // Checks and writes back; false after a refusal (its message shown).
    bool SaveSource();
    // A name or schema field was left: skeleton or renaming in the text.
    void txtSourceExit(TkrStrEdit *field);

    TkrSource *Source() const { return FSource; }
    bool Changed() const { return FChanged; }
    void done(int r) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void SetChanged(bool v);
    void LoadLayout();
    void SaveLayout();

    TkrModelHost *FOwner;          // not owned
    TkrModelInstance *FModel; // not owned
    TkrSource *FSource;       // not owned: the model root owns it
    TkrSourceType FStype;
    bool FChanged = false;
    bool FLoading = false;
    QString FirstDDL;
    QString FNameOnEnter, FSchemaOnEnter;

    QAction *actOK = nullptr;
    QAction *actDelete = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actExit = nullptr;
    TkrStrEdit *txtSourceName = nullptr;
    TkrStrEdit *txtSourceSchema = nullptr;
    QLabel *lblDBMapping = nullptr;
    QComboBox *cmbDBMapping = nullptr;
    QWidget *pnlHiRFuncDrop = nullptr;
    TkrStrEdit *txtHiRFuncDrop = nullptr;
    TkrMemo *txtDDL = nullptr;
};
