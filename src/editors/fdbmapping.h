#pragma once
// The DB-mapping editor (one mapping or a new one) and the picker with which
// the object lists move their selected objects to another mapping.

#include <QDialog>

#include "common/krtypes.h"

class QAction;
class QLineEdit;
class TkrModelHost;
class TkrColorCombo;
class TkrComboBoxTC;
class TkrDBMapping;
class TkrModelInstance;
class TkrStrEdit;
class TkrToolBar;

class TfrmDBMapping : public QDialog
{
    Q_OBJECT

public:
    TfrmDBMapping(TkrModelHost *AOwner, TkrDBMapping *ADBMapping);
    // The mapping after 登録 or Yes at the close question; none otherwise
    // (also after a delete).
    static TkrDBMapping *ShowWindow(TkrModelHost *AOwner, TkrDBMapping *ADBMapping);

    TkrDBMapping *DBMapping() const { return FDBMapping; }
    bool Changed() const { return FChanged; }
    void done(int r) override;

private:
    void LoadDBMapping();
    // Checks (message, focus, false) and writes back.
    bool SaveDBMapping();
    void SetChanged(bool v);
    void RepaintCanvas() const;

    TkrModelHost *FOwner;            // not owned
    TkrModelInstance *FModel;   // not owned
    TkrDBMapping *FDBMapping;   // not owned
    bool FChanged = false;
    bool FFilling = false;
    bool FClosing = false;
    TkrToolBar *tolCmd = nullptr;
    QAction *actOk = nullptr, *actDelete = nullptr, *actRefresh = nullptr, *actExit = nullptr;
    TkrStrEdit *txtDBMappingName = nullptr;
    TkrColorCombo *cmbBackColor = nullptr;
    QLineEdit *txtDB = nullptr;
};

class TfrmDBMapDlg : public QDialog
{
    Q_OBJECT

public:
    TfrmDBMapDlg(TkrModelHost *AOwner);
    // True and the chosen mapping (none for "(未設定)") after "変更"; false
    // and ADBMapping unchanged otherwise.
    static bool ShowWindow(TkrModelHost *AOwner, TkrDBMapping *&ADBMapping);

    TkrComboBoxTC *Combo() const { return cmbDBMapping; }
    TkrDBMapping *Result() const { return FResult; }

private:
    void FillMappings();
    void ApplyChoice();

    TkrModelInstance *FModel; // not owned
    TkrDBMapping *FResult = nullptr;
    TkrComboBoxTC *cmbDBMapping = nullptr;
};
