/*
 * Carries model and page settings into a plain value struct for a dialog and back, and runs the
 * conversions that a change of the database type calls for. ReadModelProps fills the struct and
 * WriteModelProps stores it, deriving the name and definition sources through NameSources.
 * ConvertModelForType and FinishTypeChange take the new type from the model itself, so the caller
 * must keep the old type before WriteModelProps overwrites it. Both return the text to show the
 * user.
 */
#include "editorrules/modelprops.h"

#include "diagram/modelview.h"
#include "dictrules/dialectconvert.h"
#include "dictrules/dictconvert.h"
#include "forward/forwardscript.h"
#include "model/modelinstance.h"

using namespace Qt::StringLiterals;

TkrModelProps ReadModelProps(const TkrModelInstance &model, const TkrModelView &page)
{
    TkrModelProps p;
    p.Title = model.Title();
    p.Author = model.Author();
    p.Version = model.Version();
    p.Definition = model.Definition();
    p.ShowLevel = page.ShowLevel();
    p.ShowGrid = page.ShowGrid();
    p.AjustGrid = page.AjustGrid();
    p.GridSizeX = page.GridSizeX();
    p.GridSizeY = page.GridSizeY();
    p.ShowShadow = page.ShowShadow();
    p.ShowPage = page.ShowPage();
    p.ShowCardinality = page.ShowCardinality();
    p.ShowVerb = page.ShowVerb();
    p.ShowViewRelation = page.ShowViewRelation();
    p.ShowHighlight = page.ShowHighlight();
    p.LERDType = page.LERDType();
    p.PERDType = page.PERDType();
    p.LColor = page.LColor();
    p.PColor = page.PColor();
    p.DBType = model.DBOption.DBType;
    p.DBMulti = model.DBOption.DBMulti;
    // The whole option set is copied, though WriteModelProps takes back only the fields it lists.
    p.Options = model.DBOption;
    // The flag keeps just one distinction of the name type: ntComment and ntPhysicalName both read
    // as false.
    p.EntityNameTable = model.DBOption.EntityNameType == ntNameTable;
    p.AttrNameTable = model.DBOption.AttrNameType == ntNameTable;
    return p;
}

void NameSources(int kind, bool nameTable, TkrNameType &name, TkrDefType &def)
{
    // nameTable counts for ctDefinition alone: with it true, that kind gives ntNameTable and
    // dtComment, while ctBothStr gives ntComment and dtCommentStr whatever the flag says. A kind
    // without a case leaves the caller's values in place.
    switch (kind) {
    case ctDefinition:
        name = nameTable ? ntNameTable : ntPhysicalName;
        def = dtComment;
        break;
    case ctLogicalName:
    case ctBothCR:
        name = ntComment;
        def = dtCommentCR;
        break;
    case ctBothStr:
        name = ntComment;
        def = dtCommentStr;
        break;
    default:
        break;
    }
}

void WriteModelProps(TkrModelInstance &model, TkrModelView &page, const TkrModelProps &p)
{
    model.SetTitle(p.Title);
    model.SetAuthor(p.Author);
    model.SetVersion(p.Version);
    model.SetDefinition(p.Definition);
    page.SetShowLevel(p.ShowLevel);
    page.SetShowGrid(p.ShowGrid);
    page.SetAjustGrid(p.AjustGrid);
    page.SetGridSizeX(p.GridSizeX);
    page.SetGridSizeY(p.GridSizeY);
    page.SetShowShadow(p.ShowShadow);
    page.SetShowPage(p.ShowPage);
    page.SetShowCardinality(p.ShowCardinality);
    page.SetShowVerb(p.ShowVerb);
    page.SetShowViewRelation(p.ShowViewRelation);
    page.SetShowHighlight(p.ShowHighlight);
    page.SetLERDType(p.LERDType);
    page.SetLColor(p.LColor);
    page.SetPERDType(p.PERDType);
    page.SetPColor(p.PColor);

    // Fields are set one by one, so an option not named below keeps the model's value.
    TkrDBOption &o = model.DBOption;
    o.DBType = p.DBType;
    // A DBMulti left ticked from an earlier choice is dropped: dtOracle with DBMulti true stores
    // false.
    o.DBMulti = p.DBType == dtSQLServer && p.DBMulti;
    o.TabCommentType = p.Options.TabCommentType;
    o.TabCommentStr = p.Options.TabCommentStr;
    NameSources(p.Options.TabCommentType, p.EntityNameTable, o.EntityNameType, o.EntityDefType);
    o.ColCommentType = p.Options.ColCommentType;
    o.ColCommentStr = p.Options.ColCommentStr;
    NameSources(p.Options.ColCommentType, p.AttrNameTable, o.AttrNameType, o.AttrDefType);
    o.InferDomain = p.Options.InferDomain;
    o.InferPK = p.Options.InferPK;
    o.InferFKIndex = p.Options.InferFKIndex;
    o.InferFKName = p.Options.InferFKName;
    o.ShowPK = p.Options.ShowPK;
    o.ShowFK = p.Options.ShowFK;
    o.ShowAK = p.Options.ShowAK;
    o.ShowExtent = p.Options.ShowExtent;
    o.ShowExtentPct = p.Options.ShowExtentPct;
    o.ShowExtentTrn = p.Options.ShowExtentTrn;
    o.ShowExtentTBS = p.Options.ShowExtentTBS;
    o.ShowExtentStorage = p.Options.ShowExtentStorage;
    o.ShowExtentCacheLog = p.Options.ShowExtentCacheLog;
    o.DQuote = p.Options.DQuote;
    o.DropSQL = p.Options.DropSQL;
    o.ShowSchema = p.Options.ShowSchema;
    o.PrePostSQL = p.Options.PrePostSQL;
    o.CreateTBS = p.Options.CreateTBS;
    // Set even when no value differs from before.
    model.SetModified(true);
}

bool HasConvertibleObjects(const TkrModelInstance &model)
{
    return model.Entities().Count() > 0 || model.Domains().Count() > 0 || model.DomainGroups().Count() > 0 ||
           model.Views().Count() > 0 || model.Sources().Count() > 0;
}

QString ConvertModelForType(TkrModelInstance &model, TkrDatabaseType oldType, bool types, bool dates)
{
    // DBOption must already hold the new type; with the old one still in it, both maps would be
    // asked to convert a type to itself.
    const TkrDatabaseType newType = model.DBOption.DBType;
    QStringList unmapped;
    TkrTypeChangeLog changes;
    if (types)
        unmapped = DataMapAutoExecute(model, &model.DataMap(), oldType, newType, &changes);
    QStringList datesKept;
    if (dates)
        datesKept = DefaultDateMapAutoExecute(model, &model.DefaultDateMap(), oldType, newType);
    QString text = types && dates ? u"変換が終了しました。"_s
                   : types        ? u"データ型変換が終了しました。"_s
                   : dates        ? u"日付型デフォルト関数変換が終了しました。"_s
                                  : QString();
    text += TypeChangeText(unmapped, changes) + DateRowsKeptText(datesKept);
    return text;
}

QString FinishTypeChange(TkrModelInstance &model, TkrDatabaseType oldType)
{
    // Equal types return before ClearDBOption, so confirming the dialog without a type change
    // keeps the connection data.
    if (model.DBOption.DBType == oldType)
        return {};
    model.ClearDBOption();
    // What only the old target reads goes first: the texts left are carried as the new one reads them.
    const TkrDialectChanges changes = LeaveOldDialect(model, oldType);
    const QString dialect = DialectChangeText(changes);
    // Texts kept by the dialect step come first, then those the view rewrite hands back. The
    // rewrite runs second, on the texts LeaveOldDialect has left in the model.
    const QStringList left = changes.Kept + RewriteViewDDLForType(model, oldType);
    QString text = dialect;
    // The blank line separates two parts, so it is added only when the dialect text is not empty.
    if (!left.isEmpty())
        text += (text.isEmpty() ? QString() : u"\n\n"_s) +
                u"次のテキストは新しいデータベースの書き方に変換できないため、そのままにしました。"
                u"DDL を出力する前に見直してください:\n"_s +
                left.join(u'\n');
    return text;
}
