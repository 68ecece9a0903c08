/*
 * Feeds the report menus and the report window. ReportMenuCaptions asks ReportCount how many
 * fitting REPORT elements each definition file has and repeats the file's name that often, while
 * TreeReportSelection turns a tree node into a list of at most one record. ReportProgramState
 * hands out the one state object that the windows share.
 */
#include "appcore/reportmenu.h"

#include "appcore/objecttree.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/source.h"
#include "model/view.h"
#include "report/reportfile.h"

using namespace Qt::StringLiterals;

namespace {

// The number of "REPORT" children of a definition file; 0 for any failure.
int ReportCount(const QString &path, const QString &header, const QString &body)
{
    const TkrXmlElement root = LoadReportRoot(path);
    if (root.isNull())
        return 0;
    bool ok = false;
    double version = root.attribute(u"ERD-VERSION"_s).toDouble(&ok);
    // A version that is missing or not a number becomes 99.9, so the check below refuses it like
    // any version above 20.
    if (!ok)
        version = 99.9;
    if (version > 20)
        return 0;
    int count = 0;
    for (TkrXmlElement r = root.firstChildElement(u"REPORT"_s); !r.isNull();
         r = r.nextSiblingElement(u"REPORT"_s)) {
        // Keys compare exactly, as the report items are found by them.
        if ((header.isEmpty() || r.attribute(u"HEADER"_s) == header) &&
            (body.isEmpty() || r.attribute(u"BODY"_s) == body))
            ++count;
    }
    return count;
}

} // namespace

QStringList ReportMenuCaptions(const QString &folder, const QString &header, const QString &body)
{
    QStringList out;
    for (const QString &name : ReportFileNames(folder, TkrReportFileKind::Definition)) {
        const int n = ReportCount(ReportFilePath(folder, name, TkrReportFileKind::Definition), header, body);
        // A file with three fitting elements puts its name in the menu three times; a count of 0
        // adds nothing.
        for (int i = 0; i < n; ++i)
            out << name;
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
    // A node without a parent is taken to hang under tkDictionary, so the parent check for sources
    // below refuses it.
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
        // The same source kinds can be refused by place: only a direct child of a tkSourcePrcs or
        // tkSourceFncs node gives a record.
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

TkrReportProgramState &ReportProgramState()
{
    // Built at the first call and kept until the program ends; callers get a reference to the same
    // object, so what one window writes the next one reads.
    static TkrReportProgramState state;
    return state;
}
