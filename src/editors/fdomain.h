#pragma once
// The domain editor and the domain-group editor: one form each for a domain
// (or a new one) and a domain group (or a new one). The rules and the
// write-back are headless (domainedit.h); these windows show and collect.

#include <QDialog>

#include <functional>

#include "editorrules/domainedit.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TkrModelHost;
class TkrMemo;
class TkrModelInstance;
class TkrStrEdit;
class TkrToolBar;

// What the two editors share: the tool bar, the type, length and scale with
// their rules, NOT NULL, default, rule, code set and definition.
class TfrmDomainBase : public QDialog
{
    Q_OBJECT

public:
    // The editors of the shared definitions that the three small buttons
    // open on the selected entry (none: a new one); a button is disabled
    // while its editor is not installed.
    static std::function<void(TkrModelHost *, TkrModelObject *)> DefaultEditor, RuleEditor, CodeDefineEditor;

    bool Changed() const { return FChanged; }
    void done(int r) override;

protected:
    TfrmDomainBase(TkrModelHost *AOwner, bool group);

    // Fills the form; FChanged as the filling leaves it.
    virtual void LoadForm() = 0;
    // Checks (message, focus, false) and writes back.
    virtual bool SaveForm() = 0;
    virtual bool Exists() const = 0;
    // Asked already; removes the object from tree and model.
    virtual void DeleteObject() = 0;

    void SetChanged(bool v);
    void UpdateActions();
    // The controls to and from the fields; the names are the subclass's.
    void ShowFields(const TkrDomainFields &f);
    TkrDomainFields ReadFields() const;
    // The texts the check trimmed, back into their controls.
    void ShowTrimmed(const TkrDomainFields &f);
    // Applies a refused check: message, focus on its control.
    bool Refuse(const TkrFieldCheck &c);
    void ApplyTypeRules(bool typed);
    void FillCombos();
    void WriteDeleteBackup() const;
    bool SaveAndMark();

    TkrModelHost *FOwner;           // not owned
    TkrModelInstance *FModel;  // not owned
    bool FGroupEditor;
    bool FChanged = false;
    bool FFilling = false;
    int FPage = 0;

    TkrToolBar *tolCmd = nullptr;
    QAction *actOk = nullptr, *actDelete = nullptr, *actRefresh = nullptr, *actExit = nullptr;
    TkrStrEdit *txtGroup = nullptr; // group editor
    TkrStrEdit *txtDomainName = nullptr;
    TkrStrEdit *txtColumnName = nullptr;
    QComboBox *cmbGroup = nullptr; // domain editor
    QTabWidget *pagDefine = nullptr;
    QComboBox *cmbDataType = nullptr;
    QLineEdit *txtLength = nullptr;
    QLineEdit *txtScale = nullptr;
    QCheckBox *chkNotNull = nullptr;
    QComboBox *cmbDefault = nullptr;
    QPushButton *btnDefault = nullptr;
    QPlainTextEdit *txtDefault = nullptr;
    QComboBox *cmbRule = nullptr;
    QPushButton *btnRule = nullptr;
    QPlainTextEdit *txtRule = nullptr;
    QComboBox *cmbCodeDefine = nullptr;
    QPushButton *btnCodeDefine = nullptr;
    TkrMemo *txtDefine = nullptr;
    QTreeWidget *lstAttr = nullptr; // domain editor

private:
    bool AskSave();
    void FillShared(QComboBox *combo, int kind);
    void ChooseEntry(QComboBox *combo, QPlainTextEdit *memo);
    void OpenSharedEditor(int kind);
    QString FSavedLName, FSavedPName; // the baselines of the name derivation
    bool FClosing = false;
    friend class TfrmDomain;
    friend class TfrmDomainGroup;
};

class TfrmDomain : public TfrmDomainBase
{
    Q_OBJECT

public:
    TfrmDomain(TkrModelHost *AOwner, TkrDomain *ADomain, const QString &GroupName);
    // The domain after 登録 or Yes at the close question; none otherwise.
    static TkrDomain *ShowWindow(TkrModelHost *AOwner, TkrDomain *ADomain, const QString &GroupName);

    TkrDomain *Domain() const { return FDomain; }

protected:
    void LoadForm() override;
    bool SaveForm() override;
    bool Exists() const override { return FDomain != nullptr; }
    void DeleteObject() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TkrDomain *FDomain; // not owned
    QString FGroupName;
};

class TfrmDomainGroup : public TfrmDomainBase
{
    Q_OBJECT

public:
    TfrmDomainGroup(TkrModelHost *AOwner, TkrDomainGroup *AGroup);
    static void ShowWindow(TkrModelHost *AOwner, TkrDomainGroup *AGroup);

    TkrDomainGroup *Group() const { return FGroup; }

protected:
    void LoadForm() override;
    bool SaveForm() override;
    bool Exists() const override { return FGroup != nullptr; }
    void DeleteObject() override;

private:
    TkrDomainGroup *FGroup; // not owned
};
