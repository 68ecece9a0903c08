#pragma once
// The data-type map editor: the map rows of one source database type, edited
// in a grid with one column per target type, and the conversion of the
// active model to another target type through them (実行).

#include <QDialog>

#include <functional>
#include <memory>

#include "common/krtypes.h"

class QComboBox;
class QPushButton;
class TkrDataMap;
class TkrStringGrid;
class TfrmERD;

class TfrmDataMapping : public QDialog
{
    Q_OBJECT
public:
    // ADataMap null: a map of the editor's own (登録 disabled). Window: the
    // model window the pick lists and the conversion use; may be null.
    TfrmDataMapping(TkrDataMap *ADataMap, TkrDatabaseType DBType, TfrmERD *Window, QWidget *parent = nullptr);
    ~TfrmDataMapping() override;

    static void ShowWindow(TkrDataMap *ADataMap, TkrDatabaseType DBType, TfrmERD *Window, QWidget *parent = nullptr);
    // Converts Window's model silently (the model's target type is already
    // DBType); answers the types without a map row.
    static QStringList AutoExecute(TfrmERD *Window, TkrDataMap *ADataMap, TkrDatabaseType oldDBType,
                                   TkrDatabaseType DBType);

    static std::function<QString(QWidget *parent)> OpenDialog;
    static std::function<QString(QWidget *parent)> SaveDialog;

    void ShowTable();
    void StoreTable();
    void actConvExecute();
    void Import(const QString &path);
    void Export(const QString &path);
    bool Changed() const { return FChanged; }

protected:
    void done(int r) override;

private:
    QStringList TypesOf(int column) const;
    void SetChanged(bool value);

    TkrDataMap *FDataMap;                 // not owned unless FOwn holds it
    std::unique_ptr<TkrDataMap> FOwn;
    TfrmERD *FWindow;                     // not owned
    bool FChanged = false;
    QString FEditBack; // the text of the cell being edited, put back when a value is refused
    TkrStringGrid *grdDataMap;
    QComboBox *cmbOriDbType, *cmbAheDbType;
    QPushButton *btnOk, *btnRefresh, *btnExport;
};
