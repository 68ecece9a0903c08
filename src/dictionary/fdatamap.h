#pragma once
// The data-type map editor: the map rows of one source database type, edited
// in a grid with one column per target type, and the conversion of the
// active model to another target type through them (実行).

#include <functional>

#include "dictionary/fcolmap.h"

class TkrModelHost;
class TkrDataMap;

class TfrmDataMapping : public TfrmColumnMapping
{
    Q_OBJECT
public:
    // ADataMap null: a map of the editor's own (登録 disabled). Window: the
    // model window the pick lists and the conversion use; may be null.
    TfrmDataMapping(TkrDataMap *ADataMap, TkrDatabaseType DBType, TkrModelHost *Window, QWidget *parent = nullptr);

    static void ShowWindow(TkrDataMap *ADataMap, TkrDatabaseType DBType, TkrModelHost *Window, QWidget *parent = nullptr);
    // Converts Window's model silently (the model's target type is already
    // DBType); answers the types without a map row.
    static QStringList AutoExecute(TkrModelHost *Window, TkrDataMap *ADataMap, TkrDatabaseType oldDBType,
                                   TkrDatabaseType DBType);

    static std::function<QString(QWidget *parent)> OpenDialog;
    static std::function<QString(QWidget *parent)> SaveDialog;

protected:
    QStringList PickList(int column) const override;
    std::unique_ptr<TkrDBColumnMap> NewMap() const override;
    void AssignMap(const TkrDBColumnMap &Source) override;
    QString Convert(TkrModelInstance &M, TkrDatabaseType From, TkrDatabaseType To) override;
    int ImportRowsOf(TkrDatabaseType DBType, const QString &path) override;
    void WriteFile(const QString &path) override;
    QString AskOpen() override { return OpenDialog(this); }
    QString AskSave() override { return SaveDialog(this); }
    void OpenTable(TkrDatabaseType DBType) override;
};
