#pragma once
// Statement grammars of the DDL script import. A grammar reads one batch with
// a cursor over its tokens and builds model objects; the base class holds
// what the dialects share (CREATE TABLE elements, key naming, views,
// COMMENT ON, foreign keys) and asks the dialect for what differs.
//
// A batch that fails leaves nothing it created: new tables and indexes are
// freed, and changes to existing objects are applied only after the whole
// statement was read. Where a reader changes a table that was there in place
// (its primary key, checks, a column's type), the table is kept first and
// put back when the statement fails.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "db/reversehelpers.h"
#include "diagram/importplace.h"
#include "model/view.h"
#include "common/scriptlexer.h"

class TkrModelInstance;
class TkrEntityInstance;
class TkrViewInstance;
class TkrAttribute;
class TkrRelationInstance;
class TkrIndex;
class TkrModelObject;
class TkrStorage;

// Log texts of the import.
namespace krscript {
inline const QString kFailed = QStringLiteral("スクリプトの取り込みに失敗しました。");
inline const QString kTableNotFound = QStringLiteral("対象テーブルが見つかりませんでした");
inline const QString kReadingTable = QStringLiteral("テーブル情報を読込中...");
inline const QString kReadingIndex = QStringLiteral("インデックス情報を読込中...");
inline const QString kReadingView = QStringLiteral("ビュー情報を読込中...");
inline const QString kReadingAlter = QStringLiteral("変更情報を読込中...");
inline const QString kReadingComment = QStringLiteral("コメント情報を読込中...");
inline const QString kSkipped = QStringLiteral("読み込まない文を読み飛ばしました: %1");
inline const QString kClauseSkipped = QStringLiteral("読み込まない句を読み飛ばしました: %1");
} // namespace krscript

// What a grammar shares with the run: the target model, the objects of the
// run and the foreign keys read so far (made into relationships at the end).
struct TkrScriptTarget : TkrViewTableFinder
{
    explicit TkrScriptTarget(TkrModelInstance &model);
    TkrModelInstance &model;
    QHash<QString, TkrEntityInstance *> tables; // by TableKey
    QHash<QString, TkrViewInstance *> views;
    QSet<QString> names; // logical and physical names of tables and views, a-z folded
    QList<TkrForeignKeyRow> foreignKeys;
    QSet<QString> partitions; // by TableKey: partitions, which the model keeps no table for
    // Types, domains and sequences the model keeps no object for, by their
    // name without quotes, lower-cased: made before the first table that uses them.
    struct Pending
    {
        QString kind; // TYPE, DOMAIN or SEQUENCE
        QString name; // as written
        QString statement;
    };
    QHash<QString, Pending> pendingObjects;
    // Puts each pending object into the pre-SQL of the first new table whose
    // column types or defaults name it, with a line of the log; the others
    // are named as passed over.
    void PlacePendingObjects();
    QList<TkrEntityInstance *> newEntities; // created by the run, in order
    QList<TkrViewInstance *> newViews;
    // Pages that show a replaced table or view where the old one stood.
    TkrRestoredBoxes boxedPages;
    QStringList log;
    int passedOver = 0; // statements and foreign keys of the run that were not applied
    // The table of that name: written exactly so first, else in another
    // letter case (unquoted names fold).
    TkrEntityInstance *FindTable(const QString &schema, const QString &name) const;
    // The table of exactly that name.
    TkrEntityInstance *FindExactTable(const QString &schema, const QString &name) const;
    // Keeps a table under its name, and forgets one about to be freed.
    void AddTable(TkrEntityInstance *e);
    void RemoveTable(TkrEntityInstance *e);
    // Forgets the table found last; whenever the tables change.
    void TablesChanged() { m_lastTable = nullptr; }
    TkrViewInstance *FindView(const QString &schema, const QString &name) const;
    // The schema that names written without one stand for (PostgreSQL's
    // search path, MySQL's USE), empty while the script has not said: a
    // name qualified with it is the same object as the bare name.
    QString currentSchema;
    // The other way to write a schema for the same object, or none.
    bool OtherSchema(const QString &schema, QString &other) const;
    // For the view parser: the run's index instead of a search per name.
    TkrModelObject *FindTableOrView(const QString &schema, const QString &name) const override;

private:
    // Tables by schema and name as written; tables (folded) finds the others.
    QHash<QString, TkrEntityInstance *> m_exactTables;
    // Comments and indexes name the table just made, one statement after the
    // other: the last table found is kept as written.
    mutable QString m_lastSchema, m_lastName;
    mutable TkrEntityInstance *m_lastTable = nullptr;
};

// A qualified name as written: up to three parts, last part the object.
struct TkrScriptName
{
    QString schema;
    QString name;
    QString column; // third part of a column name
    bool quoted = false; // the object's name was a quoted identifier: its letter case counts
};

class TkrScriptGrammar
{
public:
    explicit TkrScriptGrammar(TkrScriptTarget &target);
    virtual ~TkrScriptGrammar() = default;
    virtual TkrLexerSyntax Syntax() const = 0;
    // The server that reads the script: it names unquoted identifiers.
    virtual TkrDatabaseType Dialect() const = 0;
    // Reads one batch; raises EkrError when the statement cannot be read.
    void ReadBatch(QStringView text, const TkrScriptBatch &batch);

protected:
    // The dialect's statement dispatch, at the first token of one statement
    // of the batch.
    virtual void ReadStatement() = 0;
    // The data type of a column: type name upper-cased, length and scale.
    virtual void ReadDataType(TkrAttribute *a);
    // A column option the shared reader does not know, and GENERATED, whose
    // clause a dialect may keep; false to read it the shared way.
    virtual bool ReadColumnOption(TkrAttribute *) { return false; }
    // GENERATED ... AS IDENTITY [(...)], GENERATED ... AS (expression) and
    // AS (expression) [STORED | VIRTUAL | PERSISTED]: kept with the type, as
    // the catalogue reads them, for the DDL writes the type as it stands. A
    // generated column is named in the log. False when none is next.
    bool ReadGeneration(TkrAttribute *a);
    // What follows a table's element list, up to the statement's end; the
    // default passes it over.
    virtual void ReadTableOptions(TkrEntityInstance *E);
    // What follows an index's column list, up to the statement's end, the new
    // index at hand; the default passes it over.
    virtual void ReadIndexOptions(TkrIndex *x);
    // Whether a PRIMARY KEY or UNIQUE without a name takes one from the key
    // options. A PostgreSQL or MariaDB/MySQL key takes the name the server
    // gives it, once the run is read (reverse/keynames.h).
    virtual bool UnnamedKeysByOption() const { return Dialect() != dtPostgreSQL && Dialect() != dtMySQL; }
    // The condition a CHECK stores, from its source text with the
    // parentheses: without the pair the DDL writes around it again.
    virtual QString CheckText(const QString &source) const;
    // A table element of the dialect's own (keys with options, indexes);
    // false, with the cursor where it was, for the shared reader.
    virtual bool ReadDialectElement(TkrEntityInstance *) { return false; }
    // Words of a key between PRIMARY KEY or UNIQUE and its column list, and
    // the key's options after it (in a column: after the key words) as far
    // as the dialect knows them.
    virtual void ReadKeyHead(TkrIndex *) {}
    virtual void ReadKeyTail(TkrIndex *) {}
    // One of DEFERRABLE, NOT DEFERRABLE, INITIALLY DEFERRED/IMMEDIATE; false
    // when none is next. INITIALLY DEFERRED makes the constraint deferrable.
    bool ReadDeferral(bool &deferrable, bool &deferred);
    // The deferral words after a key, kept on the key.
    void ReadKeyDeferral(TkrIndex *x);
    // A foreign key read in full, before it is kept for the end of the run.
    virtual void CompleteForeignKey(TkrForeignKeyRow &) {}
    // A table option after the element list; false to pass a word.
    virtual bool ReadTableOption(TkrEntityInstance *) { return false; }
    // Before a new table's element list, the cursor on its "(".
    virtual void BeforeTableElements(TkrEntityInstance *) {}
    // A statement on a partition is passed over, named in the log; true then.
    bool PassedPartition(const TkrScriptName &table);
    // A column default as the model keeps it, from its source text.
    virtual QString DefaultText(const QString &text) const { return text; }
    // The schema of a name written without one.
    virtual QString DefaultSchema() const { return {}; }
    // Whether three parts name database, schema and object (else schema,
    // table and column).
    virtual bool DatabaseQualifiedNames() const { return false; }
    // Statements of a batch need no ";" between them: a statement then also
    // ends before the word at token index i (at the outer level) that starts another.
    virtual bool StartsStatement(size_t) const { return false; }
    // The server takes a "," before a table's closing parenthesis.
    virtual bool TrailingCommaInTable() const { return false; }
    // Whether the token at index i of the batch is that word.
    bool WordAt(size_t i, const char *word) const;

    // Cursor over the batch's tokens.
    bool AtEnd() const { return m_at >= m_tokens->size(); }
    // The batch's end or a ";": one batch may hold several statements.
    bool AtStatementEnd() const { return AtEnd() || Is(";"); }
    // Passes a statement the grammar does not read, up to its ";" or the batch's
    // end (toBatchEnd: a program body, whose own ";" do not end it), and logs it.
    void SkipStatement(bool toBatchEnd = false);
    const TkrScriptToken &Tok(size_t ahead = 0) const;
    QString Text(size_t ahead = 0) const;              // raw source text of the token
    QStringView TextView(size_t ahead = 0) const;      // the same, without a copy
    // One string for every equal text the run keeps many times (type names):
    // the model's columns share it.
    QString SharedText(const QString &text);
    // A name upper-cased, as QString::toUpper does, at little cost when it is ASCII.
    static QString UpperName(QString name);
    // The value of a number token, as QStringView::toInt gives it.
    static int NumberValue(QStringView text);
    bool Is(const char *word, size_t ahead = 0) const; // keyword or symbol, case-insensitive
    bool Accept(const char *word);
    void Expect(const char *word);
    void Advance() { ++m_at; }
    [[noreturn]] void Fail(const QString &detail) const;
    // Applies what the statement read so far left for later; a failure then keeps it.
    void Commit();
    // An identifier as the server names it: a word folded as it folds
    // unquoted names, a quoted name as written without its quotes.
    QString ReadIdentifier();
    TkrScriptName ReadQualifiedName();
    // A table or view name: of three parts, the last two.
    TkrScriptName ReadObjectName();
    // Passes a parenthesised group, the cursor on its "("; fails when it is not closed.
    void SkipGroup();
    // Passes one word or group of a statement's options; fails at a ")" that closes nothing.
    void SkipOptionWord();
    // Passes tokens up to a "," or ")" at the current level, or a word of stops at level 0.
    void SkipToListEnd(const QStringList &stops = {});
    // Passes tokens to the statement's end; their groups must be balanced.
    void SkipBalancedToStatementEnd();
    // The source text from token index from up to (not including) index to.
    QString SourceText(size_t from, size_t to) const;
    // A string literal's text without quotes, doubled quotes undone.
    QString LiteralText(const TkrScriptToken &tok) const;
    // Literals (N'..' too) and characters by their code (CHR(10),
    // NCHAR(13)) joined by "+" or "||", as the DDL writes a text whose lines
    // must not start inside a literal; false at anything else.
    bool ReadJoinedText(QString &text);
    // A type's "( length [, scale] )", the cursor on its "(".
    void ReadLengthAndScale(TkrAttribute *a);
    // Column names of a "( a, b )" list; sort words are passed over.
    // A column list; with descending, one "1"/"0" per column for its DESC.
    QStringList ReadColumnList(QStringList *descending = nullptr);

    // Shared statements.
    // After CREATE and the dialect's own words: TABLE, [UNIQUE] INDEX or
    // VIEW and the statement; false for any other kind (nothing read).
    bool ReadCreateObject();
    // ALTER TABLE or COMMENT ON; false, nothing read, for another statement.
    bool ReadAlterOrComment();
    void ReadCreateTable();
    void ReadTableElement(TkrEntityInstance *E);
    void ReadColumn(TkrEntityInstance *E);
    void ReadTableConstraint(TkrEntityInstance *E, const QString &name);
    // A key element's options up to the element's end, or the next clause of
    // an ALTER TABLE that writes no comma between its clauses: what the
    // dialect's key tail does not read is passed.
    void ReadKeyOptions(TkrIndex *x);
    void ReadReferences(TkrEntityInstance *E, const QStringList &columns, const QString &name);
    // What follows a constraint's definition up to the element's or clause's end.
    void ReadConstraintTail(TkrEntityInstance *E, const QString &name);
    // A check written NO INHERIT, the cursor after its expression: kept as
    // the table's after-table SQL, from the token at checkAt on; true then.
    bool NoInheritCheck(TkrEntityInstance *E, const QString &name, size_t checkAt);
    // NOT ENFORCED after a constraint, named in the log; true when read.
    bool ReadNotEnforced(TkrEntityInstance *E, const QString &name);
    // A statement the model cannot hold, run after the table and named in the log.
    void AddPostStatement(TkrEntityInstance *E, const QString &object, const QString &statement);
    // The table's name as the DDL writes it.
    QString TableText(const TkrEntityInstance *E) const;
    // Words the dialect read before VIEW that the view keeps (its rights,
    // its algorithm), each followed by a blank; taken once per view.
    virtual QString ViewHeadWords() { return {}; }
    // Whether a view's clauses besides its query (check option, options,
    // rights) are kept by making its text the whole statement.
    virtual bool KeepsViewClauses() const { return false; }
    // Whether the dialect keeps the view's statement as it was written.
    virtual bool KeepsWholeViewStatement() const { return false; }
    // Whether a COMMENT 'text' before AS is the view's comment, which the
    // dialect reads itself.
    virtual bool ViewCommentBeforeAs() const { return false; }
    void ReadCreateView();
    void ReadCommentOn();
    void ReadCreateIndex(bool unique);
    void ReadAlterTable();
    virtual bool ReadAlterAction(const TkrScriptName &table);
    // DROP of columns; false (nothing read) for another DROP.
    bool ReadDropColumns(const TkrScriptName &table);
    // RENAME TO t, RENAME [COLUMN] a TO b; false (nothing read) for another RENAME.
    bool ReadRename(const TkrScriptName &table);
    // Whether a name a statement wrote for a column of E is column a, named current.
    static bool NamesColumn(const TkrEntityInstance *E, const TkrAttribute *a, const QString &written,
                            const QString &current);
    // Whether a foreign key read so far names column a of E (named current) on either side.
    static bool KeyUsesColumn(const TkrForeignKeyRow &r, const TkrEntityInstance *E, const TkrAttribute *a,
                              const QString &current);
    // A column list of a foreign key read so far, with column a's old name made to.
    static void RenameIn(QStringList &columns, const TkrEntityInstance *E, const TkrAttribute *a,
                         const QString &old, const QString &to);
    // A dropped column takes with it what uses it, as the server does: the
    // indexes and keys on it, the foreign keys read so far that name it and
    // the table checks that read it. A dialect whose server takes the column
    // out of an index instead, and refuses to drop a foreign key's column,
    // says so here.
    virtual bool DropShortensIndexes() const { return false; }
    // An index text of whole columns (a MySQL full-text key) without the
    // column's part, empty when none is left; false for another text.
    virtual bool KeyPartsWithout(const QString &, const QString &, QString &) const { return false; }
    // The model's relationships whose foreign key uses column a of E, on either side.
    static QList<TkrRelationInstance *> RelationsUsing(const TkrEntityInstance *E, const TkrAttribute *a);
    static QString RelationText(const TkrRelationInstance *r);
    void DropColumn(TkrEntityInstance *E, TkrAttribute *a);
    // The words and names of an expression, a-z folded, quotes removed.
    QSet<QString> ExpressionWords(const QString &text) const;
    // Storage words of a table, key or index (PCTFREE, TABLESPACE,
    // STORAGE (...), LOGGING ...) up to the end of the element or statement,
    // or an ADD or ALTER clause after it, or a word of stops; words it does
    // not know are passed over, groups balanced.
    void ReadPhysicalAttributes(TkrStorage &st, const QStringList &stops = {});
    // Comments as the model's options turn them into names and definitions.
    void CommentTable(TkrEntityInstance *E, TkrViewInstance *V, const QString &text);
    void CommentColumn(TkrAttribute *a, const QString &text);
    // A view column's comment on the column the server names so (in another
    // letter case too); fails naming the column when the view lacks it.
    void CommentViewColumn(TkrViewInstance *V, const QString &column, const QString &text);

    TkrEntityInstance *TableOrFail(const TkrScriptName &n) const;
    TkrEntityInstance *NewTable(const TkrScriptName &n);
    void NamePrimaryKey(TkrEntityInstance *E, const QString &constraintName, bool byOption);
    TkrIndex *NewUniqueKey(TkrEntityInstance *E, const QString &constraintName, bool byOption);
    void SetKeyColumns(TkrEntityInstance *E, TkrIndex *x, const QStringList &columns,
                       const QStringList &descending = {});
    // A column as a statement names it: the exact name first, else one in
    // another letter case, since the databases fold unquoted names.
    static TkrAttribute *ColumnOf(const TkrEntityInstance *E, const QString &name);
    // The same; fails when the table lacks it.
    TkrAttribute *ColumnOrFail(const TkrEntityInstance *E, const QString &name) const;
    // Reads a column's new data type; the old one comes back when the statement fails.
    void ReadNewType(TkrEntityInstance *E, TkrAttribute *a);
    // The table's primary key gets the columns setColumns gives it instead of
    // those it had; they become NOT NULL.
    void ReplacePrimaryKey(TkrEntityInstance *E, const std::function<void(TkrIndex *)> &setColumns);
    virtual void AddCheck(TkrEntityInstance *E, TkrAttribute *column, const QString &name,
                          const QString &expr);
    // The value after DEFAULT, as written, up to a word of stops; fails when there is none.
    QString ReadDefaultValue(const QStringList &stops);
    // ALTER [COLUMN] c or MODIFY c with SET/DROP DEFAULT and NOT NULL; false when it is neither.
    bool ReadAlterColumn(const TkrScriptName &table);
    // A type name of one or more words (CHAR VARYING, LONG VARCHAR, INTERVAL
    // DAY TO SECOND), upper-cased, words joined by one blank.
    QString ReadTypeWords();
    // "(n)", "(n, s)", "(n K|M|G)" or "(n OCTETS)"; sizes with a unit become bytes.
    void ReadTypeLength(TkrAttribute *a);
    void Log(const QString &line) { m_target.log << line; }
    // A line naming what the statement read but the model does not get.
    void PassOver(const QString &line)
    {
        Log(line);
        ++m_target.passedOver;
    }
    // Runs after the statement was read in full; the model changes then.
    void Later(std::function<void()> f) { m_later.push_back(std::move(f)); }
    // A new object freed when the batch fails.
    void Created(TkrModelObject *o)
    {
        m_created.push_back(o);
        m_createdSet.insert(o);
    }
    // Keeps the table as it is before the statement changes it in place.
    void KeepTable(TkrEntityInstance *E);
    // The primary key of a table, kept before the statement changes it.
    TkrIndex *PrimaryKeyToChange(TkrEntityInstance *E);

    TkrScriptTarget &m_target;
    QStringView m_text;
    const std::vector<TkrScriptToken> *m_tokens = nullptr;
    size_t m_at = 0;

    size_t m_statementStart = 0; // first token of the statement being read
    QString m_indexList; // the column list of the index being read, without its parentheses

private:
    // Reads the statements of a batch one by one, cut at ";" outside
    // parentheses; a program (its body holds ";") runs to the batch's end.
    void ReadEachStatement();
    // Frees what the statement created and puts back what it changed.
    void Rollback();

    QSet<QString> m_shared;
    std::vector<std::function<void()>> m_later;
    std::vector<TkrModelObject *> m_created;
    QSet<const TkrModelObject *> m_createdSet;
    std::vector<std::function<void()>> m_restore; // of kept tables
    QSet<const TkrEntityInstance *> m_kept;
    qint64 m_maxID = 0; // the model's ID counter before the statement
};

// A column renamed; a logical name that was the column name follows it.
void RenameColumn(TkrAttribute *a, const QString &to);
// A statement's text for the log: blanks folded, cut after 200 characters.
QString ShortText(const QString &source);

// A CHECK condition without the one pair of parentheses around it all.
QString CheckWithoutParentheses(const QString &source);

// The grammar of a database type; null for a type without one yet.
std::unique_ptr<TkrScriptGrammar> NewScriptGrammar(TkrDatabaseType type, TkrScriptTarget &target);
