#include "compare/difftree.h"

#include "common/krutils.h"
#include "model/attribute.h"

using namespace Qt::StringLiterals;

const QString kNotExists = u"(存在しません)"_s;

namespace {

const QString kPosition = u"位置"_s;

void Merge(const TkrDiffNode *node, int &code)
{
    switch (node->Code()) {
    case scModel:
        code = code == scNone || code == scModel ? scModel : scMixed;
        break;
    case scDatabase:
        code = code == scNone || code == scDatabase ? scDatabase : scMixed;
        break;
    case scMixed:
        code = scMixed;
        break;
    default:
        break;
    }
    for (const auto &c : node->Children)
        Merge(c.get(), code);
}

void SetTree(TkrDiffNode *node, const QString &code)
{
    node->SubItems[1] = code;
    for (const auto &c : node->Children)
        if (!c->OwnChoiceOnly)
            SetTree(c.get(), code);
}

bool IsAttribute(const TkrObjectRef<TkrModelObject> &r)
{
    return dynamic_cast<TkrAttribute *>(r.Get()) != nullptr;
}

} // namespace

int TkrDiffNode::Code() const
{
    bool ok = false;
    const int c = SubItems[1].toInt(&ok);
    return ok ? c : 0;
}

TkrDiffTree::TkrDiffTree(TCompDefault def)
    : FDefault(def)
{
}

QString TkrDiffTree::DefaultCode() const
{
    switch (FDefault) {
    case ddModel:
        return u"1"_s;
    case ddDatabase:
        return u"2"_s;
    default:
        return u"0"_s;
    }
}

void TkrDiffTree::Clear()
{
    FRoot.Children.clear();
}

TkrDiffNode *TkrDiffTree::Add(TkrDiffNode *parent, const QString &text, TkrDiffNode::TKind kind, int image,
                              TkrModelObject *data, TkrModelObject *data2)
{
    auto node = std::make_unique<TkrDiffNode>();
    node->Text = text;
    node->Kind = kind;
    node->Image = image;
    node->Data = data;
    node->Data2 = data2;
    node->Parent = parent ? parent : &FRoot;
    node->SubItems[1] = kind == TkrDiffNode::nkFolder ? QString() : DefaultCode();
    TkrDiffNode *raw = node.get();
    raw->Parent->Children.push_back(std::move(node));
    return raw;
}

TkrDiffNode *TkrDiffTree::AddValues(TkrDiffNode *parent, const QString &text, TkrDiffNode::TKind kind, int image,
                                    TkrModelObject *data, TkrModelObject *data2, const QString &model,
                                    const QString &db)
{
    TkrDiffNode *n = Add(parent, text, kind, image, data, data2);
    // The database side holds the server's texts as read: a character no
    // model can hold is shown, else the two sides would look alike.
    n->SubItems[0] = TrimBlank(model).isEmpty() ? kNotExists : XmlUnsafeShown(model);
    n->SubItems[2] = TrimBlank(db).isEmpty() ? kNotExists : XmlUnsafeShown(db);
    return n;
}

TkrDiffNode *TkrDiffTree::AddDiffNode(TkrDiffNode *parent, const QString &caption, const QString &model,
                                      const QString &db)
{
    if (model == db)
        return nullptr;
    return AddValues(parent, caption, TkrDiffNode::nkProperty, -1, nullptr, nullptr, model, db);
}

void TkrDiffTree::Remove(TkrDiffNode *node)
{
    // A node is closed right after its rows, so it is nearly always the
    // last child: search from the end, or a folder of thousands of equal
    // tables would be walked once per table.
    TkrDiffNode *p = node->Parent;
    for (auto it = p->Children.end(); it != p->Children.begin();) {
        --it;
        if (it->get() == node) {
            p->Children.erase(it);
            return;
        }
    }
}

TkrDiffNode *TkrDiffTree::Close(TkrDiffNode *node)
{
    if (!node->HasChildren()) {
        Remove(node);
        return nullptr;
    }
    node->SubItems[1] = QString::number(GetChildSyncCode(node));
    return node;
}

int TkrDiffTree::GetChildSyncCode(const TkrDiffNode *node)
{
    int code = scNone;
    for (const auto &c : node->Children)
        Merge(c.get(), code);
    return code;
}

void TkrDiffTree::SetSyncDirection(TkrDiffNode *node, int code)
{
    if (!node || node == &FRoot)
        return;
    // A change of column order takes all columns of the table the same way:
    // the position row and a column with one act for the column group.
    TkrDiffNode *start = node;
    if (node->Text == kPosition && node->Parent && node->Parent->Parent && node->Parent->Parent != &FRoot)
        start = node->Parent->Parent;
    else if ((IsAttribute(node->Data) || IsAttribute(node->Data2)) && node->Parent != &FRoot)
        for (const auto &c : node->Children)
            if (c->Text == kPosition) {
                start = node->Parent;
                break;
            }
    // A property row acts for what holds it; a storage or partition for the
    // table or index that owns the storage.
    while (start->Parent && start->Parent != &FRoot &&
           ((!start->HasChildren() && start->Kind == TkrDiffNode::nkProperty) ||
            start->Kind == TkrDiffNode::nkStorage || start->Kind == TkrDiffNode::nkPartition))
        start = start->Parent;
    SetTree(start, QString::number(code));
    for (TkrDiffNode *a = node->Parent; a && a != &FRoot; a = a->Parent)
        a->SubItems[1] = QString::number(GetChildSyncCode(a));
}

QString BoolToText(bool b)
{
    return b ? u"TRUE"_s : u"FALSE"_s;
}
