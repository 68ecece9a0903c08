#include "reverse/mysgrammar.h"

#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/view.h"

#include <QRegularExpression>

namespace {

// Text types whose length a key's prefix gives, as the catalogue reads them.
bool TakesPrefixLength(const QString &type)
{
    static const QStringList types = {u"BLOB"_qs, u"LONGBLOB"_qs, u"TINYBLOB"_qs,
                                      u"TEXT"_qs, u"LONGTEXT"_qs, u"TINYTEXT"_qs};
    return types.contains(type);
}

// Types that take a character set, and with it the table's default; the
// national types have their own.
bool TakesCollation(const QString &type)
{
    static const QStringList types = {u"CHAR"_qs,       u"VARCHAR"_qs,  u"TINYTEXT"_qs, u"TEXT"_qs,
                                      u"MEDIUMTEXT"_qs, u"LONGTEXT"_qs, u"ENUM"_qs,     u"SET"_qs};
    return types.contains(type);
}

} // namespace

TkrLexerSyntax TkrMysScriptGrammar::Syntax() const
{
    return ScriptSyntaxOf(dtMySQL);
}

void TkrMysScriptGrammar::ReadStatement()
{
    if (Accept("CREATE")) {
        if (Is("OR") && Is("REPLACE", 1))
            m_at += 2;
        // Words a view or a routine carries before its kind. The view keeps
        // the rights it runs with and how it is run; its definer is the
        // account of the database it was read from, not of the one it goes to.
        m_viewHead.clear();
        for (;;) {
            if (Accept("TEMPORARY")) {
            } else if (Is("ALGORITHM") || Is("SECURITY") || (Is("SQL") && Is("SECURITY", 1))) {
                const QString word = Accept("SQL") ? QStringLiteral("SQL SECURITY") : Text().toUpper();
                ++m_at;
                Accept("=");
                const QString value = ReadIdentifier().toUpper();
                if (value != u"UNDEFINED" && value != u"DEFINER")
                    m_viewHead += (word == u"ALGORITHM" ? word + u'=' : word + u' ') + value + u' ';
            } else if (Accept("DEFINER")) {
                Accept("=");
                ReadIdentifier();
                if (Accept("@"))
                    ReadIdentifier();
                if (Is("("))
                    SkipGroup(); // CURRENT_USER()
            } else {
                break;
            }
        }
        if (Accept("TABLE")) {
            ReadCreateTable();
        } else if (Accept("VIEW")) {
            ReadCreateView();
        } else if (Is("INDEX")) {
            ReadIndex(itNonUnique);
        } else if (Is("UNIQUE") && Is("INDEX", 1)) {
            ++m_at;
            ReadIndex(itUniqueK);
        } else if ((Is("FULLTEXT") || Is("SPATIAL")) && Is("INDEX", 1)) {
            const QString whole = Text().toUpper();
            ++m_at;
            ReadIndex(itNonUnique, whole);
        } else {
            SkipStatement(true); // databases, routines, triggers...: not read
        }
    } else if (Is("ALTER") && (Is("TABLE", 1) || (Is("IGNORE", 1) && Is("TABLE", 2)))) {
        m_at += Is("IGNORE", 1) ? 3 : 2;
        ReadAlterTable();
    } else if (Accept("DROP")) {
        ReadDrop();
    } else {
        // USE names the database of names written without one.
        if (Is("USE") && m_at + 1 < m_tokens->size() &&
            (Tok(1).kind == TkrTokenKind::Word || Tok(1).kind == TkrTokenKind::Name)) {
            ++m_at;
            m_target.currentSchema = ReadIdentifier();
            m_target.TablesChanged(); // the table found last may be another one now
        }
        SkipStatement(true);
    }
}

QString TkrMysScriptGrammar::DefaultText(const QString &text) const
{
    // A dump writes DEFAULT NULL for every nullable column; the catalogue
    // reads that as no default, and so does the model.
    return text.compare(u"NULL", Qt::CaseInsensitive) == 0 ? QString() : text;
}

void TkrMysScriptGrammar::CompleteForeignKey(TkrForeignKeyRow &row)
{
    // The server's default action is RESTRICT, and its dumps leave it out.
    if (!row.hasDelete) {
        row.hasDelete = true;
        row.remove = raRestrict;
    }
    if (!row.hasUpdate) {
        row.hasUpdate = true;
        row.update = raRestrict;
    }
}

QString TkrMysScriptGrammar::Literal()
{
    const TkrScriptToken &t = Tok();
    if (t.kind != TkrTokenKind::String)
        Fail(QStringLiteral("コメントの文字列がありません"));
    ++m_at;
    // '...' or "...": a doubled quote of its own kind stands for one.
    const QChar quote = m_text[t.pos];
    const QStringView body = m_text.mid(t.pos + 1, t.len - 2);
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == quote && i + 1 < body.size() && body[i + 1] == quote) {
            out += c;
            ++i;
        } else if (c == u'\\' && i + 1 < body.size()) {
            const QChar e = body[++i];
            out += e == u'n'   ? QChar(u'\n')
                   : e == u'r' ? QChar(u'\r')
                   : e == u't' ? QChar(u'\t')
                   : e == u'0' ? QChar(u'\0')
                               : e;
        } else {
            out += c;
        }
    }
    return out;
}

void TkrMysScriptGrammar::ReadDataType(TkrAttribute *a)
{
    QString type = ReadIdentifier().toUpper();
    if (type == u"DOUBLE" && Accept("PRECISION"))
        type = QStringLiteral("DOUBLE");
    else if ((type == u"CHARACTER" || type == u"CHAR") && Accept("VARYING"))
        type = QStringLiteral("VARCHAR");
    else if (type == u"CHARACTER")
        type = QStringLiteral("CHAR");
    if (Is("(")) {
        if (type == u"ENUM" || type == u"SET") {
            // The value list is the column's rule, quotes and all.
            const size_t from = m_at;
            SkipGroup();
            a->SetRuleValue(SourceText(from, m_at));
        } else {
            ReadLengthAndScale(a);
        }
    }
    // UNSIGNED belongs to the type, as the catalogue reads it; ZEROFILL implies it.
    bool isUnsigned = false;
    for (;;) {
        if (Accept("UNSIGNED") || Accept("ZEROFILL"))
            isUnsigned = true;
        else if (!Accept("SIGNED"))
            break;
    }
    a->SetDataType(SharedText(isUnsigned ? type + QStringLiteral(" UNSIGNED") : type));
}

bool TkrMysScriptGrammar::ReadColumnOption(TkrAttribute *a)
{
    if (Accept("AUTO_INCREMENT")) {
        a->SetDefaultValue(QStringLiteral("AUTO_INCREMENT"));
        return true;
    }
    if (Accept("COMMENT")) {
        CommentColumn(a, Literal());
        return true;
    }
    if (Is("ON") && Is("UPDATE", 1)) {
        // Kept after the default, where the catalogue puts it and the DDL writes it back.
        m_at += 2;
        const size_t from = m_at;
        ReadIdentifier();
        if (Is("("))
            SkipGroup();
        a->SetDefaultValue((a->DefaultValue().isEmpty() ? QStringLiteral("NULL") : a->DefaultValue()) +
                           QStringLiteral(" ON UPDATE ") + SourceText(from, m_at));
        return true;
    }
    if ((Is("GENERATED") && Is("ALWAYS", 1)) || (Is("AS") && Is("(", 1))) {
        // As the catalogue reads it: a plain column, and a line that says so.
        if (Accept("GENERATED"))
            ++m_at;
        Expect("AS");
        const size_t from = m_at;
        SkipGroup();
        const QString expr = SourceText(from + 1, m_at - 1).simplified();
        if (!Accept("VIRTUAL"))
            Accept("STORED");
        PassOver(QStringLiteral("%1.%2: 生成列 %3: 生成列はモデルに保持できないため、通常の列として読み込みました。")
                     .arg(a->Entity()->PhysicalName(), a->ColumnName(), expr));
        return true;
    }
    if (Accept("KEY"))
        return true; // of PRIMARY KEY or UNIQUE KEY
    if (Accept("BINARY")) {
        // The binary collation of the column's character set, as the catalogue reads it.
        m_binaryColumns.insert(a->ID());
        return true;
    }
    QString collate = a->Collate();
    if (ReadCollation(collate)) {
        a->SetCollate(collate);
        return true;
    }
    return false;
}

bool TkrMysScriptGrammar::ReadCollation(QString &collate)
{
    // As the catalogue keeps it: the collation, which names its character
    // set; a character set alone is kept as such and takes its default collation.
    if (Accept("COLLATE")) {
        Accept("=");
        collate = ReadIdentifier();
        return true;
    }
    if ((Is("CHARACTER") && Is("SET", 1)) || Is("CHARSET")) {
        m_at += Is("CHARSET") ? 1 : 2;
        Accept("=");
        const QString charset = ReadIdentifier();
        if (collate.isEmpty() || collate.startsWith(u"CHARACTER SET "_qs, Qt::CaseInsensitive))
            collate = QStringLiteral("CHARACTER SET ") + charset;
        return true;
    }
    return false;
}

TkrIndex *TkrMysScriptGrammar::NewIndex(TkrEntityInstance *E, int kind, const QString &name)
{
    auto *x = new TkrIndex(E, m_target.model.MaxID());
    Created(x);
    x->SetIndexType(TkrIndexType(kind));
    x->SetName(name);
    x->SetPhysicalName(name);
    x->IsDescending().clear();
    return x;
}

QList<TkrMysScriptGrammar::KeyPart> TkrMysScriptGrammar::ReadKeyParts(QString *expression)
{
    Expect("(");
    const size_t from = m_at;
    QList<KeyPart> parts;
    bool hasExpression = false;
    for (;;) {
        KeyPart p;
        if (Is("(")) { // a functional key part
            SkipGroup();
            hasExpression = true;
        } else {
            p.column = ReadIdentifier();
            if (Is("(")) {
                ++m_at;
                if (Tok().kind != TkrTokenKind::Number)
                    Fail(QStringLiteral("索引の列が読めません"));
                p.prefix = Text().toInt();
                ++m_at;
                Expect(")");
            }
        }
        if (Accept("DESC"))
            p.descending = true;
        else
            Accept("ASC");
        if (!p.column.isEmpty())
            parts << p;
        if (Accept(")"))
            break;
        Expect(",");
    }
    if (hasExpression) {
        if (expression == nullptr)
            Fail(QStringLiteral("索引の列が読めません"));
        *expression = SourceText(from, m_at - 1);
    }
    return parts;
}

void TkrMysScriptGrammar::SetKeyParts(TkrEntityInstance *E, TkrIndex *x, const QList<KeyPart> &parts)
{
    x->Columns().Clear();
    x->IsDescending().clear();
    for (const KeyPart &p : parts) {
        TkrAttribute *a = ColumnOf(E, p.column);
        if (a == nullptr)
            Fail(QStringLiteral("列 %1 がありません").arg(p.column));
        x->Columns().Add(a);
        x->IsDescending() << (p.descending ? QStringLiteral("1") : QStringLiteral("0"));
        if (p.prefix > 0 && TakesPrefixLength(a->DataType()) && a->DataLength() == 0)
            Later([a, n = p.prefix] { a->SetDataLength(n); });
    }
}

void TkrMysScriptGrammar::SkipIndexOptions()
{
    // USING BTREE, COMMENT '...', KEY_BLOCK_SIZE=n and the like.
    SkipToListEnd();
}

bool TkrMysScriptGrammar::ReadDialectElement(TkrEntityInstance *E)
{
    const size_t start = m_at;
    QString name;
    if (Accept("CONSTRAINT") && !Is("PRIMARY") && !Is("UNIQUE") && !Is("FOREIGN") && !Is("CHECK"))
        name = ReadIdentifier();
    if (Is("PRIMARY") && Is("KEY", 1)) {
        // The server names every primary key PRIMARY, whatever the script says.
        m_at += 2;
        if (Accept("USING"))
            ReadIdentifier();
        const QList<KeyPart> parts = ReadKeyParts();
        TkrIndex *pk = PrimaryKeyToChange(E);
        pk->SetName(QStringLiteral("PRIMARY"));
        pk->SetPhysicalName(QStringLiteral("PRIMARY"));
        ReplacePrimaryKey(E, [&](TkrIndex *x) { SetKeyParts(E, x, parts); });
        SkipIndexOptions();
        return true;
    }
    int kind = -1;
    QString whole;
    if (Accept("UNIQUE")) {
        kind = itUniqueC;
        if (!Accept("KEY"))
            Accept("INDEX");
    } else if (Accept("KEY") || Accept("INDEX")) {
        kind = itNonUnique;
    } else if (Is("FULLTEXT") || Is("SPATIAL")) {
        whole = Text().toUpper();
        ++m_at;
        kind = itNonUnique;
        if (!Accept("KEY"))
            Accept("INDEX");
    }
    if (kind >= 0) {
        if (!Is("(") && !Is("USING"))
            name = ReadIdentifier();
        if (Accept("USING"))
            ReadIdentifier();
        const QList<KeyPart> parts = ReadKeyParts();
        TkrIndex *x = NewIndex(E, kind, name);
        SetKeyParts(E, x, parts);
        KeepWholeColumnKind(x, whole, parts);
        SkipIndexOptions();
        return true;
    }
    if (Is("FOREIGN") && Is("KEY", 1)) {
        m_at += 2;
        // The name of the index the server makes for it, which also names the
        // key where CONSTRAINT does not.
        if (!Is("(")) {
            const QString index = ReadIdentifier();
            if (name.isEmpty())
                name = index;
        }
        const QStringList cols = ReadColumnList();
        ReadReferences(E, cols, name);
        SkipToListEnd();
        return true;
    }
    if (Is("CHECK")) {
        ReadTableConstraint(E, name);
        return true;
    }
    m_at = start;
    return false;
}

void TkrMysScriptGrammar::ReadTableOptions(TkrEntityInstance *E)
{
    // The table's default character set and collation, and options the model
    // has no place for, are named: the DDL makes the table without them.
    QString collate;
    QStringList others;
    while (!AtStatementEnd()) {
        if (ReadTableOption(E))
            continue;
        Accept("DEFAULT");
        if (ReadCollation(collate)) {
            Accept(",");
            continue;
        }
        if (AtStatementEnd())
            break;
        const size_t from = m_at;
        SkipOptionWord();
        if (Accept("="))
            SkipOptionWord();
        else if (Is("DIRECTORY", 0) && (Accept("DIRECTORY"), Accept("=")))
            SkipOptionWord();
        others << SourceText(from, m_at).simplified();
        Accept(",");
    }
    if (!collate.isEmpty()) {
        // As the server makes them, and as the catalogue reads them: the
        // character columns without their own take the table's default.
        for (TkrAttribute *a : E->Attributes())
            if (a->Collate().isEmpty() && TakesCollation(a->DataType()))
                a->SetCollate(collate);
        Later([this, id = E->ID(), collate] { m_tableCollation.insert(id, collate); });
        PassOver(QStringLiteral("%1: 照合順序 %2: テーブルの既定の文字セット・照合順序はモデルに保持できないため、"
                                "データベースの既定になります。")
                     .arg(E->PhysicalName(), collate.startsWith(u"CHARACTER SET "_qs)
                                                 ? QStringLiteral("(文字セット %1)").arg(collate.mid(14))
                                                 : collate));
    }
    for (const QString &o : std::as_const(others))
        PassOver(QStringLiteral("%1: テーブルオプション %2 はモデルに持てないため、読みませんでした。")
                     .arg(E->PhysicalName(), o));
    CollateBinaryColumns(E);
}

void TkrMysScriptGrammar::CollateBinaryColumns(TkrEntityInstance *E)
{
    if (m_binaryColumns.isEmpty())
        return;
    const QString tableCollate = m_tableCollation.value(E->ID());
    for (TkrAttribute *a : E->Attributes()) {
        if (!m_binaryColumns.remove(a->ID()))
            continue;
        QString from = a->Collate().isEmpty() ? tableCollate : a->Collate();
        // "CHARACTER SET x" names the set; a collation begins with its set's name.
        const QString charset = from.startsWith(u"CHARACTER SET "_qs, Qt::CaseInsensitive)
                                    ? from.mid(14).trimmed()
                                    : from.section(u'_', 0, 0);
        if (!charset.isEmpty() && TakesCollation(a->DataType()))
            a->SetCollate(charset.toLower() == u"binary" ? charset : charset + u"_bin"_qs);
        else
            PassOver(QStringLiteral("%1.%2: 属性 BINARY: 列の文字セットが分からないため、照合順序として読めませんでした。"
                                    "データベースの既定の照合順序になります。")
                         .arg(E->PhysicalName(), a->ColumnName()));
    }
}

bool TkrMysScriptGrammar::ReadTableOption(TkrEntityInstance *E)
{
    if (Accept("ENGINE") || Accept("TYPE")) {
        Accept("=");
        const QString engine = ReadIdentifier();
        Later([E, engine] { E->SetEngine(engine); });
        return true;
    }
    if (Accept("COMMENT")) {
        Accept("=");
        CommentTable(E, nullptr, Literal());
        return true;
    }
    if (Is("PARTITION") && Is("BY", 1)) {
        // As the catalogue reads it: the partitioned table as a plain one.
        PassOver(QStringLiteral("%1: パーティション分割はモデルに持てないため、通常のテーブルとして読みました。")
                     .arg(E->PhysicalName()));
        m_at = m_tokens->size();
        return true;
    }
    return false;
}

void TkrMysScriptGrammar::KeepWholeColumnKind(TkrIndex *x, const QString &kind, const QList<KeyPart> &parts)
{
    // As the catalogue keeps them: a full-text or spatial key is the index's own text.
    if (kind.isEmpty())
        return;
    QStringList columns;
    for (const KeyPart &p : parts)
        columns << u'`' + QString(p.column).replace(u'`', QStringLiteral("``")) + u'`';
    x->SetFuncIdx(true);
    x->SetFuncIdxDefinition(kind + u' ' + columns.join(QStringLiteral(", ")));
}

void TkrMysScriptGrammar::ReadIndex(int kind, const QString &whole)
{
    Log(krscript::kReadingIndex);
    Expect("INDEX");
    const QString name = ReadIdentifier();
    if (Accept("USING"))
        ReadIdentifier();
    Expect("ON");
    TkrEntityInstance *E = TableOrFail(ReadQualifiedName());
    QString expression;
    const QList<KeyPart> parts = ReadKeyParts(&expression);
    TkrIndex *x = NewIndex(E, kind, name);
    SetKeyParts(E, x, parts);
    KeepWholeColumnKind(x, whole, parts);
    if (!expression.isEmpty()) {
        x->SetFuncIdx(true);
        x->SetFuncIdxDefinition(expression);
    }
    while (!AtEnd()) {
        if (Is("("))
            SkipGroup();
        else
            ++m_at;
    }
}

bool TkrMysScriptGrammar::ReadAlterAction(const TkrScriptName &n)
{
    if (Is("DROP") && ReadDropColumns(n))
        return true;
    if (ReadRename(n))
        return true;
    if (Accept("ADD")) {
        Accept("COLUMN");
        TkrEntityInstance *E = TableOrFail(n);
        if (ReadDialectElement(E))
            return true;
        const qsizetype before = E->Attributes().Count();
        ReadTableElement(E);
        CollateBinaryColumns(E);
        // A new column without its own collation takes the table's default.
        const QString collate = m_tableCollation.value(E->ID());
        for (qsizetype i = before; !collate.isEmpty() && i < E->Attributes().Count(); ++i) {
            TkrAttribute *a = E->Attributes().GetItem(i);
            if (a->Collate().isEmpty() && TakesCollation(a->DataType()))
                a->SetCollate(collate);
        }
        return true;
    }
    if (Accept("MODIFY")) {
        ReadModify(n, false);
        return true;
    }
    if (Accept("CHANGE")) {
        ReadModify(n, true);
        return true;
    }
    if (Accept("COMMENT")) {
        Accept("=");
        CommentTable(TableOrFail(n), nullptr, Literal());
        return true;
    }
    return ReadTableOption(TableOrFail(n)); // ENGINE = ... as in CREATE TABLE
}

void TkrMysScriptGrammar::ReadModify(const TkrScriptName &n, bool change)
{
    // The column's definition is written anew: type, null rule, default,
    // comment, and with CHANGE its name.
    Accept("COLUMN");
    TkrEntityInstance *E = TableOrFail(n);
    const QString column = ReadIdentifier();
    TkrAttribute *a = ColumnOf(E, column);
    if (a == nullptr)
        Fail(QStringLiteral("列 %1 がありません").arg(column));
    if (change) {
        const QString to = ReadIdentifier();
        Later([a, to] { RenameColumn(a, to); });
    }
    ReadNewType(E, a);
    // What the new definition does not say, the column no longer has.
    Later([a] {
        if (!a->IsPrimaryKey())
            a->SetNotNull(false);
        a->SetDefaultValue(QString());
        a->SetCollate(QString());
    });
    bool collated = false;
    bool binary = false;
    while (!AtEnd() && !Is(",")) {
        if (Is("NOT") && Is("NULL", 1)) {
            m_at += 2;
            Later([a] { a->SetNotNull(true); });
        } else if (Accept("NULL")) {
            Later([a] { a->SetNotNull(false); });
        } else if (Accept("DEFAULT")) {
            static const QStringList stops = {u"NOT"_qs, u"NULL"_qs,  u"COMMENT"_qs, u"AUTO_INCREMENT"_qs,
                                              u"ON"_qs,  u"FIRST"_qs, u"AFTER"_qs};
            Later([a, value = ReadDefaultValue(stops)] { a->SetDefaultValue(value); });
        } else if (Accept("AUTO_INCREMENT")) {
            Later([a] { a->SetDefaultValue(QStringLiteral("AUTO_INCREMENT")); });
        } else if (Accept("COMMENT")) {
            CommentColumn(a, Literal());
        } else if (QString collate; ReadCollation(collate)) {
            collated = true;
            Later([a, collate] { a->SetCollate(collate); });
        } else if (Accept("BINARY")) {
            binary = true;
        } else if (Is("(")) {
            SkipGroup();
        } else {
            ++m_at;
        }
    }
    // Without its own, the column takes the table's default again.
    if (const QString collate = m_tableCollation.value(E->ID());
        !collated && !collate.isEmpty() && TakesCollation(a->DataType()))
        Later([a, collate] { a->SetCollate(collate); });
    if (binary)
        Later([this, a, E] {
            m_binaryColumns.insert(a->ID());
            CollateBinaryColumns(E);
        });
}

bool TkrMysScriptGrammar::KeyPartsWithout(const QString &text, const QString &column, QString &rest) const
{
    // "FULLTEXT `a`, `b`", "`name`(10), `code` DESC": the parts as the index keeps them.
    static const QRegularExpression kind(QStringLiteral("^\\s*(FULLTEXT|SPATIAL)\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression part(
        QStringLiteral("\\s*`((?:[^`]|``)+)`(?:\\s*\\(\\d+\\))?(?:\\s+(?:ASC|DESC))?\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch k = kind.match(text);
    qsizetype at = k.hasMatch() ? k.capturedEnd() : 0;
    QStringList kept;
    for (;;) {
        const QRegularExpressionMatch m = part.match(text, at, QRegularExpression::NormalMatch,
                                                     QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            return false;
        // Column names are the same in any letter case.
        if (m.captured(1)
                .replace(QStringLiteral("``"), QStringLiteral("`"))
                .compare(column, Qt::CaseInsensitive) != 0)
            kept << m.captured(0).trimmed();
        at = m.capturedEnd();
        if (at == text.size())
            break;
        if (text.at(at) != u',')
            return false;
        ++at;
    }
    rest = kept.isEmpty() ? QString()
                          : (k.hasMatch() ? k.captured(1).toUpper() + u' ' : QString()) +
                                kept.join(QStringLiteral(", "));
    return true;
}

void TkrMysScriptGrammar::ReadDrop()
{
    // A dump creates a stand-in for each view first and drops it before the
    // view itself. Only objects this run made are dropped: a model's own
    // tables are replaced by their CREATE, never removed by a script.
    Accept("TEMPORARY");
    const bool view = Accept("VIEW");
    if (!view && !Accept("TABLE")) {
        SkipStatement(true);
        return;
    }
    if (Is("IF") && Is("EXISTS", 1))
        m_at += 2;
    for (;;) {
        const TkrScriptName n = ReadQualifiedName();
        Later([this, view, n] {
            if (view) {
                TkrViewInstance *V = m_target.FindView(n.schema, n.name);
                if (V != nullptr && m_target.newViews.contains(V)) {
                    m_target.views.remove(TableKey(V->Schema(), V->PhysicalName()));
                    m_target.newViews.removeAll(V);
                    delete V;
                }
            } else {
                TkrEntityInstance *E = m_target.FindTable(n.schema, n.name);
                if (E != nullptr && m_target.newEntities.contains(E)) {
                    m_target.RemoveTable(E);
                    m_target.newEntities.removeAll(E);
                    delete E;
                }
            }
        });
        if (!Accept(","))
            break;
    }
    while (!AtEnd()) // RESTRICT, CASCADE
        ++m_at;
}

// A column's rule holds its ENUM or SET values here, so every check is the
// table's; a column's own check is named after the column, as the server
// names it.
void TkrMysScriptGrammar::AddCheck(TkrEntityInstance *E, TkrAttribute *column, const QString &name,
                                   const QString &source)
{
    KeepTable(E);
    E->Rules().Add(name.isEmpty() && column != nullptr ? column->ColumnName() : name, CheckText(source), false);
}
