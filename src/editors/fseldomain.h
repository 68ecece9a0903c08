#pragma once
// The domain picker: one domain of the model, or explicitly none, from a
// list that can be narrowed to one domain group. It changes nothing itself.

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;
class QTreeWidget;
class TkrDomain;
class TkrModelInstance;

class TfrmSelectDomain : public QDialog
{
    Q_OBJECT

public:
    TfrmSelectDomain(TkrModelInstance *model, QWidget *parent = nullptr);

    // ADomain preselects (null: "<ドメインなし>"); on OK with a row chosen it
    // becomes that row's domain (null for "<ドメインなし>"). Returns the
    // modal result (QDialog::Accepted is 1).
    static int ShowWindow(TkrModelInstance *AModel, TkrDomain *&ADomain, QWidget *parent = nullptr);
    // Test hook: called with the picker once its modal loop runs.
    static std::function<void(TfrmSelectDomain *)> OnShown;

    // Rows below "<ドメインなし>": the domains of the chosen group (all for
    // row 0), last in the model first; no row selected afterwards.
    void RefreshList();
    // Selects the last row whose domain is domain (row 0 for null).
    void Preselect(const TkrDomain *domain);
    // The domain of the selected row; valid is false without a selection.
    TkrDomain *SelectedDomain(bool *valid) const;

    QComboBox *GroupBox() const { return cmbGroup; }
    QTreeWidget *DomainList() const { return lstDomain; }
    QPushButton *OkButton() const { return btnOK; }

private:
    void UpdateOk();

    TkrModelInstance *FModel; // not owned
    QComboBox *cmbGroup = nullptr;
    QTreeWidget *lstDomain = nullptr;
    QPushButton *btnOK = nullptr;
};
