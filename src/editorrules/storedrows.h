#pragma once
// The rows of the stored-program list: the model's procedures and functions,
// then the triggers of every entity, the kinds chosen by the three boxes,
// with the columns of the model's layout and the rename rules.

#include "editorrules/listrows.h"
#include "editorrules/storedrules.h"

class TkrModelObject;
class TkrSource;
class TkrTrigger;

class TkrStoredRows : public TkrListRows
{
    Q_OBJECT

public:
    explicit TkrStoredRows(TkrModelInstance *model, QObject *parent = nullptr);

    bool ShowPrc = true, ShowFnc = true, ShowTrg = true;

    // The row's object as a source or a trigger (the other is none).
    static TkrSource *SourceOf(const void *object);
    static TkrTrigger *TriggerOf(const void *object);
    static TkrStoredKind KindOf(const void *object);
    bool MultiDB() const;
    // The notice of the last rename that went through; empty before.
    QString LastNotice() const { return FNotice; }

    QList<TkrListColumn> MakeColumns() const override;
    void ForEachObject(const std::function<void(void *)> &add) const override;
    QStringList CellsOf(const void *object) const override;
    QStringList FindNames(const void *object) const override;
    int ImageOf(const void *object) const override;
    QColor SquareOf(const QString &name) const override;
    void BeforeRefill() override;
    bool CanRename() const override { return true; }
    // Letter case by LNameCase; refusals told; the text of the object keeps
    // the old name, which the notice after the rename says.
    bool Rename(void *object, const QString &text) override;

private:
    TkrModelInstance *FModel; // not owned
    QHash<qint64, QString> FMappingNames;
    QHash<QString, QColor> FMappingColors;
    QString FNotice;
};
