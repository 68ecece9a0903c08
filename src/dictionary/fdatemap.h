#pragma once
// The date-default map editor: the map rows of one source database type, one
// column of current-date functions per target type, and the conversion of the
// active model's date defaults to another target type through them (実行).

#include <QStringList>

#include <array>
#include <functional>

#include "dictionary/fcolmap.h"

class TkrModelHost;
class TkrDefaultDateMap;

class TfrmDefaultDateMapping : public TfrmColumnMapping
{
    Q_OBJECT
public:
    // ADefaultDateMap null: a map of the editor's own (登録 disabled). Window:
    // the model window whose date-function table gives the pick lists (read
    // once, when the editor opens) and which the conversion works on.
    TfrmDefaultDateMapping(TkrDefaultDateMap *ADefaultDateMap, TkrDatabaseType DBType, TkrModelHost *Window,
                           QWidget *parent = nullptr);

    // Without a model window the editor does not open.
    static void ShowWindow(TkrDefaultDateMap *ADefaultDateMap, TkrDatabaseType DBType, TkrModelHost *Window,
                           QWidget *parent = nullptr);
    // Converts Window's model silently.
    static void AutoExecute(TkrModelHost *Window, TkrDefaultDateMap *ADefaultDateMap, TkrDatabaseType oldDBType,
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

private:
    std::array<QStringList, kDatabaseTypeCount> FLists; // the model's date functions per type
};
