#pragma once
// The attribute list: every attribute of the model on the list frame, with
// the similar-name filter, the domain change through the domain picker and
// the domain creation from like attributes.

#include <functional>

#include "editors/listframe.h"

class QCheckBox;
class TkrAttrRows;

class TfrmAttrList : public TfrmListFrame
{
    Q_OBJECT

public:
    explicit TfrmAttrList(TkrModelHost *owner);

    static void ShowWindow(TkrModelHost *AOwner);
    // Test hook: called with the list once its modal loop runs.
    static std::function<void(TfrmAttrList *)> OnShown;

    TkrAttrRows *AttrRows() const;
    QCheckBox *FindExtend() const { return chkFindExtend; }

    void ChangeDomainExecute();
    void CreateDomainExecute();

protected:
    void OpenObject(void *object) override;
    QString DeleteKind() const override;
    QString DeleteRefusal(const QList<void *> &objects) const override;
    void FreeObjects(const QList<void *> &objects) override;

private:
    QCheckBox *chkFindExtend = nullptr;
};
