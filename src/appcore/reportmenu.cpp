#include "appcore/reportmenu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "appcore/objecttree.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/source.h"
#include "model/view.h"

using namespace Qt::StringLiterals;

namespace {

// The number of "REPORT" children of a definition file; 0 for any failure.
int ReportCount(const QString &path, const QString &header, const QString &body)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    QXmlStreamReader r(&f);
    if (!r.readNextStartElement() || r.name() != u"ERD")
        return 0;
    bool ok = false;
    double version = r.attributes().value(QStringLiteral("ERD-VERSION")).toDouble(&ok);
    if (!ok)
        version = 99.9;
    if (version > 20)
        return 0;
    int count = 0;
    while (r.readNextStartElement()) {
        // Keys compare exactly, as the report items are found by them.
        if (r.name() == u"REPORT" && (header.isEmpty() || r.attributes().value(u"HEADER"_s) == header)
            && (body.isEmpty() || r.attributes().value(u"BODY"_s) == body))
            ++count;
        r.skipCurrentElement();
    }
    return r.hasError() ? 0 : count;
}

} // namespace

QStringList ReportMenuCaptions(const QString &folder, const QString &header, const QString &body)
{
    QStringList out;
    if (folder.isEmpty())
        return out;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.rpd"), QStringLiteral("*.RPD"),
                                                            QStringLiteral("*.Rpd")},
                                                           QDir::Files, QDir::Unsorted);
    for (const QFileInfo &fi : files) {
        // Only the lower-case extension counts.
        if (!fi.fileName().endsWith(QStringLiteral(".rpd")))
            continue;
        const int n = ReportCount(fi.absoluteFilePath(), header, body);
        for (int i = 0; i < n; ++i)
            out << fi.completeBaseName();
    }
    return out;
}

GTSelectedObjectList TreeReportSelection(const TkrObjectNode *node, GTSelectedMenu menu)
{
    if (!node || !node->Data)
        return {};
    GTSelectedObjectInf r;
    r.wSelMenu = menu;
    r.iImegeIndex = node->ImageIndex;
    const TkrTreeNodeKind parent = node->Parent ? node->Parent->Kind : tkDictionary;
    switch (node->Kind) {
    case tkDomain: {
        const auto *d = node->Object<TkrDomain>();
        r.sPhysicalName = d->Name();
        r.sName = d->ColumnName();
        break;
    }
    case tkDefault:
        r.sName = node->Object<TkrDefault>()->Name();
        break;
    case tkRule:
        r.sName = node->Object<TkrRule>()->Name();
        break;
    case tkCodeDefine:
        r.sName = node->Object<TkrCodeDefine>()->Name();
        break;
    case tkEntity: {
        const auto *e = node->Object<TkrEntityInstance>();
        r.sSchema = e->Schema();
        r.sPhysicalName = e->PhysicalName();
        r.sName = e->Name();
        break;
    }
    case tkView: {
        const auto *v = node->Object<TkrViewInstance>();
        r.sSchema = v->Schema();
        r.sPhysicalName = v->PhysicalName();
        r.sName = v->Name();
        break;
    }
    case tkSourcePrc:
    case tkSourceFnc: {
        if (parent != tkSourcePrcs && parent != tkSourceFncs)
            return {};
        const auto *s = node->Object<TkrSource>();
        r.sSchema = s->Schema();
        r.sName = s->Name();
        break;
    }
    default:
        return {};
    }
    return {r};
}
