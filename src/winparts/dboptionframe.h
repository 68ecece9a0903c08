#pragma once
// Comment composition, reverse and forward options of one database-option
// set, shared by the dialogs that edit such a set. The owner copies values in,
// calls UpdateEnabled once, and copies them back on OK.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TkrNameTable;

// A named tick box, as the option pages build them.
QCheckBox *OptionCheck(const char *name, const QString &caption, QWidget *parent);

class TfraDBOption : public QWidget
{
    Q_OBJECT

public:
    explicit TfraDBOption(QWidget *parent = nullptr);

    // Separator edit enabled for the kinds with a separator, name-table box
    // for kind 0.
    void cmbEntityDefineSelect();
    void cmbAttrDefineSelect();
    // The five detail boxes follow the extent box; their ticks stay.
    void chkExtentClick();
    void UpdateEnabled();

    QComboBox *cmbEntityDefine, *cmbAttrDefine;
    QLabel *lblEntityDefine, *lblAttrDefine;
    QLineEdit *txtEntityDefine, *txtAttrDefine;
    QCheckBox *chkEntityNameTable, *chkAttrNameTable;
    QCheckBox *chkInferDomain, *chkInferPK, *chkInferFKIndex, *chkInferFKName;
    QCheckBox *chkPK, *chkFK, *chkAK, *chkExtent;
    QCheckBox *chkExtentPct, *chkExtentTrn, *chkExtentTBS, *chkExtentStorage, *chkExtentCacheLog;
    QCheckBox *chkDQuote, *chkDropSQL, *chkSchema, *chkPrePostSQL, *chkCreateTBS;
    QPushButton *btnNameTable;
    // The dictionary btnNameTable edits; not owned, may be none.
    TkrNameTable *NameTable = nullptr;
};
