// The diagram clipboard text: the selection written as a small model file,
// and its paste into a page.
//
// Shared definitions (domains, code sets) are written with their names in an
// element "DEFINITIONS" that other readers skip. A paste links an attribute
// to the target model's definition of the same name, so a paste into another
// model never attaches columns to an unrelated definition that happens to
// carry the same ID; one without a namesake loses the link and is named in
// the paste's notes.

#include "diagram/modelview.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

#include "common/krenv.h"
#include "common/kroption.h"
#include "common/krutils.h"
#include "common/xmlwriter.h"
#include "diagram/entitybox.h"
#include "diagram/figurexml.h"
#include "diagram/model.h"
#include "diagram/relationline.h"
#include "diagram/shapes.h"
#include "diagram/sublinks.h"
#include "diagram/subtypebox.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "model/modelxml.h"
#include "model/relationship.h"
#include "model/subtype.h"
#include "model/view.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

const QString kDefinitions = u"DEFINITIONS"_s;
const QString kDomainRef = u"DDOMAINID"_s;
const QString kCodeRef = u"CODEDEFINEID"_s;

// The names of the shared definitions the written attributes use.
struct DefinitionNames
{
    QHash<qint64, QString> domains;
    QHash<qint64, QString> codes;

    void Note(const TkrAttribute *a)
    {
        if (const TkrDomain *d = a->Domain())
            domains.insert(d->ID(), d->Name());
        if (const TkrCodeDefine *c = a->CodeDefine())
            codes.insert(c->ID(), c->Name());
    }
    void NoteEntity(const TkrEntityInstance *e)
    {
        for (const TkrAttribute *a : e->Attributes())
            Note(a);
    }
    void Write(TkrXmlWriter &w) const
    {
        w.writeStartElement(kDefinitions);
        for (auto it = domains.cbegin(); it != domains.cend(); ++it) {
            w.writeStartElement(u"DOMAIN"_s);
            XmlWriteInt(w, u"ID"_s, it.key());
            w.writeAttribute(u"NAME"_s, it.value());
            w.writeEndElement();
        }
        for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
            w.writeStartElement(u"CODEDEFINE"_s);
            XmlWriteInt(w, u"ID"_s, it.key());
            w.writeAttribute(u"NAME"_s, it.value());
            w.writeEndElement();
        }
        w.writeEndElement();
    }
};

// Source ID to target ID for the definitions a text names; 0 drops the link.
struct DefinitionMap
{
    QHash<qint64, qint64> domains;
    QHash<qint64, qint64> codes;
    QStringList notes;
};

template <class List> qint64 ResolveByName(const List &list, qint64 id, const QString &name)
{
    // The same object when ID and name agree (a paste within its model).
    for (auto *d : list)
        if (d->ID() == id && d->Name() == name)
            return id;
    for (auto *d : list)
        if (d->Name() == name)
            return d->ID();
    return 0;
}

// Reads "DEFINITIONS" of the raw text and matches it against the model.
DefinitionMap MapDefinitions(const QString &text, const TkrModelInstance &m)
{
    DefinitionMap map;
    QXmlStreamReader r(text);
    bool inside = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const QStringView tag = r.qualifiedName();
            if (tag == kDefinitions) {
                inside = true;
            } else if (inside) {
                const qint64 id = r.attributes().value(u"ID"_s).toLongLong();
                const QString name = r.attributes().value(u"NAME"_s).toString();
                if (tag == u"DOMAIN") {
                    const qint64 to = ResolveByName(m.Domains(), id, name);
                    map.domains.insert(id, to);
                    if (!to)
                        map.notes.append(u"ドメイン「%1」が貼り付け先のモデルにないため、関連付けを外しました。"_s.arg(name));
                } else if (tag == u"CODEDEFINE") {
                    const qint64 to = ResolveByName(m.CodeDefines(), id, name);
                    map.codes.insert(id, to);
                    if (!to)
                        map.notes.append(u"コード定義「%1」が貼り付け先のモデルにないため、関連付けを外しました。"_s.arg(name));
                }
            }
        } else if (t == QXmlStreamReader::EndElement && r.qualifiedName() == kDefinitions) {
            inside = false;
        }
    }
    return map;
}

// The text as an element tree, with the attributes' definition references
// replaced as the map says (a reference the text names no definition for is
// dropped as well: its target is unknown). Throws with the parser's message.
TkrXmlElement ParseClipboard(const QString &text, const DefinitionMap &map)
{
    QString error;
    const TkrXmlElement root = ParseXmlText(text, &error, [&map](const QString &tag, const QString &name,
                                                                 const QString &value) {
        if (tag != u"ATTR" || (name != kDomainRef && name != kCodeRef))
            return value;
        const qint64 id = value.toLongLong();
        const auto &ids = name == kDomainRef ? map.domains : map.codes;
        return id != 0 ? QString::number(ids.value(id, 0)) : value;
    });
    if (root.isNull())
        throw EkrError(error.isEmpty() ? ModelFileFormatErrorText() : error);
    return root;
}

// Holds the model root's update mode, the object tree and the document
// version in force for the length of a paste.
class PasteScope
{
public:
    PasteScope(TkrModelView *view)
        : FModel(view->Instance())
        , FTree(DocumentOf(view))
        , FVersion(gDocVersion)
    {
        FModel->BeginUpdate();
    }
    ~PasteScope()
    {
        gDocVersion = FVersion;
        FModel->EndUpdate();
    }
    PasteScope(const PasteScope &) = delete;
    PasteScope &operator=(const PasteScope &) = delete;

private:
    TkrModelInstance *FModel;
    TkrTreeHold FTree;
    double FVersion;
};

} // namespace

QString TkrModelView::CopyToText() const
{
    QString out;
    TkrXmlWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(u"ERD"_s);
    XmlWriteInt(w, u"ERD-VERSION"_s, kModelFileVersion);
    DefinitionNames names;
    if (RowsSelected()) {
        if (auto *box = dynamic_cast<TkrEntity *>(SelectItem())) {
            const TkrAttributeList &attrs = box->Instance()->Attributes();
            for (int row : FSelectAttrs) {
                if (row < 0 || row >= attrs.Count())
                    continue;
                attrs.GetItem(row)->SaveToXML(w);
                names.Note(attrs.GetItem(row));
            }
            names.Write(w);
        }
    } else {
        const QList<TkrDrawObject *> &sel = FSelection.Items();
        for (TkrDrawObject *F : sel)
            if (auto *e = dynamic_cast<TkrEntity *>(F)) {
                e->Instance()->SaveToXML(w);
                names.NoteEntity(e->Instance());
            }
        for (TkrDrawObject *F : sel)
            if (auto *v = dynamic_cast<TkrView *>(F))
                v->Instance()->SaveToXML(w);
        for (TkrDrawObject *F : sel)
            if (auto *r = dynamic_cast<TkrRelation *>(F))
                r->Instance()->SaveToXML(w);
        for (TkrDrawObject *F : sel)
            if (auto *s = dynamic_cast<TkrSubType *>(F)) {
                for (TkrRelationInstance *r : s->Instance()->Relations())
                    r->SaveToXML(w);
                s->Instance()->SaveToXML(w);
            }
        // Figures grouped by kind, each group in selection order.
        auto writeAll = [&](auto kind) {
            for (TkrDrawObject *F : sel)
                if (kind(F))
                    F->SaveToXML(w);
        };
        w.writeStartElement(u"MODELVIEW"_s);
        writeAll([](TkrDrawObject *F) { return dynamic_cast<TkrShape *>(F) != nullptr; });
        writeAll([](TkrDrawObject *F) { return dynamic_cast<TkrEntity *>(F) != nullptr; });
        writeAll([](TkrDrawObject *F) { return dynamic_cast<TkrView *>(F) != nullptr; });
        writeAll([](TkrDrawObject *F) { return dynamic_cast<TkrSubType *>(F) != nullptr; });
        writeAll([](TkrDrawObject *F) { return !F->IsRectObject(); });
        w.writeEndElement();
        names.Write(w);
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QStringList TkrModelView::PasteFromText(const QString &text)
{
    TkrModelInstance *m = Instance();
    if (!m)
        return {};
    const DefinitionMap map = MapDefinitions(text, *m);
    const TkrXmlElement root = ParseClipboard(text, map);
    const double version = ParseDocVersion(root.attribute(u"ERD-VERSION"_s), root.hasAttribute(u"ERD-VERSION"_s));
    if (root.tagName() != u"ERD" || version > kModelFileVersion)
        throw EkrError(ModelFileVersionErrorText());

    TkrModelView *main = FModel ? FModel->MainModel() : nullptr;
    if (main == this)
        main = nullptr;
    auto *target = dynamic_cast<TkrEntity *>(SelectItem());
    const qint64 maxBefore = m->CurrentMaxID();

    QList<TkrDrawObject *> P;         // pasted figures of this page
    QList<TkrDrawObject *> mirrors;   // their twins on the main page
    QList<TkrModelObject *> objects;  // top-level objects made
    QList<TkrAttribute *> rows;       // attribute rows appended
    {
        PasteScope scope(this);
        gDocVersion = version;
        try {
            XmlForEachChild(root, [&](const TkrXmlElement &c) {
                const QString tag = c.tagName();
                TkrModelObject *o = nullptr;
                if (tag == u"ENTITY")
                    o = TkrEntityInstance::LoadFromXML(m, c, -1);
                else if (tag == u"VIEW")
                    o = TkrViewInstance::LoadFromXML(m, c, -1);
                else if (tag == u"RELATION")
                    o = TkrRelationInstance::LoadFromXML(m, c, -1);
                else if (tag == u"SUBTYPE")
                    o = TkrSubTypeInstance::LoadFromXML(m, c, -1);
                else if (tag == u"ATTR" && target) {
                    TkrAttribute *a = TkrAttribute::LoadFromXML(target->Instance(), c, -1);
                    rows.append(a);
                } else if (tag == u"MODELVIEW") {
                    XmlForEachChild(c, [&](const TkrXmlElement &f) {
                        const QString t = f.tagName();
                        TkrDrawObject *F = nullptr;
                        auto read = [&](TkrModelView *v) -> TkrDrawObject * {
                            if (t == u"SHAPE")
                                return TkrShape::LoadFromXML(v, f, -1);
                            if (t == u"SHAPELINE")
                                return TkrShapeLine::LoadFromXML(v, f);
                            if (t == u"SHAPECONNECT")
                                return TkrShapeConnect::LoadFromXML(v, f, -1);
                            if (t == u"ENTITY")
                                return TkrEntity::LoadFromXML(v, f, -1);
                            if (t == u"VIEW")
                                return TkrView::LoadFromXML(v, f, -1);
                            if (t == u"SUBTYPE")
                                return TkrSubType::LoadFromXML(v, f, -1);
                            if (t == u"RELATION")
                                return TkrRelation::LoadFromXML(v, f, -1);
                            if (t == u"SRELATION")
                                return TkrSubTypeRelation::LoadFromXML(v, f, -1);
                            if (t == u"VRELATION")
                                return TkrViewRelation::LoadFromXML(v, f, -1);
                            return nullptr;
                        };
                        F = read(this);
                        if (!F)
                            return;
                        P.append(F);
                        const bool shared = t == u"ENTITY" || t == u"VIEW" || t == u"SUBTYPE" ||
                                            t == u"RELATION" || t == u"SRELATION" || t == u"VRELATION";
                        if (main && shared)
                            if (TkrDrawObject *twin = read(main))
                                mirrors.append(twin);
                    });
                }
                if (o)
                    objects.append(o);
            });
            for (TkrDrawObject *F : std::as_const(P))
                if (auto *e = dynamic_cast<TkrEntity *>(F)) {
                    for (TkrAttribute *a : e->Instance()->Attributes())
                        a->SetPointer(false);
                    e->Instance()->RefreshDependent();
                }
            for (TkrAttribute *a : std::as_const(rows))
                a->SetPointer(false);
        } catch (...) {
            // Nothing of a failed paste stays: figures first, then the rows
            // and objects, all of which still carry their negative IDs.
            for (qsizetype i = mirrors.size() - 1; i >= 0; --i)
                delete mirrors[i];
            for (qsizetype i = P.size() - 1; i >= 0; --i)
                delete P[i];
            for (qsizetype i = rows.size() - 1; i >= 0; --i)
                delete rows[i];
            for (qsizetype i = objects.size() - 1; i >= 0; --i)
                delete objects[i];
            m->SetMaxIDCounter(maxBefore);
            throw;
        }
        m->ResetID(true);
        for (TkrDrawObject *F : std::as_const(P))
            if (auto *s = dynamic_cast<TkrShape *>(F); s && s->ShapeID() < 0)
                s->RenumberShapeID(m->MaxID());
        for (TkrDrawObject *F : std::as_const(mirrors))
            if (auto *s = dynamic_cast<TkrShape *>(F); s && s->ShapeID() < 0)
                s->RenumberShapeID(m->MaxID());

        if (target && !rows.isEmpty()) {
            // Pasted rows take free names within the entity.
            const TkrAttributeList &attrs = target->Instance()->Attributes();
            for (TkrAttribute *a : std::as_const(rows)) {
                const QString name = attrs.GetUniqueName(a, a->Name(), 0);
                if (name != a->Name()) {
                    const QString oldL = a->Name();
                    a->SetName(name);
                    a->SetColumnName(m->LNameToPName(name, oldL, a->ColumnName()));
                }
            }
            for (TkrDrawObjectIntf *f : target->Instance()->DrawObjects())
                f->CalcSize();
        }
    }
    // Refresh the foreign keys the update held back.
    for (TkrModelObject *o : std::as_const(objects))
        if (auto *r = dynamic_cast<TkrRelationInstance *>(o))
            r->RefreshForeignKey(true);

    // What Undo right after the paste takes back.
    auto remember = [&] {
        ClearUndo();
        FPasted.Valid = true;
        QSet<const TkrModelObject *> made;
        for (TkrModelObject *o : std::as_const(objects)) {
            FPasted.Objects.append(o->ID());
            made.insert(o);
        }
        for (TkrDrawObject *F : std::as_const(P))
            if (!made.contains(F->ModelObject()))
                FPasted.Figures.insert(F);
        if (target && !rows.isEmpty()) {
            FPasted.Target = target->Instance()->ID();
            for (TkrAttribute *a : std::as_const(rows))
                FPasted.Rows.append(a->ID());
        }
    };
    if (P.isEmpty()) {
        remember();
        if (FHost)
            FHost->ScrollTo(0, 0);
        Repaint();
        return map.notes;
    }
    FSelection.Clear();
    // The names of every entity and view, counted once for the whole paste
    // (asking the model per pasted box would scan the model each time).
    QHash<QString, int> taken;
    auto count = [&taken](const QString &l, const QString &p, int d) {
        taken[FoldAZ(l)] += d;
        taken[FoldAZ(p)] += d;
    };
    for (TkrEntityInstance *e : m->Entities())
        count(e->Name(), e->PhysicalName(), 1);
    for (TkrViewInstance *v : m->Views())
        count(v->Name(), v->PhysicalName(), 1);
    auto freeName = [&taken](const QString &name) {
        for (int n = 0;; ++n) {
            const QString c = n == 0 ? name : name + QString::number(n);
            if (taken.value(FoldAZ(c)) <= 0)
                return c;
        }
    };
    // A pasted entity or view whose name is taken takes the next free one and
    // a physical name made from it.
    auto rename = [&](auto *o) {
        count(o->Name(), o->PhysicalName(), -1);
        const QString name = freeName(o->Name());
        if (name != o->Name()) {
            const QString oldL = o->Name();
            const QString oldP = o->PhysicalName();
            o->SetName(name);
            o->SetPhysicalName(freeName(m->LNameToPName(name, oldL, oldP)));
        }
        count(o->Name(), o->PhysicalName(), 1);
    };
    // Every table rule name of the model, folded, made once when needed.
    QSet<QString> ruleNames;
    bool ruleNamesMade = false;
    // A renamed entity's indexes and table rules follow its new name.
    auto renameParts = [&](TkrEntityInstance *e) {
        const QString pname = e->PhysicalName();
        for (TkrIndex *x : e->Indexes()) {
            const bool pk = x->IndexType() == itPrimary;
            const QString affix = pk ? gOption.PKeyValue : gOption.IndexValue;
            const bool after = (pk ? gOption.PKeyType : gOption.IndexType) != 0;
            const QString name = e->GetUniqueIndexPName(e->Indexes(), after ? pname + affix : affix + pname, 1);
            if (!name.isEmpty())
                x->SetPhysicalName(name);
        }
        TkrTabRuleList &rules = e->Rules();
        if (rules.Count() == 0)
            return;
        if (!ruleNamesMade) {
            for (TkrEntityInstance *o : m->Entities())
                for (qsizetype i = 0; i < o->Rules().Count(); ++i)
                    ruleNames.insert(FoldAZ(o->Rules().GetName(i)));
            ruleNamesMade = true;
        }
        for (qsizetype i = 0; i < rules.Count(); ++i) {
            const QString base = rules.GetName(i);
            for (int k = 1;; ++k) {
                const QString c = base + QString::number(k);
                if (!ruleNames.contains(FoldAZ(c))) {
                    rules.SetName(i, c);
                    ruleNames.insert(FoldAZ(c));
                    break;
                }
            }
        }
    };
    for (TkrDrawObject *F : std::as_const(P)) {
        if (auto *e = dynamic_cast<TkrEntity *>(F)) {
            const QString before = e->Instance()->Name();
            rename(e->Instance());
            if (e->Instance()->Name() != before)
                renameParts(e->Instance());
        } else if (auto *v = dynamic_cast<TkrView *>(F)) {
            rename(v->Instance());
        }
        FSelection.Add(F);
    }
    {
        // The paste held the window's tree back: it hears of the figures now,
        // under their final names.
        TkrTreeHold hold(DocumentOf(this));
        for (TkrDrawObject *F : std::as_const(P))
            ChildCreated(F);
        for (TkrDrawObject *F : std::as_const(mirrors))
            F->OwnerView()->ChildCreated(F);
    }
    // A paste over its original moves aside once, so both stay visible.
    const auto first = std::find_if(P.cbegin(), P.cend(), [](TkrDrawObject *F) { return F->IsRectObject(); });
    if (first != P.cend()) {
        const TkrDrawObject *b = *first;
        const bool shape = dynamic_cast<const TkrShape *>(b) != nullptr;
        bool covered = false;
        for (const TkrRectObject *o : std::as_const(FRItems)) {
            if (o == b || FSelection.Contains(o) || (dynamic_cast<const TkrShape *>(o) != nullptr) != shape)
                continue;
            if (o->Left() == b->Left() && o->Top() == b->Top()) {
                covered = true;
                break;
            }
        }
        if (covered) {
            int dx = 16, dy = 16;
            if (FAjustGrid) {
                dx = std::max(int(KrRound(16.0 / FGridSizeX)) * FGridSizeX, FGridSizeX);
                dy = std::max(int(KrRound(16.0 / FGridSizeY)) * FGridSizeY, FGridSizeY);
            }
            MoveSelection(dx, dy);
        }
    }
    remember(); // after the move aside, which is part of the paste
    if (FHost) {
        int left = INT_MAX, top = INT_MAX;
        for (TkrDrawObject *F : FSelection) {
            left = std::min(left, F->Left());
            top = std::min(top, F->Top());
        }
        const int vx = FHost->ViewLeft(), vy = FHost->ViewTop();
        if (left < vx || left > vx + FHost->ClientWidth() || top < vy || top > vy + FHost->ClientHeight())
            FHost->ScrollTo(std::max(0, left - FHost->ClientWidth() / 2), std::max(0, top - FHost->ClientHeight() / 2));
    }
    Repaint();
    return map.notes;
}
