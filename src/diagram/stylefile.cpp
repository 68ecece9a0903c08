/*
 * Writes a style as a small XML file and reads one back by streaming to the first "COLORS" child
 * of the root. Import looks at the root's name only, not at its version attribute, and works on a
 * copy that replaces the caller's style as its last step.
 */
#include "diagram/stylefile.h"

#include <QFile>
#include <QXmlStreamReader>

#include "common/xmlelement.h"
#include "common/xmlsubtree.h"
#include "common/xmlwriter.h"
#include "diagram/basestyle.h"
#include "model/modelfile.h"
#include "platform/abort.h"

using namespace Qt::StringLiterals;

namespace {

QString UnknownFormatText()
{
    return u"指定されたファイルの形式を認識できません。"_s;
}

} // namespace

void ExportColorStyle(const TkrBaseStyle &style, const QString &path)
{
    SaveModelXml(path, [&style](TkrXmlWriter &w) {
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement(u"ERD"_s);
        w.writeAttribute(u"ERD-VERSION"_s, u"1"_s);
        style.SaveToXML(w);
        w.writeEndElement();
        w.writeEndDocument();
    });
}

TkrStyleImport ImportColorStyle(TkrBaseStyle &style, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EkrError(UnknownFormatText());
    QXmlStreamReader r(&f);
    while (!r.atEnd() && !r.isStartElement())
        r.readNext();
    if (r.hasError() || !r.isStartElement())
        throw EkrError(UnknownFormatText());
    if (r.qualifiedName() != u"ERD")
        throw EkrError(u"このバージョンの ZEV ファイルには対応していません。"_s);
    // Only the style is wanted: other children of a model file are skipped
    // unread, and the style changes only once "COLORS" was read whole.
    while (r.readNextStartElement()) {
        if (r.qualifiedName() != u"COLORS") {
            r.skipCurrentElement();
            continue;
        }
        const TkrXmlElement colors = ReadXmlSubtree(r);
        if (r.hasError())
            throw EkrError(UnknownFormatText());
        // The copy starts from the current style, so a raise inside LoadFromXML leaves the
        // caller's style untouched.
        TkrBaseStyle read = style;
        read.LoadFromXML(colors);
        style = read;
        return TkrStyleImport::Imported;
    }
    // The loop also ends on a parse error, so that has to be told apart from a root that simply
    // holds no "COLORS".
    if (r.hasError())
        throw EkrError(UnknownFormatText());
    return TkrStyleImport::NoColors;
}
