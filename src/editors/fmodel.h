#pragma once
// "モデルのプロパティ": the model's descriptive texts, one page's display
// settings and the target type with the model's database options.

#include <QDialog>

#include "common/krtypes.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QTabWidget;
class TfraDBOption;
class TfraShowOption;
class TkrModelHost;
class TkrMemo;
class TkrModelInstance;
class TkrModelView;
class TkrStrEdit;
struct TkrModelProps;

class TfrmModel : public QDialog
{
    Q_OBJECT

public:
    TfrmModel(TkrModelHost *window, TkrModelView *AModelView, QWidget *parent = nullptr);

    // Opens on the page TabIndex (0 general, 1 display, 2 database) for the
    // window's active page; after OK the values are written back and a type
    // change converts. True after OK.
    static bool ShowWindow(TkrModelHost *window, int TabIndex);

    // Type-dependent state of the database page.
    void cmbDatabaseTypeChange();
    // OK's write-back and the type change that follows.
    void Apply();

    QTabWidget *Pages() const { return pagModel; }
    QComboBox *DatabaseType() const { return cmbDatabaseType; }
    TfraDBOption *DBFrame() const { return fraDBOption; }
    TfraShowOption *ShowFrame() const { return fraShowOption; }

private:
    void Fill();
    TkrModelProps Values() const;

    TkrModelHost *FWindow;           // not owned
    TkrModelInstance *FModel;   // not owned
    TkrModelView *FModelView;   // not owned
    TkrDatabaseType FOldType = dtOracle;

    QTabWidget *pagModel = nullptr;
    TkrStrEdit *txtModelName = nullptr, *txtAuthor = nullptr, *txtVersion = nullptr;
    TkrMemo *txtDefinition = nullptr;
    TfraShowOption *fraShowOption = nullptr;
    QComboBox *cmbDatabaseType = nullptr;
    QGroupBox *grpDBMulti = nullptr;
    QRadioButton *rdoDBSingle = nullptr, *rdoDBMulti = nullptr;
    TfraDBOption *fraDBOption = nullptr;
    QWidget *grpExtent = nullptr;
};
