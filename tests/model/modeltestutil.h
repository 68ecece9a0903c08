#pragma once
// Small building blocks the model tests share: objects with names, and the
// XML a saved object writes.

#include <QDomDocument>
#include <QList>
#include <QStringList>
#include <QXmlStreamReader>
#include "common/xmlwriter.h"

#include <gtest/gtest.h>

#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"

namespace mt {

// A new attribute of e with that logical and physical name.
inline TkrAttribute *AddAttr(TkrEntityInstance *e, const QString &name)
{
    auto *a = new TkrAttribute(e, e->OwnerModel()->MaxID());
    a->SetName(name);
    a->SetColumnName(name);
    return a;
}

// A new object of the root with that name.
template <class T> T *Make(TkrModelInstance &root, const QString &name)
{
    auto *o = new T(&root, root.MaxID());
    o->SetName(name);
    return o;
}

// The elements the objects write, in order, inside one root element.
inline QString SaveAll(const QList<const TkrModelObject *> &objects)
{
    QString out;
    TkrXmlWriter w(&out);
    w.writeStartElement(QStringLiteral("ERD"));
    for (const TkrModelObject *o : objects)
        o->SaveToXML(w);
    w.writeEndElement();
    return out;
}

// The same for one object, or a part with its own SaveToXML.
template <class O> QString Save(const O &o)
{
    QString out;
    TkrXmlWriter w(&out);
    w.writeStartElement(QStringLiteral("ERD"));
    o.SaveToXML(w);
    w.writeEndElement();
    return out;
}

// The first element inside the root element of xml.
inline QDomElement FirstChild(QDomDocument &doc, const QString &xml)
{
    EXPECT_TRUE(bool(doc.setContent(xml))) << qPrintable(xml);
    return doc.documentElement().firstChildElement();
}

// Attribute names of every element of that name, in written order.
inline QList<QStringList> AttrNames(const QString &xml, const QString &element)
{
    QList<QStringList> result;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == element) {
            QStringList names;
            for (const QXmlStreamAttribute &a : r.attributes())
                names << a.name().toString();
            result << names;
        }
    }
    return result;
}

} // namespace mt
