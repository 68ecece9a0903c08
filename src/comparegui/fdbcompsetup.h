#pragma once
// データベース同期 (setup): logs on to the model's database and asks for the
// default direction, what is compared and the database options, then opens
// the comparison.

#include "comparegui/diffwindow.h"

class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;
class TfraDBOption;
class TkrModelHost;
class TkrModelInstance;

class TfrmDBCompSetup : public TfrmCompSetup
{
    Q_OBJECT

public:
    static void ShowWindow(TkrModelHost *owner);

    explicit TfrmDBCompSetup(QWidget *parent = nullptr);

private:
    void ShowOptions(const QString &user);
    void StoreOptions();
    void UpdateTarget();

    TkrModelInstance *FModel = nullptr;
    QRadioButton *rdoDefaultModel, *rdoDefaultDB, *rdoDefaultNone;
    QRadioButton *rdoModelOnly, *rdoCompUser;
    QLabel *lblModel, *lblUser, *lblDBMapping;
    QComboBox *cmbModel, *cmbDBMapping;
    QListWidget *chkUser;
    TfraDBOption *fraDBOption;
};
