/*
 * Builds the script lines that save a table's rows before a rebuild and bring them back
 * afterwards. AppendBackupScript creates and fills the backup table, and CreateInsertScript copies
 * the rows back from it, so both must be given the same backup name. Both append to the caller's
 * list and run nothing.
 */
#include "db/rebuildscript.h"

#include <QRegularExpression>
#include <QSet>

#include "common/sqltext.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "platform/textcodec.h"

using namespace Qt::StringLiterals;

QString RebuildBackupName(const QString &AName, const QDateTime &now)
{
    // The backup name must stay within the 30 bytes a HiRDB or Symfoware
    // name may take: 16 for the table's part, 1 for "_" and 13 for the stamp.
    const bool doubleByte = krEncodeAnsi(AName).size() > AName.size();
    const qsizetype keep = doubleByte ? 5 : 16;
    QString part = AName.left(keep);
    if (part.size() == keep && part.size() < AName.size() && part.back().isHighSurrogate())
        part.chop(1);
    // CUSTOMER_ORDER_DETAIL on 7 March at 14:05:09.123 gives CUSTOMER_ORDER_D_0307140509123,
    // exactly 30 characters. IsRebuildBackupName relies on this form, so the two change together.
    return part + u'_' + now.toString(u"MMddhhmmsszzz"_s);
}

bool IsRebuildBackupName(const QString &name)
{
    static const QRegularExpression form(u"^.{1,16}_(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)\\d{3}$"_s);
    const QRegularExpressionMatch m = form.match(name);
    if (!m.hasMatch())
        return false;
    const int month = m.captured(1).toInt(), day = m.captured(2).toInt();
    // Each field is checked by itself, not against the calendar: a stamp of 0231235959000 passes,
    // while 1301000000000 fails on month 13.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && m.captured(3).toInt() < 24 &&
           m.captured(4).toInt() < 60 && m.captured(5).toInt() < 60;
}

QString BackupWithoutColumnsText(const QString &AOwner, const QString &AName)
{
    return u"バックアップ表を作成できません。列が見つかりません。( %1 )"_s.arg(
        AOwner.isEmpty() ? AName : AOwner + u'.' + AName);
}

QString BackupUnknownTypeText(const QString &AOwner, const QString &AName, const QString &AColumn)
{
    return u"バックアップ表を作成できません。列のデータ型が不明です。( %1.%2 )"_s.arg(
        AOwner.isEmpty() ? AName : AOwner + u'.' + AName, AColumn);
}

void AppendBackupScript(const TkrModelInstance &AModel, QStringList &ASQL, const QString &AOwner,
                        const QString &AName, const QString &BKName, const QList<TkrBackupColumn> &columns,
                        const QString &onLine)
{
    // A backup without columns fails when run; a script that goes on after
    // it would drop the table with its rows.
    if (columns.isEmpty())
        throw EkrError(BackupWithoutColumnsText(AOwner, AName));
    // A column whose type the dictionary names in no known way would make
    // the backup fail as well.
    for (const TkrBackupColumn &c : columns)
        if (c.type.trimmed().isEmpty())
            throw EkrError(BackupUnknownTypeText(AOwner, AName, c.name));
    // Both checks come before the first append, so a throw leaves ASQL as it was.
    const QString owner = AModel.GetSchema(AOwner);
    ASQL << u"CREATE TABLE "_s + owner + AModel.DQuote(BKName) << u"("_s;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString name = AModel.DQuote(columns.at(i).name);
        // A name 10 wide gets 21 spaces and then the fixed one, which still parts name and type
        // when the name is 31 or wider.
        const int pad = 31 - GetDisplayWidth(name);
        QString line = u"    "_s + name + QString(qMax(pad, 0), u' ') + u' ' + columns.at(i).type;
        if (i + 1 < columns.size())
            line += u',';
        ASQL << line;
    }
    ASQL << u")"_s;
    if (!onLine.isEmpty())
        ASQL << onLine;
    ASQL << GetTerminator(AModel.DBOption.DBType);
    // SELECT * matches columns by position, so the columns given must be those of the table, in
    // its order. No terminator is added after this statement.
    ASQL << u"INSERT INTO "_s + owner + AModel.DQuote(BKName) + u" SELECT * FROM "_s + owner +
                AModel.DQuote(AName);
}

void CreateInsertScript(const TkrModelInstance &AModel, const TkrEntityInstance *ModelEntity,
                        const TkrEntityInstance *DBEntity, QStringList &ASQL, const QString &AOwner,
                        const QString &AName, const QString &BKName)
{
    // Names are compared in upper case, so a difference in case alone does not lose a column's
    // rows.
    QSet<QString> inDatabase;
    for (const TkrAttribute *a : DBEntity->Attributes())
        inDatabase.insert(a->ColumnName().toUpper());
    QStringList columns;
    for (const TkrAttribute *a : ModelEntity->Attributes())
        if (a->ColumnType() != stLogical && inDatabase.contains(a->ColumnName().toUpper()))
            columns << AModel.DQuote(a->ColumnName());
    // One list serves both INSERT and SELECT, which pairs the columns whatever their order in
    // either table. A model with ID, NAME, MEMO and a database with id, name, OLD give ID and
    // NAME: MEMO is not filled from the backup, and OLD is not carried over.
    const QString list = columns.join(u", "_s);
    const QString owner = AModel.GetSchema(AOwner);
    ASQL << u"INSERT INTO "_s + owner + AModel.DQuote(AName) << u"    ("_s + list + u")"_s
         << u"    SELECT "_s + list + u" FROM "_s + owner + AModel.DQuote(BKName);
}
