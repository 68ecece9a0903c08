#include "diagram/basestyle.h"

#include "common/xmlwriter.h"
#include "model/modelxml.h"

using namespace Qt::StringLiterals;

namespace {

void WriteColor(TkrXmlWriter &w, const QString &name, TColor value)
{
    XmlWriteInt(w, name, value);
}

// The six colour attributes of a kind: plain, "L" and "P" pairs.
void WriteColorPairs(TkrXmlWriter &w, TColor b, TColor p, TColor bL, TColor pL, TColor bP, TColor pP)
{
    WriteColor(w, u"BRUSHCOLOR"_s, b);
    WriteColor(w, u"PENCOLOR"_s, p);
    WriteColor(w, u"BRUSHCOLORL"_s, bL);
    WriteColor(w, u"PENCOLORL"_s, pL);
    WriteColor(w, u"BRUSHCOLORP"_s, bP);
    WriteColor(w, u"PENCOLORP"_s, pP);
}

void ReadColorPairs(const TkrXmlElement &e, TColor &b, TColor &p, TColor &bL, TColor &pL, TColor &bP,
                    TColor &pP)
{
    XmlKeepInt32(e, u"BRUSHCOLOR"_s, b);
    XmlKeepInt32(e, u"PENCOLOR"_s, p);
    XmlKeepInt32(e, u"BRUSHCOLORL"_s, bL);
    XmlKeepInt32(e, u"PENCOLORL"_s, pL);
    XmlKeepInt32(e, u"BRUSHCOLORP"_s, bP);
    XmlKeepInt32(e, u"PENCOLORP"_s, pP);
}

} // namespace

TkrFont DefaultStyleFont()
{
    TkrFont f;
    f.Name = u"ＭＳ Ｐゴシック"_s;
    f.Size = 9;
    f.Color = clWindowText;
    return f;
}

TkrBaseStyle::TkrBaseStyle()
{
    const TkrFont f = DefaultStyleFont();
    EntityNameFont = EntityAttrFont = EntityFKFont = f;
    EntityFKFont.Bold = true;
    ViewNameFont = ViewAttrFont = f;
    RelationFont = f;
    ShapeFont = f;
}

void TkrBaseStyle::SaveToXML(TkrXmlWriter &w) const
{
    w.writeStartElement(u"COLORS"_s);

    w.writeStartElement(u"ENTITY"_s);
    WriteColorPairs(w, EntityBrush, EntityPen, EntityBrushL, EntityPenL, EntityBrushP, EntityPenP);
    WriteFontAttrs(u"NAME"_s, EntityNameFont, w);
    WriteFontAttrs(u"ATTR"_s, EntityAttrFont, w);
    WriteFontAttrs(u"FK"_s, EntityFKFont, w);
    w.writeEndElement();

    w.writeStartElement(u"VIEW"_s);
    WriteColorPairs(w, ViewBrush, ViewPen, ViewBrushL, ViewPenL, ViewBrushP, ViewPenP);
    WriteFontAttrs(u"NAME"_s, ViewNameFont, w);
    WriteFontAttrs(u"ATTR"_s, ViewAttrFont, w);
    w.writeEndElement();

    w.writeStartElement(u"RELATION"_s);
    WriteColorPairs(w, RelationBrush, RelationPen, RelationBrushL, RelationPenL, RelationBrushP,
                    RelationPenP);
    WriteFontAttrs(QString(), RelationFont, w);
    w.writeEndElement();

    w.writeStartElement(u"SHAPE"_s);
    WriteColor(w, u"BRUSHCOLOR"_s, ShapeBrush.Color);
    XmlWriteInt(w, u"BRUSHSTYLE"_s, ShapeBrush.Style);
    WriteColor(w, u"PENCOLOR"_s, ShapePen.Color);
    XmlWriteInt(w, u"PENSTYLE"_s, ShapePen.Style);
    XmlWriteInt(w, u"PENWIDTH"_s, ShapePen.Width);
    WriteFontAttrs(QString(), ShapeFont, w);
    w.writeEndElement();

    w.writeEndElement();
}

void TkrBaseStyle::LoadFromXML(const TkrXmlElement &node)
{
    XmlForEachChild(node, [this](const TkrXmlElement &e) {
        const QString tag = e.tagName();
        if (tag == u"ENTITY") {
            ReadColorPairs(e, EntityBrush, EntityPen, EntityBrushL, EntityPenL, EntityBrushP, EntityPenP);
            ReadFontAttrs(u"NAME"_s, e, EntityNameFont);
            ReadFontAttrs(u"ATTR"_s, e, EntityAttrFont);
            ReadFontAttrs(u"FK"_s, e, EntityFKFont);
        } else if (tag == u"VIEW") {
            ReadColorPairs(e, ViewBrush, ViewPen, ViewBrushL, ViewPenL, ViewBrushP, ViewPenP);
            ReadFontAttrs(u"NAME"_s, e, ViewNameFont);
            ReadFontAttrs(u"ATTR"_s, e, ViewAttrFont);
        } else if (tag == u"RELATION") {
            ReadColorPairs(e, RelationBrush, RelationPen, RelationBrushL, RelationPenL, RelationBrushP,
                           RelationPenP);
            ReadFontAttrs(QString(), e, RelationFont);
        } else if (tag == u"SHAPE") {
            XmlKeepInt32(e, u"BRUSHCOLOR"_s, ShapeBrush.Color);
            XmlKeepInt32(e, u"BRUSHSTYLE"_s, ShapeBrush.Style);
            XmlKeepInt32(e, u"PENCOLOR"_s, ShapePen.Color);
            XmlKeepInt32(e, u"PENSTYLE"_s, ShapePen.Style);
            XmlKeepInt32(e, u"PENWIDTH"_s, ShapePen.Width);
            ReadFontAttrs(QString(), e, ShapeFont);
        }
    });
}
