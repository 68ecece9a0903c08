#pragma once
// What the two map editors share: the map rows of one source database type,
// edited in a grid with one column per target type, registration, file
// import and export, and 実行, the conversion of the model window's model to
// another target type through the map.

#include <QDialog>

#include <functional>
#include <memory>

#include "common/krtypes.h"

class QComboBox;
class QPushButton;
class TkrDBColumnMap;
class TkrModelInstance;
class TkrStringGrid;
class TkrModelHost;

class TfrmColumnMapping : public QDialog
{
    Q_OBJECT
public:
    ~TfrmColumnMapping() override;

    void ShowTable();
    void StoreTable();
    void actConvExecute();
    void Import(const QString &path);
    void Export(const QString &path);
    bool Changed() const { return FChanged; }

    // The texts and names that tell the editors apart.
    struct TTexts
    {
        const char16_t *ObjectName, *Caption, *GridName;
        const char *TableAction;
        const char16_t *TableButton;
        const char16_t *NotSet, *Repeated, *Confirm, *Done;
    };

protected:
    // Map null: Own holds the editor's own map (登録 disabled). A map without
    // rows gets its built-in rows through Init.
    TfrmColumnMapping(TkrDBColumnMap *Map, std::unique_ptr<TkrDBColumnMap> Own,
                      const std::function<void(TkrDBColumnMap &)> &Init, const TTexts &Texts,
                      TkrDatabaseType DBType, TkrModelHost *Window, QWidget *parent);

    // The names a cell of the column may take.
    virtual QStringList PickList(int column) const = 0;
    // A new empty map of the editor's kind, and replacing the map's rows by its.
    virtual std::unique_ptr<TkrDBColumnMap> NewMap() const = 0;
    virtual void AssignMap(const TkrDBColumnMap &Source) = 0;
    // The conversion of the model; answers what the completion message adds.
    virtual QString Convert(TkrModelInstance &M, TkrDatabaseType From, TkrDatabaseType To) = 0;
    virtual int ImportRowsOf(TkrDatabaseType DBType, const QString &path) = 0;
    virtual void WriteFile(const QString &path) = 0;
    virtual QString AskOpen() = 0;
    virtual QString AskSave() = 0;
    // The table button beside 追加 and 削除, on the source combo's type.
    virtual void OpenTable(TkrDatabaseType DBType) = 0;

    void done(int r) override;

public:
    TkrStringGrid *Grid() const { return grdMap; }

protected:
    TkrDBColumnMap *FMap;                 // not owned unless FOwn holds it
    TkrModelHost *FWindow;                     // not owned

private:
    void SetChanged(bool value);

    std::unique_ptr<TkrDBColumnMap> FOwn;
    const TTexts &FTexts;
    bool FChanged = false;
    QString FEditBack; // the text of the cell being edited, put back when a value is refused
    TkrStringGrid *grdMap;
    QComboBox *cmbOriDbType, *cmbAheDbType;
    QPushButton *btnOk, *btnRefresh, *btnExport;
};
