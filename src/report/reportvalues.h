#pragma once
// The values a definition document prints: one routine per kind of object,
// each answering the report items of that kind for one object at a position
// (rtSeq prints position + 1), and the orders the documents list objects in.
// A value is a QString, an int, a bool or a QDateTime; an item a routine does
// not answer, or whose condition fails, gives an empty text.

#include <QString>
#include <QVariant>

#include "report/repdata.h"

class TkrModelObject;
class TkrModelInstance;
class TkrDefault;
class TkrRule;
class TkrCodeDefine;
class TkrDomain;
class TkrEntityInstance;
class TkrAttribute;
class TkrIndex;
class TkrViewInstance;

// The order of names in the documents and the report window's lists.
int CompareReportText(const QString &a, const QString &b);

// The longest text a workbook cell holds.
constexpr int kCellTextLimit = 32767;

// A definition or comment as a cell shows it: CR LF as LF, cut to the cell's
// limit, trimmed of blanks and control characters, then cut to 911 characters.
QString ReportCellText(const QString &text);
// Any other text for a cell: CR LF as LF and no more than the cell holds.
QString CellSafeText(const QString &text);

// A name in a list of index columns as the cell shows it: one holding a blank,
// a comma or a double quote (or none at all) in double quotes, a quote
// doubled, so that the list reads back as the names it was made of.
QString IndexListName(const QString &name);

// modelFile is the file of the model being written; the creation and update
// dates are that file's, the date-time 0 when there is none.
QVariant ModelItemValue(const TkrModelInstance *model, TkrRepData item, const QString &modelFile);
QVariant DefaultItemValue(const TkrDefault *d, int position, TkrRepData item);
QVariant RuleItemValue(const TkrRule *r, int position, TkrRepData item);
QVariant CodeDefineItemValue(const TkrCodeDefine *c, int position, TkrRepData item);
QVariant CodeItemValue(const TkrCodeDefine *c, int position, TkrRepData item);
QVariant DomainItemValue(const TkrDomain *d, int position, TkrRepData item);
QVariant EntityItemValue(const TkrEntityInstance *e, int position, TkrRepData item,
                         const TkrModelInstance *model);
// flag: 1 when the entity keeps its columns in memory.
QVariant AttrItemValue(const TkrAttribute *a, int position, TkrRepData item, const TkrModelInstance *model,
                       int flag);
QVariant IndexItemValue(const TkrIndex *x, int position, TkrRepData item, const TkrModelInstance *model);
// Lengths, scales and NULL print as in the attribute rows (model for the
// types that take a scale).
QVariant IndexColumnItemValue(const TkrAttribute *a, const TkrIndex *x, int position, TkrRepData item,
                              const TkrModelInstance *model = nullptr);
QVariant EntityRuleItemValue(const TkrEntityInstance *e, int position, TkrRepData item);
QVariant ViewItemValue(const TkrViewInstance *v, int position, TkrRepData item, const TkrModelInstance *model);
QVariant ViewTableItemValue(const TkrViewInstance *v, int position, TkrRepData item,
                            const TkrModelInstance *model);
QVariant ViewColumnItemValue(const TkrViewInstance *v, int position, TkrRepData item,
                             const TkrModelInstance *model);
// relation is a relationship (Kind() okRelation).
QVariant RelationItemValue(const TkrModelObject *relation, int position, TkrRepData item);

// The text of a value in a header cell.
QString ReportValueText(const QVariant &value);

// Orders of the documents: negative, 0 or positive. logical sorts by logical
// names ("論理名順"), else by physical names; texts compare with a-z folded.
int CompareDefaultName(const TkrDefault *a, const TkrDefault *b);
int CompareRuleName(const TkrRule *a, const TkrRule *b);
int CompareDomainName(const TkrDomain *a, const TkrDomain *b, bool logical);
int CompareEntityName(const TkrEntityInstance *a, const TkrEntityInstance *b, bool logical);
int CompareViewName(const TkrViewInstance *a, const TkrViewInstance *b, bool logical);
int CompareRelationName(const TkrModelObject *a, const TkrModelObject *b, bool logical);
// Entities, views, indexes, triggers, relationships, stored programs,
// domains and code definitions mixed; other objects compare with an empty key.
int CompareObjectName(const TkrModelObject *a, const TkrModelObject *b, bool logical);
// The key CompareObjectName compares.
QString ObjectSortKey(const TkrModelObject *o, bool logical);
