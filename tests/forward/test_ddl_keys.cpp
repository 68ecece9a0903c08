// Key, index and foreign-key statements of every target type.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/kroption.h"
#include "ddlgolden.h"
#include "ddltestmodel.h"
#include "forward/ddl_index.h"

using namespace Qt::StringLiterals;
using ddlt::TestModel;

namespace {

// Fixed terminators, whatever the user's options say.
struct TerminatorGuard : ddlt::OptionGuard
{
    // The base class is constructed before this body runs, so it sees gOption before the three
    // overrides. Tests declare the guard as a named local at the top: a temporary would be
    // destroyed at the end of its own statement.
    TerminatorGuard()
    {
        gOption.Db2Delimiter = u"@"_s;
        gOption.HiRDelimiter = u"/"_s;
        gOption.SfwDelimiter = u";"_s;
    }
};

// Compares the physical name exactly and returns the first match, or null when there is none. Most
// callers use the result unchecked, so the names they pass must match those given to the builder.
// A renamed index is no longer found under its old name, which is why tests keep the pointer
// before they change the name.
TkrIndex *FindIndex(const TkrEntityInstance *e, const QString &name)
{
    for (TkrIndex *x : e->Indexes())
        if (x->PhysicalName() == name)
            return x;
    return nullptr;
}

// Collects one statement as a list with an element per line, the terminator being the last element
// on its own. An empty list means that the key wrote nothing, and many tests check exactly that.
// The index must not be null.
QStringList Create(TkrIndex *x)
{
    QStringList S;
    x->GetSQLCreate(S);
    return S;
}

// Same convention as Create: a fresh list for each call, empty when the target writes no DROP for
// the key.
QStringList Drop(const TkrIndex *x)
{
    QStringList S;
    x->GetSQLDrop(S);
    return S;
}

// A table in schema APP with a two-column key, a few plain columns, a
// logical-only one and one index of each kind.
TkrEntityInstance *OrdersTable(const TestModel &m)
{
    // The last list passed to Index names the descending columns, so IX_ORDERS_CS is (ORDER_NO,
    // CUST DESC). The schema APP shows up in the output only when a test turns ShowSchema on;
    // otherwise the expected text reads plain ORDERS. Many expected strings below depend on these
    // names and columns, so a change here reaches both the literal expectations and the golden
    // texts.
    TkrEntityInstance *t =
        m.Table(u"ORDERS"_s)
            .Schema(u"APP"_s)
            .Col(u"ORDER_NO"_s, u"NUMBER"_s, 10)
            .Key()
            .Col(u"LINE_NO"_s, u"NUMBER"_s, 4)
            .Key()
            .Col(u"CUST"_s, u"VARCHAR"_s, 20)
            .Col(u"NOTE"_s, u"TEXT"_s, 100)
            .Col(u"SHADOW"_s, u"VARCHAR"_s, 10)
            .ColumnShow(stLogical)
            .PK(u"PK_ORDERS"_s)
            .Index(u"UQ_ORDERS_CUST"_s, {u"CUST"_s}, itUniqueC)
            .Index(u"UK_ORDERS_NOTE"_s, {u"CUST"_s, u"NOTE"_s}, itUniqueK, {u"CUST"_s})
            .Index(u"IX_ORDERS_DESC"_s, {u"ORDER_NO"_s, u"SHADOW"_s, u"CUST"_s}, itNonUnique, {u"CUST"_s})
            .Index(u"IX_ORDERS_FUNC"_s, {u"CUST"_s})
            .Index(u"IX_ORDERS_CL"_s, {u"LINE_NO"_s})
            .Index(u"IX_ORDERS_CS"_s, {u"ORDER_NO"_s, u"CUST"_s}, itNonUnique, {u"CUST"_s})
            .Index(u"IX_ORDERS_SHADOW"_s, {u"SHADOW"_s});
    // These attributes have to be the table's own objects, since the include lists below hold
    // attributes rather than names.
    TkrAttribute *note = ddlt::EntityBuilder(t).Attr(u"NOTE"_s);
    TkrAttribute *line = ddlt::EntityBuilder(t).Attr(u"LINE_NO"_s);
    TkrIndex *uk = FindIndex(t, u"UK_ORDERS_NOTE"_s);
    // The included column is set up in two parts, a flag and a list. LINE_NO is not among the key
    // columns CUST and NOTE, so it can be told apart in the output.
    uk->SetAddColumn(true);
    uk->AddColumns().Add(line);
    TkrIndex *func = FindIndex(t, u"IX_ORDERS_FUNC"_s);
    // A function index likewise needs both the flag and the expression. CUST stays in its column
    // list too, which lets a later test clear the columns and see which targets manage with the
    // expression alone.
    func->SetFuncIdx(true);
    func->SetFuncIdxDefinition(u"UPPER(CUST)"_s);
    FindIndex(t, u"IX_ORDERS_CL"_s)->SetClustered(true);
    TkrIndex *cs = FindIndex(t, u"IX_ORDERS_CS"_s);
    // Column store, a descending column and an included column are combined on purpose: a target
    // or server version that ignores the column-store flag has to write the other two, and one
    // that honours it has to leave them out.
    cs->SetColumnStore(true);
    cs->SetAddColumn(true);
    cs->AddColumns().Add(note);
    // Every index gets a database space because the Symfoware forms name it, as in ON IXSP. The
    // SQL Server and Oracle expectations below do not contain it.
    for (TkrIndex *x : t->Indexes())
        x->Storage().SetDBSP(u"IXSP"_s);
    return t;
}

} // namespace

// Every kind of key and index, and their DROP statements, for each target.
TEST(KeyDDL, EveryKindPerTarget)
{
    TerminatorGuard guard;
    for (TkrDatabaseType db : ddlt::kAllTargets) {
        // The steps below rename keys and switch flags, so each target starts from a model of its
        // own.
        TestModel m(db);
        m.Options().ShowSchema = true;
        TkrEntityInstance *t = OrdersTable(m);
        TkrIndex *pk = t->PrimaryKey();
        QStringList out;
        // Puts a title line before each statement. When a target writes nothing, the title stands
        // alone, so the golden text records the missing statement as well.
        auto add = [&out](const QString &title, const QStringList &lines) {
            out << u"-- "_s + title;
            out << lines;
        };
        add(u"primary key, named, two columns"_s, Create(pk));
        add(u"drop primary key"_s, Drop(pk));
        // The entries share one key object and build on its state, so their order matters. Both
        // flags go on together here and are taken off again before the unnamed case, which then
        // differs from the first entry by its name only.
        pk->SetClustered(true);
        pk->SetDeferrable(true);
        add(u"primary key, clustered, deferrable"_s, Create(pk));
        pk->SetClustered(false);
        pk->SetDeferrable(false);
        // This text is the display name of a primary key, and a key carrying it counts as unnamed.
        // It is not the same as an empty name, so it gets its own case here.
        pk->SetPhysicalName(u"主キー"_s);
        add(u"primary key, unnamed"_s, Create(pk));
        add(u"drop unnamed primary key"_s, Drop(pk));

        TkrIndex *uq = FindIndex(t, u"UQ_ORDERS_CUST"_s);
        add(u"unique constraint"_s, Create(uq));
        add(u"drop unique constraint"_s, Drop(uq));
        // Unlike for the primary key, these flags are not reset. The unnamed unique constraint
        // written next is therefore clustered and deferrable too.
        uq->SetClustered(true);
        uq->SetDeferrable(true);
        add(u"unique constraint, clustered, deferrable"_s, Create(uq));
        // From here on the constraint can be reached only through uq, since a search for its old
        // name would return null.
        uq->SetPhysicalName(QString());
        add(u"unique constraint, unnamed"_s, Create(uq));

        TkrIndex *uk = FindIndex(t, u"UK_ORDERS_NOTE"_s);
        add(u"unique key, descending column, include"_s, Create(uk));
        add(u"drop unique key"_s, Drop(uk));

        TkrIndex *ix = FindIndex(t, u"IX_ORDERS_DESC"_s);
        add(u"index, logical-only column inside, descending after it"_s, Create(ix));
        add(u"drop index"_s, Drop(ix));
        add(u"function index"_s, Create(FindIndex(t, u"IX_ORDERS_FUNC"_s)));
        add(u"clustered index"_s, Create(FindIndex(t, u"IX_ORDERS_CL"_s)));
        add(u"column-store index"_s, Create(FindIndex(t, u"IX_ORDERS_CS"_s)));
        add(u"index of logical-only columns"_s, Create(FindIndex(t, u"IX_ORDERS_SHADOW"_s)));
        // All entries of a target go into one comparison. Adding, retitling or reordering a step
        // therefore changes the expected text of every target.
        ddlt::ExpectGolden(u"keys_index"_s, db, out);
    }
}

TEST(KeyDDL, OptionsGateEachKind)
{
    TestModel m(dtPostgreSQL);
    TkrEntityInstance *t = OrdersTable(m);
    // ShowPK governs the primary key alone: the unique constraint is still written while it is
    // off.
    m.Options().ShowPK = false;
    EXPECT_TRUE(Create(t->PrimaryKey()).isEmpty());
    EXPECT_FALSE(Create(FindIndex(t, u"UQ_ORDERS_CUST"_s)).isEmpty());
    m.Options().ShowPK = true;
    // ShowAK governs everything except the primary key, plain indexes included and not just the
    // unique kinds. ShowPK is put back first so that the primary key's statement can be seen to
    // survive.
    m.Options().ShowAK = false;
    EXPECT_FALSE(Create(t->PrimaryKey()).isEmpty());
    // The primary key is in this list as well, hence the filter on the type. The name is printed
    // on failure because the loop covers indexes of several kinds.
    for (TkrIndex *x : t->Indexes())
        if (x->IndexType() != itPrimary)
            EXPECT_TRUE(Create(x).isEmpty()) << qPrintable(x->PhysicalName());
}

// The auto-increment decision is the key's own table's, not that of the
// table written last.
TEST(KeyDDL, AutoIncrementKeyFollowsItsOwnTable)
{
    TestModel m(dtMySQL);
    // The default is in lower case here and in upper case further down, so the keyword has to be
    // recognised whatever its case. A's key is written inside the table, which is why its own
    // statement must be empty.
    TkrEntityInstance *a =
        m.Table(u"A"_s).Col(u"ID"_s, u"INT"_s).Key().Default(u"auto_increment"_s).PK(u"PK_A"_s);
    TkrEntityInstance *b = m.Table(u"B"_s).Col(u"ID"_s, u"INT"_s).Key().PK(u"PK_B"_s);
    // Holds both markers in one default. The IDENTITY( part decides, so the column does not count
    // as auto-increment and the key needs a separate statement.
    TkrEntityInstance *c =
        m.Table(u"C"_s).Col(u"ID"_s, u"INT"_s).Key().Default(u"IDENTITY(1,1) AUTO_INCREMENT"_s).PK(u"PK_C"_s);
    // Here the auto-increment default sits on a logical-only column outside the key. It must not
    // turn the key on ID into an inline one.
    TkrEntityInstance *d = m.Table(u"D"_s)
                               .Col(u"ID"_s, u"INT"_s)
                               .Key()
                               .Col(u"SEQ"_s, u"INT"_s)
                               .Default(u"AUTO_INCREMENT"_s)
                               .ColumnShow(stLogical)
                               .PK(u"PK_D"_s);
    EXPECT_TRUE(HasInlineAutoIncrementKey(*a));
    EXPECT_FALSE(HasInlineAutoIncrementKey(*b));
    EXPECT_FALSE(HasInlineAutoIncrementKey(*c)); // IDENTITY( wins
    EXPECT_FALSE(HasInlineAutoIncrementKey(*d)); // a logical-only column is no column
    EXPECT_TRUE(Create(a->PrimaryKey()).isEmpty());
    // The MySQL form leaves out the key's name: PK_B does not appear, and the two spaces before
    // PRIMARY KEY are part of the exact text compared.
    EXPECT_EQ(Create(b->PrimaryKey()),
              (QStringList{u"ALTER TABLE B"_s, u"    ADD CONSTRAINT  PRIMARY KEY  (ID)"_s, u";"_s}));
    // Asked again after B's key was written. The answer for A has to be the same as before, which
    // would fail if the decision were kept from the previous call.
    EXPECT_TRUE(Create(a->PrimaryKey()).isEmpty());
    // Three lines are the ALTER TABLE line, the ADD line and the terminator, so C's key is written
    // as a separate statement like B's.
    EXPECT_EQ(Create(c->PrimaryKey()).size(), 3);
}

TEST(KeyDDL, SQLServerColumnStoreByServerVersion)
{
    TestModel m(dtSQLServer);
    TkrEntityInstance *t = OrdersTable(m);
    TkrIndex *cs = FindIndex(t, u"IX_ORDERS_CS"_s);
    // At version 10 the column-store flag has no effect. The index comes out as an ordinary one,
    // with its descending column and its INCLUDE line.
    m.Options().DBVersion = 10;
    EXPECT_EQ(Create(cs),
              (QStringList{u"CREATE INDEX IX_ORDERS_CS"_s, u"    ON ORDERS (ORDER_NO, CUST DESC)"_s,
                           u"INCLUDE (NOTE)"_s, u"go"_s}));
    // From the same index, version 11 gives the column-store form. DESC and INCLUDE (NOTE) both
    // disappear, because a nonclustered column-store index accepts neither a sort order nor
    // included columns.
    m.Options().DBVersion = 11;
    EXPECT_EQ(Create(cs), (QStringList{u"CREATE NONCLUSTERED COLUMNSTORE INDEX IX_ORDERS_CS"_s,
                                       u"    ON ORDERS (ORDER_NO, CUST)"_s, u"go"_s}));
    // A unique key never becomes a column-store index.
    TkrIndex *uk = FindIndex(t, u"UK_ORDERS_NOTE"_s);
    // DBVersion is still 11 at this point, so only the kind of the index can keep the column-store
    // form away. The two spaces after UNIQUE belong to the compared text.
    uk->SetColumnStore(true);
    EXPECT_EQ(Create(uk).first(), u"CREATE UNIQUE  INDEX UK_ORDERS_NOTE"_s);
}

// Storage lines are indented under the statement; Oracle closes its ADD(
// after them.
TEST(KeyDDL, StorageClauseLines)
{
    const struct
    {
        TkrDatabaseType db;
        QStringList expected;
    } cases[] = {
        {dtOracle,
         {u"ALTER TABLE ORDERS"_s,
          u"    ADD(CONSTRAINT PK_ORDERS PRIMARY KEY (ORDER_NO, LINE_NO) USING INDEX"_s,
          u"        PCTFREE 10"_s, u"        TABLESPACE IDX)"_s, u"/"_s}},
        {dtSQLServer,
         {u"ALTER TABLE ORDERS"_s,
          u"    ADD CONSTRAINT PK_ORDERS PRIMARY KEY NONCLUSTERED (ORDER_NO, LINE_NO)"_s,
          u"        WITH (FILLFACTOR = 80)"_s, u"        ON IDXGROUP"_s, u"go"_s}},
        // Azure SQL Database takes no storage clause.
        {dtSQLAzure,
         {u"ALTER TABLE ORDERS"_s,
          u"    ADD CONSTRAINT PK_ORDERS PRIMARY KEY NONCLUSTERED (ORDER_NO, LINE_NO)"_s, u"go"_s}},
    };
    for (const auto &c : cases) {
        TestModel m(c.db);
        // The main storage switch is on and the two finer ones are off, so the expected lines hold
        // just the free-space or fill setting and the placement.
        m.Options().ShowExtent = true;
        m.Options().ShowExtentStorage = false;
        m.Options().ShowExtentCacheLog = false;
        TkrEntityInstance *t = OrdersTable(m);
        // The same four values are set for every target and each target picks its own. Oracle
        // writes PCTFREE 10 and TABLESPACE IDX, SQL Server writes FILLFACTOR = 80 and ON IDXGROUP,
        // and Azure writes none of them. A value that leaks into the wrong target breaks the
        // comparison.
        TkrStorage &s = t->PrimaryKey()->Storage();
        s.SetPctFree(u"10"_s);
        s.SetTableSpace(u"IDX"_s);
        s.SetFillFactor(u"80"_s);
        s.SetFileGroup(u"IDXGROUP"_s);
        EXPECT_EQ(Create(t->PrimaryKey()), c.expected) << int(c.db);
    }
}

TEST(KeyDDL, SymfowareIndexFormsByServer)
{
    TerminatorGuard guard;
    TestModel m(dtSymfoware);
    TkrEntityInstance *t = OrdersTable(m);
    TkrIndex *ix = FindIndex(t, u"IX_ORDERS_CL"_s);
    // The older form puts the table's name before the index name and places the index with an ON
    // line.
    m.Options().DBVersion = 90000;
    EXPECT_EQ(Create(ix),
              (QStringList{u"CREATE INDEX ORDERS.IX_ORDERS_CL"_s, u"KEY (LINE_NO)"_s, u"ON IXSP"_s, u";"_s}));
    // With the newer version number and the LE option together, the short form stays but the ON
    // line goes, although the index still has the space IXSP. The primary key gets no statement at
    // all in this combination.
    m.Options().DBVersion = 100000;
    m.Options().IsSymfoLE = true;
    EXPECT_EQ(Create(ix), (QStringList{u"CREATE INDEX ORDERS.IX_ORDERS_CL"_s, u"KEY (LINE_NO)"_s, u";"_s}));
    EXPECT_TRUE(Create(t->PrimaryKey()).isEmpty());
    // The version is still 100000; dropping the LE option alone switches to the pair of
    // statements. The blank after the comma in the ALLOCATE line is part of the expected text.
    m.Options().IsSymfoLE = false;
    // The DSO and DSI pair, with a terminator between them.
    EXPECT_EQ(Create(ix),
              (QStringList{u"CREATE DSO IX_ORDERS_CL"_s, u"INDEX ON ORDERS(LINE_NO)"_s,
                           u"TYPE BTREE(PAGESIZE1(8), PAGESIZE2(8))"_s, u";"_s,
                           u"CREATE DSI IX_ORDERS_CL INDEX DSO IX_ORDERS_CL"_s,
                           u"ALLOCATE BASE ON IXSP SIZE 30720K, "_s, u"INDEX ON IXSP SIZE 1024K"_s, u";"_s}));
    // No DROP form: nothing rather than an empty statement.
    EXPECT_TRUE(Drop(ix).isEmpty());
}

// Statements that would be invalid are not written at all.
TEST(KeyDDL, NothingInsteadOfInvalidStatements)
{
    TerminatorGuard guard;
    for (TkrDatabaseType db : ddlt::kAllTargets) {
        TestModel m(db);
        TkrEntityInstance *t = OrdersTable(m);
        // Indexes without a name.
        for (const QString &name : {u"UK_ORDERS_NOTE"_s, u"IX_ORDERS_CL"_s}) {
            TkrIndex *x = FindIndex(t, name);
            // Blanks only must count as no name, just like an empty string. The pointer was
            // fetched before the rename, since the lookup goes by name.
            x->SetPhysicalName(u"  "_s);
            EXPECT_TRUE(Create(x).isEmpty()) << int(db);
            EXPECT_TRUE(Drop(x).isEmpty()) << int(db);
        }
        // A function index without its expression, or outside Oracle and
        // PostgreSQL without columns.
        TkrIndex *func = FindIndex(t, u"IX_ORDERS_FUNC"_s);
        // The column list and the list of descending marks run in parallel, one mark to a column,
        // so they are emptied together.
        func->Columns().Clear();
        func->IsDescending().clear();
        // Compares two truth values: the expression UPPER(CUST) is still set, so Oracle and
        // PostgreSQL must write the index without columns while every other target must write
        // nothing.
        EXPECT_EQ(Create(func).isEmpty(), db != dtOracle && db != dtPostgreSQL) << int(db);
        // With the expression gone as well as the columns, no target has anything to index.
        func->SetFuncIdxDefinition(QString());
        EXPECT_TRUE(Create(func).isEmpty()) << int(db);
    }
}

// A descending key column is written DESC wherever the target's statement
// for that key holds it; where it cannot, a comment where the key stands
// names it.
TEST(KeyDDL, DescendingColumnsAreWrittenOrNamed)
{
    TerminatorGuard guard;
    struct Case
    {
        // One row for each target, with a flag for the primary key, the unique constraint, the
        // unique key and the plain index in that order.
        TkrDatabaseType db;
        bool pk, uq, uk, ix; // true: DESC written; false: named in a comment
    };
    // Read a row such as DB2 as follows: the primary key and the unique constraint cannot hold
    // DESC and must be named in a comment, while the unique key and the plain index carry it. The
    // uk value of Symfoware is not used, because its check is skipped below.
    const Case cases[] = {
        {dtOracle, false, false, true, true},   {dtSQLServer, true, true, true, true},
        {dtSQLAzure, true, true, true, true},   {dtPostgreSQL, false, false, true, true},
        {dtMySQL, true, true, true, true},      {dtDB2, false, false, true, true},
        {dtHiRDB, false, true, true, true},     {dtSymfoware, false, false, true, false},
    };
    for (const Case &c : cases) {
        TestModel m(c.db);
        // Each key has a single column that no other key uses. Finding "B DESC" anywhere in the
        // script therefore points to UQ_T and nothing else, and a second key on B would spoil
        // that.
        TkrEntityInstance *t = m.Table(u"T"_s)
                                   .Col(u"A"_s, u"INTEGER"_s)
                                   .Key()
                                   .Col(u"B"_s, u"INTEGER"_s)
                                   .Col(u"C"_s, u"INTEGER"_s)
                                   .Col(u"D"_s, u"INTEGER"_s)
                                   .PK(u"PK_T"_s)
                                   .Index(u"UQ_T"_s, {u"B"_s}, itUniqueC, {u"B"_s})
                                   .Index(u"UK_T"_s, {u"C"_s}, itUniqueK, {u"C"_s})
                                   .Index(u"IX_T"_s, {u"D"_s}, itNonUnique, {u"D"_s});
        // The list needs one entry for each key column, and "-1" marks a descending one. It is set
        // directly here because the PK call above takes only a name.
        t->PrimaryKey()->IsDescending() = QStringList{u"-1"_s};
        for (TkrIndex *x : t->Indexes())
            x->Storage().SetDBSP(u"IXSP"_s);
        QStringList S;
        // Takes the script of the whole table rather than one key's statement, so that a key
        // written inside CREATE TABLE and the comment lines are searched too.
        t->GetSQLCreate(S);
        const QString ddl = S.join(u'\n');
        // Looks for two things: the column followed by DESC anywhere in the script, and a comment
        // line about it. Exactly one of them must be there. A key that writes DESC and still gets
        // a comment fails, and so does one that loses the order silently.
        auto check = [&](const char *key, const QString &column, bool written) {
            // The Japanese fragment speaks of the descending order of the given column. A line
            // counts only if it starts as an SQL comment and holds both this fragment and the
            // key's name, so a note about another key does not match.
            const QString note = u"の列 "_s + column + u" の降順は "_s;
            const bool noted = std::any_of(S.cbegin(), S.cend(), [&](const QString &l) {
                return l.startsWith(u"-- "_s) && l.contains(note) && l.contains(QString::fromLatin1(key));
            });
            if (written) {
                EXPECT_TRUE(ddl.contains(column + u" DESC"_s)) << int(c.db) << ' ' << key << '\n' << ddl.toStdString();
                EXPECT_FALSE(noted) << int(c.db) << ' ' << key << '\n' << ddl.toStdString();
            } else {
                EXPECT_FALSE(ddl.contains(column + u" DESC"_s)) << int(c.db) << ' ' << key << '\n' << ddl.toStdString();
                EXPECT_TRUE(noted) << int(c.db) << ' ' << key << '\n' << ddl.toStdString();
            }
        };
        check("PK_T", u"A"_s, c.pk);
        check("UQ_T", u"B"_s, c.uq);
        if (c.db != dtSymfoware) // it has no unique index of its own
            check("UK_T", u"C"_s, c.uk);
        check("IX_T", u"D"_s, c.ix);
    }
}

TEST(KeyDDL, HiRDBUniqueConstraintIsAUniqueIndex)
{
    TerminatorGuard guard;
    TestModel m(dtHiRDB);
    m.Options().ShowSchema = true;
    TkrEntityInstance *t = OrdersTable(m);
    TkrIndex *uq = FindIndex(t, u"UQ_ORDERS_CUST"_s);
    // The index type is still a unique constraint; only the target turns it into CREATE UNIQUE
    // INDEX. The closing "/" is the HiRDB terminator set by the guard.
    EXPECT_EQ(Create(uq), (QStringList{u"CREATE UNIQUE INDEX APP.UQ_ORDERS_CUST"_s,
                                       u"    ON APP.ORDERS (CUST)"_s, u"/"_s}));
    EXPECT_EQ(Drop(uq), (QStringList{u"DROP INDEX APP.UQ_ORDERS_CUST"_s, u"/"_s}));
    // Since it is written as an index here, it needs a name, and without one nothing is written.
    uq->SetPhysicalName(QString());
    EXPECT_TRUE(Create(uq).isEmpty());
}

TEST(KeyDDL, NamesAreQuotedAndEscaped)
{
    TestModel m(dtPostgreSQL);
    m.Options().DQuote = true;
    // Table, column and index names each contain a double quote, so every place where a name is
    // written is tested.
    TkrEntityInstance *t = m.Table(u"T\"1"_s).Col(u"A\"B"_s, u"int"_s).Index(u"IX\"Q"_s, {u"A\"B"_s});
    // Each name is wrapped in double quotes and a quote inside it is doubled: T"1 becomes "T""1"
    // in the statement.
    EXPECT_EQ(Create(FindIndex(t, u"IX\"Q"_s)),
              (QStringList{u"CREATE INDEX \"IX\"\"Q\""_s, u"    ON \"T\"\"1\" (\"A\"\"B\")"_s, u";"_s}));
}

// --- Foreign keys ---

namespace {

// Three tables and two relationships that end at ORDER_ITEM: an optional one from CUSTOMER with a
// single key column, and an identifying one from ORDERS with two. The item table defines only
// ITEM_NO itself; its foreign-key columns come from the Relate calls, which is why the parents
// have to be complete before those run.
struct FKModel
{
    explicit FKModel(TkrDatabaseType db)
        : m(db)
    {
        // On for every test that uses this model; a test that expects bare names has to switch it
        // off.
        m.Options().ShowSchema = true;
        customer = m.Table(u"CUSTOMER"_s).Schema(u"APP"_s).Col(u"CUST_ID"_s, u"NUMBER"_s, 10).Key();
        // Left without a schema on purpose, so that a reference from APP.ORDER_ITEM to an
        // unqualified parent is covered.
        orders = m.Table(u"ORDERS"_s)
                     .Col(u"ORDER_NO"_s, u"NUMBER"_s, 10)
                     .Key()
                     .Col(u"LINE_NO"_s, u"NUMBER"_s, 4)
                     .Key();
        item = m.Table(u"ORDER_ITEM"_s).Schema(u"APP"_s).Col(u"ITEM_NO"_s, u"NUMBER"_s, 4).Key();
        // The delete action comes before the update action in this call: the customer key cascades
        // on delete and does nothing on update.
        toCustomer = m.Relate(customer, item, rtNonIdentifying, u"FK_ITEM_CUST"_s, raCascade, raNone);
        // No actions are passed, and the statement then says NO ACTION for both update and delete.
        toOrders = m.Relate(orders, item, rtIdentifying, u"FK_ITEM_ORDERS"_s);
    }

    TestModel m;
    TkrEntityInstance *customer;
    TkrEntityInstance *orders;
    TkrEntityInstance *item;
    TkrRelationInstance *toCustomer;
    TkrRelationInstance *toOrders;
};

// The counterpart of the index helper for relationships, with the same meaning of an empty list.
QStringList Create(const TkrRelationInstance *r)
{
    QStringList S;
    r->GetSQLCreate(S);
    return S;
}

// Works without ShowFK, as a later test shows: that option gates the creation of foreign keys but
// not their DROP.
QStringList Drop(const TkrRelationInstance *r)
{
    QStringList S;
    r->GetSQLDrop(S);
    return S;
}

} // namespace

// Each referential action for update and delete, deferral, the unnamed
// form, a composite key and DROP, for each target.
TEST(ForeignKeyDDL, ActionsPerTarget)
{
    TerminatorGuard guard;
    const struct
    {
        TkrRIAction action;
        const char *title;
    } actions[] = {
        {raNone, "none"}, {raRestrict, "restrict"}, {raCascade, "cascade"}, {raSetNull, "set null"}};
    for (TkrDatabaseType db : ddlt::kAllTargets) {
        FKModel f(db);
        QStringList out;
        auto add = [&out](const QString &title, const QStringList &lines) {
            out << u"-- "_s + title;
            out << lines;
        };
        // Written before the loop while the two actions still differ, so mixing up update and
        // delete would show. In the loop both are always the same.
        add(u"update none, delete cascade"_s, Create(f.toCustomer));
        for (const auto &a : actions) {
            f.toCustomer->SetParentUpdate(a.action);
            f.toCustomer->SetParentDelete(a.action);
            add(u"update and delete "_s + QString::fromLatin1(a.title), Create(f.toCustomer));
        }
        // The loop has left both actions at set null, so the deferrable entry carries that action
        // as well.
        f.toCustomer->SetDeferrable(true);
        add(u"deferrable"_s, Create(f.toCustomer));
        add(u"composite key, parent without schema"_s, Create(f.toOrders));
        add(u"drop"_s, Drop(f.toOrders));
        // Comes after the named entries because the name is not put back. A single blank counts as
        // no name.
        f.toOrders->SetPhysicalName(u" "_s);
        add(u"unnamed"_s, Create(f.toOrders));
        add(u"drop unnamed"_s, Drop(f.toOrders));
        ddlt::ExpectGolden(u"keys_fk"_s, db, out);
    }
}

TEST(ForeignKeyDDL, PostgreSQLExample)
{
    TestModel m(dtPostgreSQL);
    TkrEntityInstance *orders = m.Table(u"ORDERS"_s).Col(u"ORDER_NO"_s, u"integer"_s).Key();
    TkrEntityInstance *line = m.Table(u"ORDER_LINE"_s).Col(u"LINE_NO"_s, u"integer"_s).Key();
    // ORDER_LINE has no ORDER_NO column of its own; the relationship supplies it, and it appears
    // in the FOREIGN KEY list below. As in the model above, the cascade belongs to the delete
    // side.
    TkrRelationInstance *r = m.Relate(orders, line, rtNonIdentifying, u"FK_LINE_ORDER"_s, raCascade, raNone);
    EXPECT_EQ(Create(r),
              (QStringList{u"ALTER TABLE ORDER_LINE"_s,
                           u"    ADD CONSTRAINT FK_LINE_ORDER FOREIGN KEY(ORDER_NO) REFERENCES ORDERS "
                           u"(ORDER_NO) ON UPDATE NO ACTION ON DELETE CASCADE"_s,
                           u";"_s}));
}

TEST(ForeignKeyDDL, GatesAndTargetsWithoutStatement)
{
    TerminatorGuard guard;
    {
        FKModel f(dtOracle);
        f.m.Options().ShowFK = false;
        EXPECT_TRUE(Create(f.toCustomer).isEmpty());
        // The relationship's DROP is still written with ShowFK off, under the schema of the child
        // table.
        EXPECT_EQ(Drop(f.toCustomer), (QStringList{u"ALTER TABLE APP.ORDER_ITEM"_s,
                                                   u"    DROP CONSTRAINT FK_ITEM_CUST"_s, u"/"_s}));
        // Switched on again so that the empty result below can come only from the relationship
        // type: a many-to-many link has no single child column list to constrain.
        f.m.Options().ShowFK = true;
        f.toCustomer->SetRelationType(rtMoreToMore);
        EXPECT_TRUE(Create(f.toCustomer).isEmpty());
    }
    // HiRDB keeps its foreign keys in CREATE TABLE; Symfoware has none.
    for (TkrDatabaseType db : {dtHiRDB, dtSymfoware}) {
        FKModel f(db);
        EXPECT_TRUE(Create(f.toCustomer).isEmpty()) << int(db);
        EXPECT_TRUE(Create(f.toOrders).isEmpty()) << int(db);
    }
}

// Column pairs stay matched when a key column has no child column or a
// logical-only one; with no pair left nothing is written.
TEST(ForeignKeyDDL, ColumnPairsStayMatched)
{
    FKModel f(dtPostgreSQL);
    f.m.Options().ShowSchema = false;
    // LINE_NO reached ORDER_ITEM through the identifying relationship. The lookup is asserted
    // because the next step writes through the pointer.
    TkrAttribute *lineChild = ddlt::EntityBuilder(f.item).Attr(u"LINE_NO"_s);
    ASSERT_NE(lineChild, nullptr);
    lineChild->SetColumnType(stLogical);
    // Hiding the child's LINE_NO removes the parent's LINE_NO as well, leaving ORDER_NO against
    // ORDER_NO. Reading the second line with value gives an empty string if the list is too short,
    // so the test fails instead of reading past the end.
    EXPECT_EQ(Create(f.toOrders).value(1),
              u"    ADD CONSTRAINT FK_ITEM_ORDERS FOREIGN KEY(ORDER_NO) REFERENCES ORDERS (ORDER_NO)"
              u" ON UPDATE NO ACTION ON DELETE NO ACTION"_s);
    // Put back so that the next case starts with both pairs complete.
    lineChild->SetColumnType(stAll);

    // A key column the child lacks (the model is out of step).
    TkrAttribute *extra = ddlt::EntityBuilder(f.orders).Col(u"EXTRA"_s, u"integer"_s).Last();
    f.orders->PrimaryKey()->Columns().Add(extra);
    const QString line = Create(f.toOrders).value(1);
    EXPECT_TRUE(line.contains(u"FOREIGN KEY(ORDER_NO, LINE_NO) REFERENCES ORDERS (ORDER_NO, LINE_NO)"_s))
        << qPrintable(line);
    // Takes the key back to its two original columns, so the last case depends only on their being
    // logical-only.
    f.orders->PrimaryKey()->Columns().Remove(extra);

    // Only logical-only parent columns: no statement.
    for (TkrAttribute *a : f.orders->PrimaryKey()->Columns())
        a->SetColumnType(stLogical);
    EXPECT_TRUE(Create(f.toOrders).isEmpty());
}

TEST(ForeignKeyDDL, MySQLDropAndQuotedNames)
{
    FKModel f(dtMySQL);
    f.m.Options().DQuote = true;
    // A backtick inside the name has to be doubled, since MySQL uses backticks as quotes: FK`X
    // becomes `FK``X`. Schema and table are quoted separately, with the dot outside the quotes.
    f.toCustomer->SetPhysicalName(u"FK`X"_s);
    EXPECT_EQ(Drop(f.toCustomer),
              (QStringList{u"ALTER TABLE `APP`.`ORDER_ITEM`"_s, u"    DROP FOREIGN KEY  `FK``X`"_s, u";"_s}));
}

// Symfoware keeps a key's index as a schema object of its own: every
// unnamed primary key (empty or the display name) gets a name derived from
// its table, so the second table's index does not clash with the first's.
TEST(KeyDDL, SymfowareUnnamedPrimaryKeysGetNamesOfTheirTables)
{
    TerminatorGuard guard;
    TestModel m(dtSymfoware);
    m.Options().DBVersion = 100000;
    // DEPT never gets a key name, while EMP gets the display name, so both ways of being unnamed
    // are tested side by side.
    TkrEntityInstance *a = m.Table(u"DEPT"_s).Col(u"ID"_s, u"INTEGER"_s).Key().Get();
    TkrEntityInstance *b = m.Table(u"EMP"_s).Col(u"ID"_s, u"INTEGER"_s).Key().PK(u"主キー"_s).Get();
    // Without a space the placement lines would be missing from the expected DSI statement.
    for (TkrEntityInstance *e : {a, b})
        e->PrimaryKey()->Storage().SetDBSP(u"IXSP"_s);
    EXPECT_EQ(Create(a->PrimaryKey()),
              (QStringList{u"CREATE DSO PK_DEPT"_s, u"INDEX ON DEPT(ID)"_s,
                           u"TYPE BTREE(PAGESIZE1(8), PAGESIZE2(8))"_s, u";"_s,
                           u"CREATE DSI PK_DEPT INDEX DSO PK_DEPT"_s,
                           u"ALLOCATE BASE ON IXSP SIZE 30720K, "_s, u"INDEX ON IXSP SIZE 1024K"_s, u";"_s}));
    // The name comes from EMP, not from DEPT, whose key was written just before.
    EXPECT_EQ(Create(b->PrimaryKey()).first(), u"CREATE DSO PK_EMP"_s);
    // The older form names the index inside its table.
    m.Options().DBVersion = 90000;
    // The derived name is used here as well, so the table's name appears twice, as in EMP.PK_EMP.
    EXPECT_EQ(Create(b->PrimaryKey()),
              (QStringList{u"CREATE INDEX EMP.PK_EMP"_s, u"KEY (ID)"_s, u"ON IXSP"_s, u";"_s}));
    // A name of its own stays.
    b->PrimaryKey()->SetPhysicalName(u"EMP_KEY"_s);
    EXPECT_EQ(Create(b->PrimaryKey()).first(), u"CREATE INDEX EMP.EMP_KEY"_s);
}

// An index without a database space gets no placement clause rather than
// one naming an empty space.
TEST(KeyDDL, SymfowareIndexWithoutSpace)
{
    TerminatorGuard guard;
    TestModel m(dtSymfoware);
    TkrEntityInstance *t = OrdersTable(m);
    TkrIndex *ix = FindIndex(t, u"IX_ORDERS_CL"_s);
    // A null space and one of blanks only must give the same result.
    for (const QString &space : {QString(), u"  "_s}) {
        // Overrides the IXSP that OrdersTable gave the index; both server versions are then tested
        // against this one setting.
        ix->Storage().SetDBSP(space);
        m.Options().DBVersion = 90000;
        EXPECT_EQ(Create(ix),
                  (QStringList{u"CREATE INDEX ORDERS.IX_ORDERS_CL"_s, u"KEY (LINE_NO)"_s, u";"_s}));
        m.Options().DBVersion = 100000;
        // Both statements keep their terminators; the DSI statement is merely cut down to its
        // first line.
        EXPECT_EQ(Create(ix), (QStringList{u"CREATE DSO IX_ORDERS_CL"_s, u"INDEX ON ORDERS(LINE_NO)"_s,
                                           u"TYPE BTREE(PAGESIZE1(8), PAGESIZE2(8))"_s, u";"_s,
                                           u"CREATE DSI IX_ORDERS_CL INDEX DSO IX_ORDERS_CL"_s, u";"_s}));
    }
}

// An index created in the table's schema is dropped there too.
TEST(KeyDDL, IndexDropNamesTheSchemaItWasCreatedIn)
{
    TerminatorGuard guard;
    // The texts are first lines for the plain index IX_ORDERS_CL and serve as patterns for the
    // other two indexes. Each target appears with and without the schema shown.
    const struct
    {
        TkrDatabaseType db;
        bool showSchema;
        QString create;
        QString drop;
    } cases[] = {
        {dtDB2, true, u"CREATE INDEX APP.IX_ORDERS_CL"_s, u"DROP INDEX APP.IX_ORDERS_CL"_s},
        {dtHiRDB, true, u"CREATE INDEX APP.IX_ORDERS_CL"_s, u"DROP INDEX APP.IX_ORDERS_CL"_s},
        {dtDB2, false, u"CREATE INDEX IX_ORDERS_CL"_s, u"DROP INDEX IX_ORDERS_CL"_s},
        {dtHiRDB, false, u"CREATE INDEX IX_ORDERS_CL"_s, u"DROP INDEX IX_ORDERS_CL"_s},
    };
    for (const auto &c : cases) {
        TestModel m(c.db);
        m.Options().ShowSchema = c.showSchema;
        TkrEntityInstance *t = OrdersTable(m);
        for (const QString &name : {u"IX_ORDERS_CL"_s, u"UK_ORDERS_NOTE"_s, u"UQ_ORDERS_CUST"_s}) {
            TkrIndex *x = FindIndex(t, name);
            // DB2 keeps its unique constraints as constraints; HiRDB makes
            // them unique indexes.
            if (c.db == dtDB2 && x->IndexType() == itUniqueC)
                continue;
            // Copies for this index, since the patterns are needed again for the next name. For
            // UK_ORDERS_NOTE with the schema shown, the first pattern ends up as CREATE UNIQUE
            // INDEX APP.UK_ORDERS_NOTE.
            QString create = c.create, drop = c.drop;
            create.replace(u"IX_ORDERS_CL"_s, name);
            drop.replace(u"IX_ORDERS_CL"_s, name);
            // Both unique kinds need the extra keyword. DROP INDEX reads the same for unique and
            // plain indexes, so the other pattern is left alone.
            if (x->IndexType() != itNonUnique)
                create.replace(u"CREATE INDEX"_s, u"CREATE UNIQUE INDEX"_s);
            const QStringList created = Create(x);
            const QStringList dropped = Drop(x);
            // Stops before first() is called on an empty list, which is not allowed.
            ASSERT_FALSE(created.isEmpty()) << qPrintable(name);
            EXPECT_EQ(created.first(), create) << int(c.db) << qPrintable(name);
            EXPECT_EQ(dropped.first(), drop) << int(c.db) << qPrintable(name);
        }
    }
}

// MySQL keys: a text column without a prefix length gets none (the server
// refuses "(0)"); an index's own key parts, as a catalogue read keeps them,
// give full-text and spatial keys, other prefixes and descending columns; a
// text that is no MySQL key-part list leaves the column list as it was.
TEST(KeyDDL, MySQLKeyPartsAndPrefixes)
{
    TestModel m(dtMySQL);
    // The lengths matter: BODY has 0 and must get no prefix, PIC has 12 and becomes PIC(12), and
    // TITLE is a VARCHAR whose length of 200 must not turn into a prefix.
    TkrEntityInstance *t = m.Table(u"DOC"_s)
                               .Col(u"ID"_s, u"INT"_s)
                               .Key()
                               .Col(u"BODY"_s, u"TEXT"_s, 0)
                               .Col(u"PIC"_s, u"BLOB"_s, 12)
                               .Col(u"TITLE"_s, u"VARCHAR"_s, 200)
                               .PK(u"PK_DOC"_s)
                               .Index(u"IX_BODY"_s, {u"BODY"_s})
                               .Index(u"IX_PIC"_s, {u"PIC"_s, u"TITLE"_s})
                               .Index(u"FT_DOC"_s, {u"BODY"_s, u"TITLE"_s})
                               .Index(u"IX_TITLE"_s, {u"TITLE"_s})
                               .Index(u"IX_EXPR"_s, {u"TITLE"_s});
    struct Case
    {
        QString index;
        QString text; // the index's own text; none for a plain index
        QStringList expected;
    };
    // FULLTEXT moves out of the index's text into the CREATE line, and the rest becomes the key
    // list with its backticks kept. UPPER(TITLE) is not accepted as a key-part list, so IX_EXPR
    // falls back to its column and reads ON DOC (TITLE).
    const QList<Case> cases = {
        {u"IX_BODY"_s, {}, {u"CREATE INDEX IX_BODY"_s, u"    ON DOC (BODY)"_s, u";"_s}},
        {u"IX_PIC"_s, {}, {u"CREATE INDEX IX_PIC"_s, u"    ON DOC (PIC(12), TITLE)"_s, u";"_s}},
        {u"FT_DOC"_s,
         u"FULLTEXT `BODY`, `TITLE`"_s,
         {u"CREATE FULLTEXT INDEX FT_DOC"_s, u"    ON DOC (`BODY`, `TITLE`)"_s, u";"_s}},
        {u"IX_TITLE"_s,
         u"`TITLE`(10) DESC"_s,
         {u"CREATE INDEX IX_TITLE"_s, u"    ON DOC (`TITLE`(10) DESC)"_s, u";"_s}},
        {u"IX_EXPR"_s, u"UPPER(TITLE)"_s, {u"CREATE INDEX IX_EXPR"_s, u"    ON DOC (TITLE)"_s, u";"_s}},
    };
    for (const Case &c : cases) {
        TkrIndex *x = FindIndex(t, c.index);
        ASSERT_NE(x, nullptr) << c.index.toStdString();
        // Rows without a text leave the function flag off, so they are written from their columns.
        // A flag without a text would make the index write nothing.
        if (!c.text.isEmpty()) {
            x->SetFuncIdx(true);
            x->SetFuncIdxDefinition(c.text);
        }
        EXPECT_EQ(Create(x), c.expected) << c.index.toStdString();
    }
}

// An auto-increment column outside the primary key stays keyed by the key
// that leads with it, written inline; the primary key stays the model's.
TEST(KeyDDL, AutoIncrementOutsideThePrimaryKeyKeepsTheModelsKey)
{
    TestModel m(dtMySQL);
    // IX_V stands before UQ_CODE in the chain but does not lead with CODE, so the choice cannot be
    // simply the first index.
    TkrEntityInstance *t = m.Table(u"AI4"_s)
                               .Col(u"ID"_s, u"INT"_s)
                               .Key()
                               .Col(u"CODE"_s, u"INT"_s)
                               .Default(u"AUTO_INCREMENT"_s)
                               .Col(u"V"_s, u"VARCHAR"_s, 10)
                               .Index(u"IX_V"_s, {u"V"_s})
                               .Unique(u"UQ_CODE"_s, {u"CODE"_s})
                               .PK(u"PK_AI4"_s);
    // Compares pointers, so it must be the model's own index and not a copy. The later checks make
    // sense only if this one holds.
    ASSERT_EQ(InlineAutoIncrementIndex(*t), FindIndex(t, u"UQ_CODE"_s));
    QStringList S;
    t->GetSQLCreate(S);
    const QString text = S.join(u'\n');
    // On a string list, contains compares whole elements. The comma is therefore part of the
    // check: the primary key is followed by another line, and the unique key below, without a
    // comma, ends the list.
    EXPECT_TRUE(S.contains(u"PRIMARY KEY (ID),"_s)) << qPrintable(text);
    EXPECT_TRUE(S.contains(u"UNIQUE KEY UQ_CODE (CODE)"_s)) << qPrintable(text);
    // CODE must not be put in front of the primary key when another key already leads with it.
    EXPECT_FALSE(text.contains(u"CODE,ID"_s)) << qPrintable(text);
    // Written once: the inline key is no statement of its own.
    EXPECT_EQ(text.count(u"UQ_CODE"_s), 1) << qPrintable(text);
    // Only the key that serves the auto-increment column moves into the table; the other index
    // remains a separate statement.
    EXPECT_TRUE(text.contains(u"CREATE INDEX IX_V"_s)) << qPrintable(text);
    // No key leads with it: the column leads the primary key, as before.
    TkrEntityInstance *u = m.Table(u"AI5"_s)
                               .Col(u"ID"_s, u"INT"_s)
                               .Key()
                               .Col(u"CODE"_s, u"INT"_s)
                               .Default(u"AUTO_INCREMENT"_s)
                               .PK(u"PK_AI5"_s);
    EXPECT_EQ(InlineAutoIncrementIndex(*u), nullptr);
    QStringList U;
    u->GetSQLCreate(U);
    // MySQL wants an auto-increment column to lead some key. With no such key in AI5, CODE is put
    // before ID in the primary key, although the model has ID alone.
    EXPECT_TRUE(U.contains(u"PRIMARY KEY (CODE,ID)"_s)) << qPrintable(U.join(u'\n'));
}
