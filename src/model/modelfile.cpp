#include "model/modelfile.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSaveFile>
#include <QXmlStreamReader>
#include "common/xmlwriter.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <utility>

#include "common/krenv.h"
#include "common/krmisc.h"
#include "model/bufferpool.h"
#include "model/datamap.h"
#include "model/datefunctable.h"
#include "model/datemap.h"
#include "model/dbmapping.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelxml.h"
#include "common/xmlscanner.h"
#include "model/nametable.h"
#include "model/relationship.h"
#include "model/source.h"
#include "model/subtype.h"
#include "model/tablespace.h"
#include "model/typetable.h"
#include "model/view.h"
#include "platform/abort.h"
#include "platform/savefile.h"

using namespace Qt::StringLiterals;

namespace {

// Marks a file written in an older format with the current content, so that
// our reader takes the content's version for its version-dependent readings.
const QString kContentAttr = u"ERD-CONTENT"_s;

// --- Reading values that keep the current one when missing or unreadable ---

void KeepInt(const TkrXmlElement &e, const QString &name, int &field)
{
    XmlKeepInt32(e, name, field);
}

// Only values in [lo, hi]; others count as unreadable (an ordinal outside the
// enumeration would index past tables elsewhere).
template <class T> void KeepRange(const TkrXmlElement &e, const QString &name, T &field, int lo, int hi)
{
    qint64 v = 0;
    if (!XmlTryReadInt(e, name, v)) {
        if (e.hasAttribute(name))
            XmlNoteUnreadNumber(e, name, qint64(field));
    } else if (v >= lo && v <= hi) {
        field = T(v);
    }
}

void KeepBool(const TkrXmlElement &e, const QString &name, bool &field)
{
    qint64 v = 0;
    if (XmlTryReadInt(e, name, v))
        field = v != 0;
    else if (e.hasAttribute(name))
        XmlNoteUnreadNumber(e, name, field ? 1 : 0);
}

void KeepStr(const TkrXmlElement &e, const QString &name, QString &field)
{
    if (e.hasAttribute(name))
        field = e.attribute(name);
}

// --- The option elements ---

const QString kFontGroups[6] = {u"HEADER-L"_s, u"HEADER-C"_s, u"HEADER-R"_s,
                                u"Footer-L"_s, u"Footer-C"_s, u"Footer-R"_s};

} // namespace

void WritePrintOptionAttrs(TkrXmlWriter &w, const TkrPrintOption &p)
{
    XmlWriteInt(w, u"PAPERSIZE"_s, p.PaperIndex);
    XmlWriteInt(w, u"ORIENTATION"_s, p.Orientation);
    XmlWriteInt(w, u"L-MARGIN"_s, p.MMLeftMargin);
    XmlWriteInt(w, u"T-MARGIN"_s, p.MMTopMargin);
    XmlWriteInt(w, u"R-MARGIN"_s, p.MMRightMargin);
    XmlWriteInt(w, u"HEADER-POS"_s, p.HeaderPos);
    w.writeAttribute(u"HEADER-L"_s, p.HeaderL);
    w.writeAttribute(u"HEADER-C"_s, p.HeaderC);
    w.writeAttribute(u"HEADER-R"_s, p.HeaderR);
    XmlWriteInt(w, u"Footer-POS"_s, p.FooterPos);
    w.writeAttribute(u"Footer-L"_s, p.FooterL);
    w.writeAttribute(u"Footer-C"_s, p.FooterC);
    w.writeAttribute(u"Footer-R"_s, p.FooterR);
    const TkrFont *fonts[6] = {&p.HeaderLFont, &p.HeaderCFont, &p.HeaderRFont,
                               &p.FooterLFont, &p.FooterCFont, &p.FooterRFont};
    for (int i = 0; i < 6; ++i)
        WriteFontAttrs(kFontGroups[i], *fonts[i], w);
    XmlWriteInt(w, u"B-MARGIN"_s, p.MMBottomMargin);
    XmlWriteBool(w, u"BORDER"_s, p.BorderVisible);
    XmlWriteInt(w, u"BORDERCOLOR"_s, p.BorderColor);
    XmlWriteInt(w, u"BORDERSTYLE"_s, p.BorderStyle);
    XmlWriteInt(w, u"BORDERWIDTH"_s, p.BorderWidth);
}

void ReadPrintOptionAttrs(const TkrXmlElement &e, TkrPrintOption &p)
{
    p.PaperIndex = 9;
    KeepInt(e, u"PAPERSIZE"_s, p.PaperIndex);
    p.Orientation = poPortrait;
    KeepRange(e, u"ORIENTATION"_s, p.Orientation, poPortrait, poLandscape);
    KeepInt(e, u"L-MARGIN"_s, p.MMLeftMargin);
    KeepInt(e, u"T-MARGIN"_s, p.MMTopMargin);
    KeepInt(e, u"R-MARGIN"_s, p.MMRightMargin);
    KeepInt(e, u"HEADER-POS"_s, p.HeaderPos);
    p.HeaderL = XmlReadStr(e, u"HEADER-L"_s);
    p.HeaderC = XmlReadStr(e, u"HEADER-C"_s);
    p.HeaderR = XmlReadStr(e, u"HEADER-R"_s);
    KeepInt(e, u"Footer-POS"_s, p.FooterPos);
    p.FooterL = XmlReadStr(e, u"Footer-L"_s);
    p.FooterC = XmlReadStr(e, u"Footer-C"_s);
    p.FooterR = XmlReadStr(e, u"Footer-R"_s);
    TkrFont *fonts[6] = {&p.HeaderLFont, &p.HeaderCFont, &p.HeaderRFont,
                         &p.FooterLFont, &p.FooterCFont, &p.FooterRFont};
    for (int i = 0; i < 6; ++i)
        ReadFontAttrs(kFontGroups[i], e, *fonts[i]);
    KeepInt(e, u"B-MARGIN"_s, p.MMBottomMargin);
    KeepBool(e, u"BORDER"_s, p.BorderVisible);
    KeepInt(e, u"BORDERCOLOR"_s, p.BorderColor);
    p.BorderStyle = psSolid;
    KeepRange(e, u"BORDERSTYLE"_s, p.BorderStyle, psSolid, psInsideFrame);
    KeepInt(e, u"BORDERWIDTH"_s, p.BorderWidth);
}

namespace {

void WritePrintOption(TkrXmlWriter &w, const TkrPrintOption &p)
{
    w.writeStartElement(u"DEF-PRINTOPT"_s);
    WritePrintOptionAttrs(w, p);
    w.writeEndElement();
}

void WriteDBOption(TkrXmlWriter &w, const TkrDBOption &o, const QSet<QString> &quotedNames)
{
    w.writeStartElement(u"DBOPTION"_s);
    XmlWriteInt(w, u"DBTYPE"_s, o.DBType);
    XmlWriteBool(w, u"DBMULTI"_s, o.DBMulti);
    w.writeAttribute(u"USER"_s, o.UserName);
    w.writeAttribute(u"DBSERVER"_s, o.ServerName);
    w.writeAttribute(u"NAME"_s, o.Database);
    XmlWriteInt(w, u"PORT"_s, o.Port);
    XmlWriteInt(w, u"VERSION"_s, o.DBVersion);
    XmlWriteInt(w, u"E-NAME"_s, o.EntityNameType);
    XmlWriteInt(w, u"E-DEF"_s, o.EntityDefType);
    XmlWriteInt(w, u"T-COMMENT"_s, o.TabCommentType);
    w.writeAttribute(u"T-STR"_s, o.TabCommentStr);
    XmlWriteInt(w, u"A-NAME"_s, o.AttrNameType);
    XmlWriteInt(w, u"A-DEF"_s, o.AttrDefType);
    XmlWriteInt(w, u"C-COMMENT"_s, o.ColCommentType);
    w.writeAttribute(u"C-STR"_s, o.ColCommentStr);
    XmlWriteBool(w, u"INF-DOMAIN"_s, o.InferDomain);
    XmlWriteBool(w, u"INF-PK"_s, o.InferPK);
    XmlWriteBool(w, u"INF-INDEX"_s, o.InferFKIndex);
    XmlWriteBool(w, u"INF-NAME"_s, o.InferFKName);
    XmlWriteBool(w, u"SHOW-PK"_s, o.ShowPK);
    XmlWriteBool(w, u"SHOW-AK"_s, o.ShowAK);
    XmlWriteBool(w, u"SHOW-FK"_s, o.ShowFK);
    XmlWriteBool(w, u"SHOW-EXTENT"_s, o.ShowExtent);
    XmlWriteBool(w, u"SHOW-PCT"_s, o.ShowExtentPct);
    XmlWriteBool(w, u"SHOW-TRN"_s, o.ShowExtentTrn);
    XmlWriteBool(w, u"SHOW-TBS"_s, o.ShowExtentTBS);
    XmlWriteBool(w, u"SHOW-STORAGE"_s, o.ShowExtentStorage);
    XmlWriteBool(w, u"SHOW-CACHELOG"_s, o.ShowExtentCacheLog);
    XmlWriteBool(w, u"D-QUOTE"_s, o.DQuote);
    XmlWriteBool(w, u"DROP-SQL"_s, o.DropSQL);
    XmlWriteBool(w, u"SHOW-SCHEMA"_s, o.ShowSchema);
    XmlWriteBool(w, u"PRE-POSTSQL"_s, o.PrePostSQL);
    // Names the database holds only quoted; sorted, so a save is stable.
    QStringList names(quotedNames.cbegin(), quotedNames.cend());
    names.sort();
    for (const QString &name : std::as_const(names)) {
        w.writeStartElement(u"QUOTEDNAME"_s);
        w.writeAttribute(u"NAME"_s, name);
        w.writeEndElement();
    }
    w.writeEndElement();
}

QSet<QString> ReadQuotedNames(const TkrXmlElement &e)
{
    QSet<QString> names;
    for (TkrXmlElement c = e.firstChildElement(u"QUOTEDNAME"_s); !c.isNull();
         c = c.nextSiblingElement(u"QUOTEDNAME"_s))
        if (const QString name = XmlReadStr(c, u"NAME"_s); !name.isEmpty())
            names.insert(name);
    return names;
}

void ReadDBOption(const TkrXmlElement &e, TkrDBOption &o)
{
    KeepRange(e, u"DBTYPE"_s, o.DBType, 0, kDatabaseTypeCount - 1);
    KeepBool(e, u"DBMULTI"_s, o.DBMulti);
    KeepStr(e, u"USER"_s, o.UserName);
    KeepStr(e, u"DBSERVER"_s, o.ServerName);
    KeepStr(e, u"NAME"_s, o.Database);
    KeepInt(e, u"PORT"_s, o.Port);
    KeepInt(e, u"VERSION"_s, o.DBVersion);
    KeepRange(e, u"E-NAME"_s, o.EntityNameType, ntPhysicalName, ntNone);
    KeepRange(e, u"E-DEF"_s, o.EntityDefType, dtComment, dtNone);
    KeepRange(e, u"T-COMMENT"_s, o.TabCommentType, ctDefinition, ctNone);
    KeepStr(e, u"T-STR"_s, o.TabCommentStr);
    KeepRange(e, u"A-NAME"_s, o.AttrNameType, ntPhysicalName, ntNone);
    KeepRange(e, u"A-DEF"_s, o.AttrDefType, dtComment, dtNone);
    KeepRange(e, u"C-COMMENT"_s, o.ColCommentType, ctDefinition, ctNone);
    KeepStr(e, u"C-STR"_s, o.ColCommentStr);
    KeepBool(e, u"INF-DOMAIN"_s, o.InferDomain);
    KeepBool(e, u"INF-PK"_s, o.InferPK);
    KeepBool(e, u"INF-INDEX"_s, o.InferFKIndex);
    KeepBool(e, u"INF-NAME"_s, o.InferFKName);
    KeepBool(e, u"SHOW-PK"_s, o.ShowPK);
    KeepBool(e, u"SHOW-AK"_s, o.ShowAK);
    KeepBool(e, u"SHOW-FK"_s, o.ShowFK);
    KeepBool(e, u"SHOW-EXTENT"_s, o.ShowExtent);
    KeepBool(e, u"SHOW-PCT"_s, o.ShowExtentPct);
    KeepBool(e, u"SHOW-TRN"_s, o.ShowExtentTrn);
    KeepBool(e, u"SHOW-TBS"_s, o.ShowExtentTBS);
    KeepBool(e, u"SHOW-STORAGE"_s, o.ShowExtentStorage);
    KeepBool(e, u"SHOW-CACHELOG"_s, o.ShowExtentCacheLog);
    KeepBool(e, u"D-QUOTE"_s, o.DQuote);
    KeepBool(e, u"DROP-SQL"_s, o.DropSQL);
    KeepBool(e, u"SHOW-SCHEMA"_s, o.ShowSchema);
    KeepBool(e, u"PRE-POSTSQL"_s, o.PrePostSQL);
}

void WriteDBSize(TkrXmlWriter &w, const TkrDBSize &s)
{
    w.writeStartElement(u"DBSIZE"_s);
    XmlWriteInt(w, u"ANINCVALUE"_s, s.AnincValue);
    w.writeAttribute(u"VALLENGTH"_s, s.ValLength);
    XmlWriteInt(w, u"DBSBLOCKSIZE"_s, s.BlockSize);
    XmlWriteInt(w, u"DBSTABLESPACE"_s, s.TableSpace);
    w.writeAttribute(u"DBSPCT"_s, s.DBSPct);
    w.writeAttribute(u"DBSINITRANS"_s, s.DBSInitrans);
    w.writeAttribute(u"DBSINDPCT"_s, s.DBSIndPct);
    w.writeAttribute(u"DBSINDINITRANS"_s, s.DBSIndInitrans);
    w.writeAttribute(u"DBSMEMO"_s, s.DBSMemo);
    w.writeEndElement();
}

void ReadDBSize(const TkrXmlElement &e, TkrDBSize &s)
{
    // Both are choices of the estimator (rows or percent; one of five block sizes).
    KeepRange(e, u"ANINCVALUE"_s, s.AnincValue, 0, 1);
    KeepStr(e, u"VALLENGTH"_s, s.ValLength);
    KeepRange(e, u"DBSBLOCKSIZE"_s, s.BlockSize, 0, 4);
    KeepInt(e, u"DBSTABLESPACE"_s, s.TableSpace);
    KeepStr(e, u"DBSPCT"_s, s.DBSPct);
    KeepStr(e, u"DBSINITRANS"_s, s.DBSInitrans);
    KeepStr(e, u"DBSINDPCT"_s, s.DBSIndPct);
    KeepStr(e, u"DBSINDINITRANS"_s, s.DBSIndInitrans);
    KeepStr(e, u"DBSMEMO"_s, s.DBSMemo);
}

void WriteDataMig(TkrXmlWriter &w, const TkrDataMig &m)
{
    w.writeStartElement(u"DataMIG"_s);
    XmlWriteBoolText(w, u"DELDATA"_s, m.DelData);
    XmlWriteBoolText(w, u"DELFK"_s, m.DelFK);
    w.writeEndElement();
}

void ReadDataMig(const TkrXmlElement &e, TkrDataMig &m)
{
    KeepBool(e, u"DELDATA"_s, m.DelData);
    KeepBool(e, u"DELFK"_s, m.DelFK);
}

// --- Whole objects ---

// Every object owned below o, depth first.
template <class F> void ForEachOwned(const TkrModelObject *o, F f)
{
    for (TkrModelObject *p : o->NotifyList().Items()) {
        if (p->Owner() != o)
            continue;
        f(p);
        ForEachOwned(p, f);
    }
}

} // namespace

namespace {
[[noreturn]] void RaiseFormatError();
} // namespace

// --- Messages and versions ---

QString ModelFileVersionErrorText()
{
    return u"このバージョンの ZEV ファイルには対応していません。"_s;
}

QString ModelFileFormatErrorText()
{
    return u"指定されたファイルの形式を認識できません。"_s;
}

QString ModelFileMissingErrorText()
{
    return u"指定されたファイルが存在しないか、既に使用中です。"_s;
}

// Names the object and field of the first text a save could not write, in
// the words the editors use where there are some.
static QString UnsavableTextText(const TkrXmlWriter::BadText &b)
{
    static const QHash<QString, QString> objects = {
        {u"ERD"_s, u"モデル"_s},
        {u"ENTITY"_s, u"エンティティ"_s},
        {u"ATTR"_s, u"属性"_s},
        {u"INDEX"_s, u"インデックス"_s},
        {u"RELATION"_s, u"リレーションシップ"_s},
        {u"SUBTYPE"_s, u"サブタイプ"_s},
        {u"VIEW"_s, u"ビュー"_s},
        {u"DOMAIN"_s, u"ドメイン"_s},
        {u"GROUP"_s, u"ドメイングループ"_s},
        {u"DEF"_s, u"デフォルト"_s},
        {u"RULE"_s, u"ルール"_s},
        {u"CODEDEFINE"_s, u"コード定義"_s},
        {u"DBMAPPING"_s, u"DB マッピング"_s},
        {u"SOURCE"_s, u"ソース"_s},
        {u"TRIGGER"_s, u"トリガー"_s},
        {u"TBS"_s, u"表領域"_s},
        {u"DB2BUFFERPOOL"_s, u"バッファプール"_s},
        {u"STORAGE"_s, u"ストレージ"_s},
        {u"PARTITION"_s, u"パーティション"_s},
        {u"SUB-PARTITION"_s, u"サブパーティション"_s},
        {u"DBOPTION"_s, u"データベースオプション"_s},
        {u"DEF-PRINTOPT"_s, u"印刷設定"_s},
    };
    static const QHash<QString, QString> fields = {
        {u"L-NAME"_s, u"論理名"_s},    {u"P-NAME"_s, u"物理名"_s},   {u"NAME"_s, u"名前"_s},
        {u"COMMENT"_s, u"コメント"_s}, {u"SCHEMA"_s, u"スキーマ"_s}, {u"DATATYPE"_s, u"データ型"_s},
    };
    QString object = objects.value(b.Element, b.Element);
    if (!b.ObjectName.isEmpty())
        object += u"「"_s + b.ObjectName + u"」"_s;
    if (!b.ObjectID.isEmpty() && b.Element != u"ERD")
        object += u" (ID: "_s + b.ObjectID + u')';
    QString field = b.Attribute.isEmpty() ? u"テキスト"_s : b.Attribute;
    if (fields.contains(b.Attribute))
        field = fields.value(b.Attribute) + u" ("_s + b.Attribute + u')';
    return u"保存できない文字が含まれています: %1 の %2"_s.arg(object, field);
}

static QString DuplicateIDText(qint64 id)
{
    return u"モデルファイルに同じ ID (%1) のオブジェクトが複数あります。"_s.arg(id);
}

bool IsModelFileVersion(int version)
{
    return version == kModelFileVersion || version == 18 || (version >= 1 && version <= 9);
}

double ParseDocVersion(const QString &text, bool present)
{
    if (!present)
        return 99.9;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 99.9;
}

// --- The model root's part ---

bool TkrModelInstance::ReadsElement(QStringView name)
{
    static const QSet<QString> names = {
        u"NAMETABLE"_s, u"DATAMAP"_s, u"DEFAULTDATEMAP"_s, u"TYPETABLE"_s,    u"DATETABLE"_s,
        u"DEF"_s,       u"RULE"_s,    u"CODEDEFINE"_s,     u"DBMAPPING"_s,    u"GROUP"_s,
        u"DOMAIN"_s,    u"ENTITY"_s,  u"VIEW"_s,           u"SOURCE"_s,       u"RELATION"_s,
        u"SUBTYPE"_s,   u"TBS"_s,     u"DB2BUFFERPOOL"_s,  u"DEF-PRINTOPT"_s, u"DBOPTION"_s,
        u"DBSIZE"_s,    u"DataMIG"_s};
    return names.contains(name.toString());
}

void TkrModelInstance::SaveToXML(TkrXmlWriter &w) const
{
    XmlWriteInt(w, u"ID"_s, ID());
    XmlWriteInt(w, u"MAXID"_s, FMaxID);
    w.writeAttribute(u"L-NAME"_s, FTitle);
    w.writeAttribute(u"AUTHOR"_s, FAuthor);
    w.writeAttribute(u"VERSION"_s, FVersion);
    w.writeAttribute(u"COMMENT"_s, FDefinition);

    WritePrintOption(w, PrintOption);
    WriteDBOption(w, DBOption, FQuotedNames);
    WriteDBSize(w, DBSize);
    WriteDataMig(w, DataMig);

    FNameTable->SaveToXML(w);
    FDataMap->SaveToXML(w);
    FDefaultDateMap->SaveToXML(w);
    FTypeTable->SaveToXML(w);
    FDateTable->SaveToXML(w);

    const TkrObjectListBase *lists[] = {
        &FDefaults, &FRules, &FCodeDefines, &FDBMappings, &FSources,     &FDomainGroups,  &FDomains,
        &FEntities, &FViews, &FRelations,   &FSubTypes,   &FTableSpaces, &FDB2BufferPools};
    for (const TkrObjectListBase *list : lists)
        for (const TkrModelObject *o : list->RawItems())
            o->SaveToXML(w);
}

void TkrModelInstance::BeginLoadFromXML(const TkrXmlElement &Root)
{
    BeginUpdate();
    SetIDDirect(XmlReadInt64(Root, u"ID"_s));
    FMaxID = XmlReadInt64(Root, u"MAXID"_s);
    FTitle = XmlReadStr(Root, u"L-NAME"_s);
    FAuthor = XmlReadStr(Root, u"AUTHOR"_s);
    FVersion = XmlReadStr(Root, u"VERSION"_s);
    FDefinition = XmlReadStr(Root, u"COMMENT"_s);
    // A file saved in an older format with the current content says so.
    FLoadVersionText = XmlReadStr(Root, Root.hasAttribute(kContentAttr) ? kContentAttr : u"ERD-VERSION"_s);
    FDateTable->Clear();
    FReadingFile = true;
    FLoadWarnings.clear();
}

void TkrModelInstance::AddLoadWarning(const QString &text)
{
    if (FReadingFile)
        FLoadWarnings.append(text);
}

QStringList TkrModelInstance::TakeLoadWarnings()
{
    return std::exchange(FLoadWarnings, QStringList());
}

bool TkrModelInstance::LoadChildFromXML(const TkrXmlElement &c, QStringList *Skipped)
{
    const QString tag = c.tagName();
    if (tag == u"ENTITY")
        TkrEntityInstance::LoadFromXML(this, c, 1);
    else if (tag == u"RELATION")
        TkrRelationInstance::LoadFromXML(this, c, 1, Skipped);
    else if (tag == u"VIEW")
        TkrViewInstance::LoadFromXML(this, c, 1);
    else if (tag == u"SUBTYPE")
        TkrSubTypeInstance::LoadFromXML(this, c, 1);
    else if (tag == u"DOMAIN")
        TkrDomain::LoadFromXML(this, c);
    else if (tag == u"GROUP")
        TkrDomainGroup::LoadFromXML(this, c);
    else if (tag == u"DEF")
        TkrDefault::LoadFromXML(this, c);
    else if (tag == u"RULE")
        TkrRule::LoadFromXML(this, c);
    else if (tag == u"CODEDEFINE")
        TkrCodeDefine::LoadFromXML(this, c);
    else if (tag == u"DBMAPPING")
        TkrDBMapping::LoadFromXML(this, c);
    else if (tag == u"SOURCE")
        TkrSource::LoadFromXML(this, c);
    else if (tag == u"TBS")
        TkrTableSpace::LoadFromXML(this, c);
    else if (tag == u"DB2BUFFERPOOL")
        TkrDB2BufferPool::LoadFromXML(this, c);
    else if (tag == u"TYPETABLE")
        FTypeTable->LoadFromXML(c);
    else if (tag == u"DATETABLE")
        FDateTable->LoadFromXML(c);
    else if (tag == u"NAMETABLE")
        FNameTable->LoadFromXML(c);
    else if (tag == u"DATAMAP")
        FDataMap->LoadFromXML(c);
    else if (tag == u"DEFAULTDATEMAP")
        FDefaultDateMap->LoadFromXML(c);
    else if (tag == u"DEF-PRINTOPT")
        ReadPrintOptionAttrs(c, PrintOption);
    else if (tag == u"DBOPTION") {
        ReadDBOption(c, DBOption);
        FQuotedNames = ReadQuotedNames(c);
    } else if (tag == u"DBSIZE")
        ReadDBSize(c, DBSize);
    else if (tag == u"DataMIG")
        ReadDataMig(c, DataMig);
    else
        return false;
    return true;
}

void TkrModelInstance::EndLoadFromXML()
{
    // Older formats had no usable maps: they end with the built-in rows.
    bool ok = false;
    qint64 version = FLoadVersionText.toLongLong(&ok);
    if (!ok)
        version = 0;
    if (version <= 8)
        FDataMap->Init();
    if (version < 9)
        FDefaultDateMap->Init();
    if (FTypeTable->Count() == 0)
        FTypeTable->Init();
    if (FDateTable->Count() == 0)
        FDateTable->Init();

    // Two objects with one ID would make every lookup by ID pick one of them
    // at random: such a file is refused. The counter must end above every ID
    // read, or new objects would take IDs that are in use.
    QSet<qint64> seen;
    qint64 highest = std::max<qint64>(FMaxID, 0);
    qint64 placeholders = 0;
    ForEachOwned(this, [&](const TkrModelObject *o) {
        const qint64 id = o->ID();
        if (id <= 0) {
            ++placeholders; // numbered below
            return;
        }
        if (seen.contains(id))
            throw EkrError(DuplicateIDText(id));
        seen.insert(id);
        highest = std::max(highest, id);
    });
    // A counter at the top of its range leaves no ID for the next object: the
    // file is damaged, and counting on would wrap into IDs in use.
    if (highest >= std::numeric_limits<qint64>::max() - placeholders)
        RaiseFormatError();
    FMaxID = highest;

    SetPointer(true);
    for (TkrEntityInstance *e : FEntities)
        e->RefreshDependent();
    FTypeTable->AddCompletionRows();
    // A primary key without its "INDEX" element keeps the reader's
    // placeholder ID -1; every such object gets a real one.
    ResetID(true);
    FReadingFile = false;
    EndUpdate();
}

void TkrModelInstance::LoadFromXML(const TkrXmlElement &Node, QStringList *Skipped)
{
    BeginLoadFromXML(Node);
    try {
        XmlForEachChild(Node, [&](const TkrXmlElement &c) { LoadChildFromXML(c, Skipped); });
        EndLoadFromXML();
        if (Skipped)
            *Skipped += TakeLoadWarnings();
    } catch (...) {
        EndUpdate();
        throw;
    }
}

// --- The document ---

namespace {

[[noreturn]] void RaiseFormatError()
{
    throw EkrError(ModelFileFormatErrorText());
}

// Reads to the end; true when the whole document was well-formed.
bool RestIsWellFormed(QXmlStreamReader &r)
{
    while (!r.atEnd())
        r.readNext();
    return !r.hasError();
}

void CopyAttributes(const QXmlStreamReader &r, TkrXmlTreeBuilder &b)
{
    for (const QXmlStreamAttribute &a : r.attributes())
        b.AddAttribute(a.qualifiedName().toString(), a.value().toString());
}

// The element the reader stands on, with its attributes and child elements.
// Text is dropped: no element of the file has any.
TkrXmlElement ReadElement(QXmlStreamReader &r)
{
    TkrXmlTreeBuilder b;
    b.StartElement(r.qualifiedName().toString());
    CopyAttributes(r, b);
    while (b.Depth() > 0) { // no recursion: nesting depth comes from the file
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (b.Depth() >= kXmlMaxDepth)
                RaiseFormatError();
            b.StartElement(r.qualifiedName().toString());
            CopyAttributes(r, b);
            break;
        case QXmlStreamReader::EndElement:
            b.EndElement();
            break;
        case QXmlStreamReader::Invalid:
            RaiseFormatError();
        default:
            break;
        }
    }
    return b.Take();
}

// Text as a reader gave it. A CR stands as a reference: written bare, the
// next reader would take it as a line break.
void WriteTextAsRead(TkrXmlWriter &w, const QXmlStreamReader &r)
{
    const QStringView text = r.text();
    if (!text.contains(u'\r')) {
        w.writeCurrentToken(r);
        return;
    }
    bool first = true;
    for (const QStringView piece : text.split(u'\r')) {
        if (!first)
            w.writeEntityReference(u"#13"_s);
        first = false;
        if (!piece.isEmpty())
            w.writeCharacters(piece.toString());
    }
}

// The element the reader stands on as XML text, as it was read: its line
// breaks and indentation stay, so that a save writes it back as it stands
// (indenting it again per level would grow it with the square of its depth).
// sizeHint: the element's bytes when known, which its text takes about as
// many characters of.
QString CaptureElement(QXmlStreamReader &r, std::size_t sizeHint = 0)
{
    QString out;
    out.reserve(qsizetype(sizeHint));
    TkrXmlWriter w(&out);
    int depth = 0;
    for (;;) {
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kXmlMaxDepth)
                RaiseFormatError();
            w.writeCurrentToken(r);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            w.writeCurrentToken(r);
            break;
        case QXmlStreamReader::Characters:
            WriteTextAsRead(w, r);
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            w.writeCurrentToken(r);
            break;
        case QXmlStreamReader::Invalid:
            RaiseFormatError();
        default:
            break;
        }
        if (depth == 0) {
            if (sizeHint)
                out.squeeze(); // the hint counts bytes, which may be more than characters
            return out;
        }
        r.readNext();
    }
}

// The document version in force returns to its old value unless the load succeeds.
struct DocVersionGuard
{
    double saved = gDocVersion;
    bool keep = false;
    ~DocVersionGuard()
    {
        if (!keep)
            gDocVersion = saved;
    }
};

// The version the root's start tag gives, and the content's own version;
// false when this program cannot read the document.
bool ReadRootVersion(const TkrXmlElement &root, double &version, double &content)
{
    version = ParseDocVersion(root.attribute(u"ERD-VERSION"_s), root.hasAttribute(u"ERD-VERSION"_s));
    if (root.tagName() != u"ERD" || version > kModelFileVersion)
        return false;
    // The content's own version, when an older format was chosen for it.
    content = version;
    if (root.hasAttribute(kContentAttr)) {
        const double c = ParseDocVersion(root.attribute(kContentAttr));
        if (c >= version && c <= kModelFileVersion)
            content = c;
    }
    return true;
}

// An empty model for the document; the version in force is already set.
void StartDocument(TkrModelDocumentData &doc, const TkrXmlElement &root, double version)
{
    doc.Version = version;
    doc.ActiveView = root.attribute(u"ACTIVE-VIEW"_s);
    doc.Model = std::make_unique<TkrModelInstance>();
    TkrModelInstance &m = *doc.Model;
    // The document brings its own tables.
    m.TypeTable().Clear();
    m.DataMap().Clear();
    m.DefaultDateMap().Clear();
    m.BeginLoadFromXML(root);
}

TkrModelDocumentData LoadFromReader(QXmlStreamReader &r)
{
    r.setNamespaceProcessing(false);
    while (!r.atEnd() && r.readNext() != QXmlStreamReader::StartElement) {
    }
    if (r.hasError() || r.tokenType() != QXmlStreamReader::StartElement)
        RaiseFormatError();

    TkrXmlTreeBuilder rootBuilder;
    rootBuilder.StartElement(r.qualifiedName().toString());
    CopyAttributes(r, rootBuilder);
    rootBuilder.EndElement();
    const TkrXmlElement root = rootBuilder.Take();
    double version = 0;
    double content = 0;
    if (!ReadRootVersion(root, version, content)) {
        // A document that is not even well-formed gets that message first.
        if (!RestIsWellFormed(r))
            RaiseFormatError();
        throw EkrError(ModelFileVersionErrorText());
    }

    DocVersionGuard versionGuard;
    gDocVersion = content;

    TkrModelDocumentData doc;
    try {
        TkrXmlNumberNotes numberNotes;
        StartDocument(doc, root, version);
        TkrModelInstance &m = *doc.Model;
        for (bool inRoot = true; inRoot;) {
            switch (r.readNext()) {
            case QXmlStreamReader::StartElement:
                if (TkrModelInstance::ReadsElement(r.qualifiedName())) {
                    m.LoadChildFromXML(ReadElement(r), &doc.Warnings);
                } else {
                    doc.OtherElements.append(CaptureElement(r));
                }
                break;
            case QXmlStreamReader::EndElement:
                inRoot = false;
                break;
            case QXmlStreamReader::Invalid:
                RaiseFormatError();
            default:
                break;
            }
        }
        if (!RestIsWellFormed(r))
            RaiseFormatError();
        m.EndLoadFromXML();
        doc.Warnings += m.TakeLoadWarnings();
        doc.Warnings += numberNotes.Take();
        doc.Warnings += IdentifyingCycleTexts(m);
    } catch (const EkrError &) {
        // A loader may stop on content that a truncation cut short: the file
        // is then reported as unreadable, as the whole-file parse would.
        if (!RestIsWellFormed(r))
            RaiseFormatError();
        throw;
    }
    versionGuard.keep = true;
    return doc;
}

// The same load on the quick reader; throws TkrXmlScanner::Unsupported for
// anything it leaves to the full reader, before any error of its own.
TkrModelDocumentData LoadFromScanner(std::string_view bytes)
{
    TkrXmlScanner s(bytes);
    const TkrXmlElement root = s.ReadRoot();
    double version = 0;
    double content = 0;
    if (!ReadRootVersion(root, version, content)) {
        s.ReadEnd();
        throw EkrError(ModelFileVersionErrorText());
    }

    DocVersionGuard versionGuard;
    gDocVersion = content;

    TkrModelDocumentData doc;
    try {
        TkrXmlNumberNotes numberNotes;
        StartDocument(doc, root, version);
        TkrModelInstance &m = *doc.Model;
        TkrXmlElement child;
        std::string_view raw;
        for (;;) {
            // Elements the model does not read (the pages, large at thousands
            // of figures) are kept as their text: no tree is built for them.
            const QString name = s.PeekChild();
            if (!name.isEmpty() && !TkrModelInstance::ReadsElement(name)) {
                s.SkipChild(raw);
                QXmlStreamReader r(QByteArray::fromRawData(raw.data(), qsizetype(raw.size())));
                r.setNamespaceProcessing(false);
                while (!r.atEnd() && r.readNext() != QXmlStreamReader::StartElement) {
                }
                doc.OtherElements.append(CaptureElement(r, raw.size()));
                continue;
            }
            if (!s.NextChild(child, raw))
                break;
            m.LoadChildFromXML(child, &doc.Warnings);
            child = TkrXmlElement();
        }
        s.ReadEnd();
        m.EndLoadFromXML();
        doc.Warnings += m.TakeLoadWarnings();
        doc.Warnings += numberNotes.Take();
        doc.Warnings += IdentifyingCycleTexts(m);
    } catch (const EkrError &) {
        // Only a well-formed rest keeps the loader's message.
        s.ReadEnd();
        throw;
    }
    versionGuard.keep = true;
    return doc;
}

TkrModelDocumentData LoadFromBytes(const QByteArray &bytes)
{
    try {
        return LoadFromScanner(std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const TkrXmlScanner::Unsupported &) {
    }
    QXmlStreamReader r(bytes);
    return LoadFromReader(r);
}

} // namespace

TkrModelDocumentData LoadModelDocumentBytes(const QByteArray &bytes)
{
    return LoadFromBytes(bytes);
}

TkrModelDocumentData LoadModelDocumentBytesFullReader(const QByteArray &bytes)
{
    QXmlStreamReader r(bytes);
    return LoadFromReader(r);
}

namespace {

// The whole file in a buffer of its size (capacity a read ahead would grow
// to is heap touched for nothing); false on a read error.
bool ReadWhole(QFile &f, QByteArray &bytes)
{
    bytes = QByteArray(qsizetype(f.size()), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const qint64 n = f.read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            return false;
        if (n == 0)
            break; // cut short meanwhile
        got += qsizetype(n);
    }
    bytes.truncate(got);
    const QByteArray more = f.readAll(); // grown meanwhile
    if (!more.isEmpty())
        bytes.append(more);
    return true;
}

} // namespace

TkrModelDocumentData LoadModelDocument(const QString &path)
{
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        throw EkrError(ModelFileMissingErrorText());
    // Read whole, not mapped: a file cut short by another program while it is
    // read must give an error, not a fault.
    QByteArray bytes;
    if (!ReadWhole(f, bytes))
        throw EkrError(ModelFileMissingErrorText());
    return LoadFromBytes(bytes);
}

void WriteModelDocument(TkrXmlWriter &w, const TkrModelInstance &model, const QString &activeView, int version,
                        const std::function<void(TkrXmlWriter &)> &writeOthers)
{
    if (!IsModelFileVersion(version))
        RaiseInternalError();
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(u"ERD"_s);
    XmlWriteInt(w, u"ERD-VERSION"_s, version);
    w.writeAttribute(u"ACTIVE-VIEW"_s, activeView);
    if (version != kModelFileVersion)
        XmlWriteInt(w, kContentAttr, kModelFileVersion);
    model.SaveToXML(w);
    if (writeOthers)
        writeOthers(w);
    w.writeEndElement();
    w.writeEndDocument();
}

namespace {

void WriteDocument(TkrXmlWriter &w, const TkrModelDocumentData &doc, int version)
{
    if (!doc.Model)
        RaiseInternalError();
    WriteModelDocument(w, *doc.Model, doc.ActiveView, version, [&doc](TkrXmlWriter &out) {
        for (const QString &xml : doc.OtherElements)
            out.writeRawElement(xml);
    });
}

} // namespace

QByteArray ModelXmlBytes(const std::function<void(TkrXmlWriter &)> &write)
{
    QByteArray out;
    TkrXmlWriter w(&out);
    write(w);
    if (w.hasEncodingError())
        throw EkrError(UnsavableTextText(w.badText()));
    return out;
}

QByteArray ModelDocumentBytes(const TkrModelDocumentData &doc, int version)
{
    return ModelXmlBytes([&](TkrXmlWriter &w) { WriteDocument(w, doc, version); });
}

void SaveModelXml(const QString &path, const std::function<void(TkrXmlWriter &)> &write)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EkrError(krSaveFailedText(path, f));
    bool encodingError = false;
    TkrXmlWriter::BadText badText;
    bool writeError = false;
    int writeErrno = 0;
    {
        // Streamed: the document is never whole in memory.
        TkrXmlWriter w(&f);
        errno = 0;
        write(w);
        w.flush();
        // A write cut short (a full disk) leaves the file's own error unset;
        // the writer writes nothing more after it, so the reason stays here.
        writeErrno = errno;
        encodingError = w.hasEncodingError();
        badText = w.badText();
        writeError = w.hasError();
    }
    // A text the file cannot hold would be lost or cut the file short: the
    // old file stays.
    if (encodingError) {
        f.cancelWriting();
        throw EkrError(UnsavableTextText(badText));
    }
    if (writeError || f.error() != QFileDevice::NoError) {
        const QString text = f.error() == QFileDevice::NoError && writeErrno != 0
                                 ? krSaveFailedText(path, qt_error_string(writeErrno))
                                 : krSaveFailedText(path, f);
        f.cancelWriting();
        throw EkrError(text);
    }
    if (!f.commit())
        throw EkrError(krSaveFailedText(path, f));
}

void SaveModelDocument(const TkrModelDocumentData &doc, const QString &path, int version)
{
    SaveModelXml(path, [&](TkrXmlWriter &w) { WriteDocument(w, doc, version); });
}
