// The rows of the object lists without their windows: columns per layout,
// the name filter, the status texts, the two sort rules, the object index
// and the entity rename checks.

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "editorrules/entityrows.h"
#include "model/dbmapping.h"
#include "model/entity.h"
#include "model/modelinstance.h"
#include "support/msgboxrecorder.h"

using namespace Qt::StringLiterals;

namespace {

// Reads the captions from the rows object itself, so it shows the layout that object is using,
// including a column appended later.
QStringList RowCaptions(const TkrListRows &rows)
{
    QStringList out;
    for (const TkrListColumn &c : rows.Columns())
        out << c.Caption;
    return out;
}

// Collects one column from top to bottom in the current row order, so the result shows both what
// the filter kept and how the rows are sorted.
QStringList Column(const TkrListRows &rows, int column)
{
    QStringList out;
    for (int r = 0; r < rows.Count(); ++r)
        out << rows.Text(r, column);
    return out;
}

// Starts each test with an empty model and default-built entities. The global options are copied
// before and put back after, since the rename test changes them and later tests would see it.
class EntityRowsTest : public ::testing::Test
{
protected:
    void SetUp() override { saved = gOption; }
    void TearDown() override { gOption = saved; }

    // Constructing the entity with the model is what registers it there; the names are set
    // afterwards. Without a schema argument the schema stays empty.
    TkrEntityInstance *Add(const QString &name, const QString &pname, const QString &schema = {})
    {
        auto *e = new TkrEntityInstance(&m, m.MaxID());
        e->SetName(name);
        e->SetPhysicalName(pname);
        e->SetSchema(schema);
        return e;
    }

    TkrOption saved;
    TkrModelInstance m;
};

TEST_F(EntityRowsTest, ColumnsAndCellPositionsFollowTheLayout)
{
    // The three numbers are column positions, and -1 means the layout has no such column. With SQL
    // Server and several databases the mapping takes position 3 and pushes storage to 4 and
    // definition to 5. PostgreSQL has no storage column, so its definition moves up to 3.
    const struct
    {
        TkrDatabaseType type;
        bool multi;
        QStringList captions;
        int db, storage, definition;
    } cases[] = {
        {dtSQLServer, true, {u"エンティティ名"_s, u"テーブル名"_s, u"スキーマ名"_s, u"DBマッピング"_s,
                             u"ファイルグループ名"_s, u"定義情報"_s}, 3, 4, 5},
        {dtPostgreSQL, false, {u"エンティティ名"_s, u"テーブル名"_s, u"スキーマ名"_s, u"定義情報"_s}, -1, -1, 3},
        // DBMulti counts only for SQL Server.
        {dtPostgreSQL, true, {u"エンティティ名"_s, u"テーブル名"_s, u"スキーマ名"_s, u"定義情報"_s}, -1, -1, 3},
        {dtOracle, false, {u"エンティティ名"_s, u"テーブル名"_s, u"スキーマ名"_s, u"表領域名"_s, u"定義情報"_s}, -1, 3, 4},
        {dtSQLServer, false, {u"エンティティ名"_s, u"テーブル名"_s, u"スキーマ名"_s, u"ファイルグループ名"_s,
                              u"定義情報"_s}, -1, 3, 4},
        {dtSQLAzure, true, {u"エンティティ名"_s, u"テーブル名"_s, u"スキーマ名"_s, u"ファイルグループ名"_s,
                            u"定義情報"_s}, -1, 3, 4},
        {dtMySQL, false, {u"エンティティ名"_s, u"テーブル名"_s, u"スキーマ名"_s, u"ストレージエンジン"_s,
                          u"定義情報"_s}, -1, 3, 4},
        {dtDB2, false, {u"エンティティ名"_s, u"テーブル名"_s, u"スキーマ名"_s, u"表領域"_s, u"定義情報"_s}, -1, 3, 4},
    };
    TkrEntityInstance *e = Add(u"顧客"_s, u"CUSTOMER"_s, u"S1"_s);
    e->SetDefinition(u"一行目\r\n二行目"_s);
    e->SetEngine(u"InnoDB"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        m.DBOption.DBType = c.type;
        m.DBOption.DBMulti = c.multi;
        // A new rows object for each layout, made after the options are set, so that no columns
        // from the previous case are carried over.
        TkrEntityRows rows(&m);
        rows.Refill();
        EXPECT_EQ(RowCaptions(rows), c.captions);
        EXPECT_EQ(rows.ColDBMapping(), c.db);
        EXPECT_EQ(rows.ColStorage(), c.storage);
        EXPECT_EQ(rows.ColDefinition(), c.definition);
        // The cell reads below use row 0, so the test stops here if the row is missing.
        ASSERT_EQ(rows.Count(), 1);
        EXPECT_EQ(rows.Text(0, 0), u"顧客"_s);
        EXPECT_EQ(rows.Text(0, rows.ColTable()), u"CUSTOMER"_s);
        EXPECT_EQ(rows.Text(0, rows.ColSchema()), u"S1"_s);
        // Line breaks fold into one line.
        EXPECT_EQ(rows.Text(0, c.definition), u"一行目 二行目"_s);
        // For MySQL the storage column shows the engine of the entity.
        if (c.type == dtMySQL)
            EXPECT_EQ(rows.Text(0, c.storage), u"InnoDB"_s);
    }
}

TEST_F(EntityRowsTest, MappingCellsCarryTheMappingColourSquare)
{
    // Only SQL Server together with DBMulti has the mapping column that this test looks at.
    m.DBOption.DBType = dtSQLServer;
    m.DBOption.DBMulti = true;
    auto *map = new TkrDBMapping(&m, m.MaxID());
    map->SetName(u"Sales"_s);
    map->SetBackColor(0x0000FF); // red, stored as BGR
    TkrEntityInstance *a = Add(u"A"_s, u"A"_s);
    a->SetDBMappingID(map->ID());
    // B has no mapping. The list starts sorted by name, so A is row 0 and B is row 1.
    Add(u"B"_s, u"B"_s);
    TkrEntityRows rows(&m);
    rows.Refill();
    EXPECT_EQ(rows.SquareColumn(), 3);
    EXPECT_EQ(rows.Text(0, 3), u"Sales"_s);
    // The role returns a ready QColor, so the stored BGR value must already have been converted:
    // 0x0000FF read as RGB would be blue.
    EXPECT_EQ(rows.data(rows.index(0, 3), TkrListRows::SquareRole).value<QColor>(), QColor(Qt::red));
    // Without a mapping: no square.
    EXPECT_FALSE(rows.data(rows.index(1, 3), TkrListRows::SquareRole).value<QColor>().isValid());
    // Only the first cell takes the shown-model colour in this layout.
    a->SetShowType(stLogical);
    // The first colour is the one used for entities shown in the logical model, as A now is.
    rows.SetShowTypeColors(Qt::blue, Qt::green);
    rows.Refill();
    EXPECT_EQ(rows.data(rows.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    // An invalid value leaves the text in the view's default colour.
    EXPECT_FALSE(rows.data(rows.index(0, 1), Qt::ForegroundRole).isValid());
}

TEST_F(EntityRowsTest, FilterMatchesUpperCasedNamesAndStatusCounts)
{
    // The physical name is lower case on purpose: "CUST" finds it only because the filter
    // upper-cases the names.
    Add(u"顧客"_s, u"customer"_s);
    Add(u"注文"_s, u"ORDERS"_s);
    Add(u"ｏｒｄｅｒ明細"_s, u"ITEM"_s);
    TkrEntityRows rows(&m);
    // The search texts are given in upper case already. Half-width and full-width letters stay
    // different after upper-casing, so "ORDER" finds ORDERS but not the full-width name.
    const struct
    {
        QString find;
        QStringList rows;
    } cases[] = {
        {u""_s, {u"顧客"_s, u"注文"_s, u"ｏｒｄｅｒ明細"_s}},
        {u"CUST"_s, {u"顧客"_s}},                       // physical name, upper-cased
        {u"ORDER"_s, {u"注文"_s}},                      // the full-width name is not ASCII
        {u"ＯＲＤＥＲ"_s, {u"ｏｒｄｅｒ明細"_s}},         // full-width letters upper-case too
        {u"注"_s, {u"注文"_s}},
        {u"NOTHING"_s, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.find.toStdString());
        rows.SetFindText(c.find);
        rows.Refill();
        // Both lists are sorted before comparing, since this test is about which rows remain and
        // not about their order.
        QStringList got = Column(rows, 0);
        QStringList want = c.rows;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want);
    }
    rows.SetFindText(u"NOTHING"_s);
    rows.Refill();
    // The argument is the number of selected rows. 0 gives the plain count, and a higher number
    // gives the "selected of total" wording; the total counts filtered rows, not the model's
    // entities.
    EXPECT_EQ(rows.StatusText(0), u"0個のオブジェクトがあります。"_s);
    rows.SetFindText({});
    rows.Refill();
    EXPECT_EQ(rows.StatusText(0), u"3個のオブジェクトがあります。"_s);
    EXPECT_EQ(rows.StatusText(2), u"3個中 2個のオブジェクトを選択中。"_s);
}

TEST_F(EntityRowsTest, SortAlternatesAndKeepsTheObjectIndex)
{
    Add(u"b"_s, u"T2"_s);
    Add(u"c"_s, u"T10"_s);
    Add(u"a"_s, u"T1"_s);
    TkrEntityRows rows(&m);
    rows.Refill();
    // A new list sorts by its first column ascending.
    EXPECT_EQ(Column(rows, 0), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // Clicking the column already sorted by reverses the order; clicking another column, as below,
    // starts ascending again.
    rows.ColumnClick(0);
    EXPECT_EQ(rows.SortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(Column(rows, 0), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
    rows.ColumnClick(1);
    EXPECT_EQ(rows.SortColumn(), 1);
    EXPECT_EQ(rows.SortOrder(), Qt::AscendingOrder);
    // Text columns compare as text: T10 before T2.
    EXPECT_EQ(Column(rows, 1), (QStringList{u"T1"_s, u"T10"_s, u"T2"_s}));
    // The sort stays in force for the next refill, and the index follows.
    rows.Refill();
    EXPECT_EQ(Column(rows, 1), (QStringList{u"T1"_s, u"T10"_s, u"T2"_s}));
    // Checks the object index in both directions: each row's object must lead back to that row, or
    // edits and selections would reach the wrong entity after a sort.
    for (int r = 0; r < rows.Count(); ++r)
        EXPECT_EQ(rows.RowOf(rows.ObjectAt(r)), r);
    // The model's address serves as a pointer that is no row object; the answer for such a pointer
    // is -1.
    EXPECT_EQ(rows.RowOf(&m), -1);
}

// A list with a right-aligned number column.
class NumberRows : public TkrListRows
{
public:
    // The rows use the addresses of these strings as their objects, so the list must not change
    // between a Refill and later reads.
    QStringList values;
    NumberRows() { }
    // The second column is 80 wide and right-aligned. The alignment also selects comparison by
    // number.
    QList<TkrListColumn> MakeColumns() const override { return {{u"名"_s}, {u"サイズ"_s, 80, true}}; }
    // The loop variable must be a reference: the address of a copy would be dead after each step.
    // The cast only fits the callback's type, and the strings are not modified.
    void ForEachObject(const std::function<void(void *)> &add) const override
    {
        for (const QString &v : values)
            add(const_cast<QString *>(&v));
    }
    // Both columns show the same text, so a different order between them can come only from the
    // kind of column.
    QStringList CellsOf(const void *o) const override
    {
        const auto *v = static_cast<const QString *>(o);
        return {*v, *v};
    }
    QStringList FindNames(const void *o) const override { return {*static_cast<const QString *>(o)}; }
};

TEST(ListRows, RightAlignedColumnsSortAsNumbers)
{
    NumberRows rows;
    // As numbers, "1,000" counts as 1000 despite the separator and comes last, while "abc" comes
    // before 3.5. Compared as text, "1,000" would come before "100" and "20".
    rows.values = {u"20"_s, u"1,000"_s, u"100"_s, u"abc"_s, u"3.5"_s};
    // Called by hand because a base class constructor cannot reach the MakeColumns of a derived
    // class. It must come before Refill, which needs the columns.
    rows.BuildColumns();
    rows.Refill();
    rows.ColumnClick(1);
    EXPECT_EQ(Column(rows, 1), (QStringList{u"abc"_s, u"3.5"_s, u"20"_s, u"100"_s, u"1,000"_s}));
    rows.ColumnClick(1);
    EXPECT_EQ(Column(rows, 1), (QStringList{u"1,000"_s, u"100"_s, u"20"_s, u"3.5"_s, u"abc"_s}));
    EXPECT_EQ(rows.data(rows.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST_F(EntityRowsTest, RenameChecksAndWrites)
{
    // Typed names are upper-cased before they are checked, so "xyz" meets XYZ. The physical name
    // of the entity follows because it starts out equal to the logical one.
    gOption.LNameCase = ecUpperCase;
    gOption.LNameSync = nsEqSync;
    gOption.PNameCase = ecUpperCase;
    TkrEntityInstance *a = Add(u"ABC"_s, u"ABC"_s, u"S1"_s);
    Add(u"XYZ"_s, u"XYZ"_s, u"S1"_s);
    // Its physical name QQQ is in schema S2, while the renamed entity is in S1.
    Add(u"OTHER"_s, u"QQQ"_s, u"S2"_s);
    TkrEntityRows rows(&m);
    rows.Refill();
    // Looked up once for the whole test: a rename rewrites the cells in place and does not sort
    // again, so the row keeps naming the same entity.
    const int row = rows.RowOf(a);
    const struct
    {
        QString text;
        QString message; // empty: accepted
    } cases[] = {
        {u""_s, u"エンティティ名を入力して下さい。"_s},
        {u"xyz"_s, u"同じエンティティ名が既に存在しています。"_s}, // upper-cased, then found
        // The physical name follows the logical one; QQQ lives in another schema.
        {u"QQQ"_s, u""_s},
        {u"abc"_s, u""_s}, // its own name in another case
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A fresh recorder for each case, so the number of messages seen belongs to that case
        // alone.
        krtest::MsgBoxRecorder boxes;
        const QString before = a->Name();
        // Editing a cell in the view ends in this same call with EditRole. The result tells
        // whether the name was accepted.
        const bool ok = rows.setData(rows.index(row, 0), c.text, Qt::EditRole);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(boxes.seen.isEmpty());
            EXPECT_EQ(a->Name(), c.text.toUpper());
            EXPECT_EQ(rows.Text(row, 0), a->Name());
            // The table name cell must be rewritten too, since the physical name changed along
            // with the logical one.
            EXPECT_EQ(rows.Text(row, rows.ColTable()), a->PhysicalName());
        } else {
            EXPECT_FALSE(ok);
            ASSERT_EQ(boxes.seen.size(), 1);
            EXPECT_EQ(boxes.seen.first().text, c.message);
            EXPECT_EQ(a->Name(), before);
        }
    }
    // A physical name taken in the same schema.
    a->SetName(u"ABC"_s);
    a->SetPhysicalName(u"ABC"_s);
    // Added after the last Refill, so it has no row. The rename must still find it, which means
    // the check reads the model and not the list.
    Add(u"OTHER2"_s, u"NEWNAME"_s, u"S1"_s);
    krtest::MsgBoxRecorder boxes;
    // No entity has NEWNAME as its logical name, so the first check passes and the refusal comes
    // from the physical name. The logical name must stay ABC all the same.
    EXPECT_FALSE(rows.setData(rows.index(row, 0), u"NEWNAME"_s, Qt::EditRole));
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen.first().text, u"同じテーブル名が既に存在しています。"_s);
    EXPECT_EQ(a->Name(), u"ABC"_s);
}

} // namespace

// --- The attribute list ---

#include <QFile>
#include <QTemporaryDir>

#include "diagram/model.h"
#include "diagram/modelview.h"
#include "editorrules/attrrows.h"
#include "model/attribute.h"
#include "model/domain.h"
#include "model/relationship.h"

namespace {

TEST(Soundex, CodesAndTheSimilarFilter)
{
    const struct
    {
        QString text, code;
    } cases[] = {
        {u"SMITH"_s, u"S530"_s}, {u"SMYTH"_s, u"S530"_s}, {u"SMITHE"_s, u"S530"_s}, {u"SMILE"_s, u"S540"_s},
        {u"smith"_s, u"S530"_s}, // a lower-case first letter is made upper case
        {u"ASHCRAFT"_s, u"A261"_s}, // H does not separate S and C
        {u"TYMCZAK"_s, u"T522"_s},
        {u"PFISTER"_s, u"P236"_s}, // F has the first letter's digit
        {u"A"_s, u"A000"_s},
        {u"顧客ID"_s, u"顧300"_s}, // other first characters stay
        {u""_s, u""_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Soundex(c.text), c.code) << c.text.toStdString();
}

// Works on a loaded sample model instead of hand-built objects, because these tests need foreign
// keys, indexes and domains that already belong together. Each test gets its own copy and may
// change it freely.
class AttrRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the first assertion: TearDown runs even when SetUp stops early, and it
        // would otherwise overwrite the options with an unset copy.
        saved = gOption;
        gOption.LNameCase = ecNormal;
        gOption.LNameSync = nsEqSync;
        gOption.PNameCase = ecUpperCase;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(u"sales.zev"_s);
        // The sample folder comes from an environment variable; if the file cannot be copied, the
        // test body does not run.
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KR_TEST_FIXTURES") + u"/models/sales.zev"_s, file));
        // Copying a file also copies its permissions, so a read-only sample would give a read-only
        // copy.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        doc.LoadFromFile(file);
        // Points into the document, so it is valid only as long as the fixture's document lives.
        m = doc.Instance();
    }
    void TearDown() override { gOption = saved; }
    TkrEntityInstance *Entity(const QString &name) const { return m->Entities().FindLName(name, true); }
    // The entity must exist in the sample model, as its pointer is used unchecked. A missing
    // attribute gives null, which the delete test makes use of.
    TkrAttribute *Attr(const QString &entity, const QString &name) const
    {
        return Entity(entity)->Attributes().FindLName(name, true);
    }

    TkrOption saved;
    // Declared before the document, so the folder is removed only after the document has been
    // destroyed.
    QTemporaryDir dir;
    TkrModel doc;
    TkrModelInstance *m = nullptr;
};

TEST_F(AttrRowsTest, ColumnsPerLayout)
{
    // These eight columns end each layout; the mapping column, when present, goes between them and
    // the three leading ones.
    const QStringList tail{u"テーブル名"_s, u"ドメイン名"_s, u"データ型"_s, u"必須"_s, u"デフォルト値"_s,
                           u"制約"_s,     u"定義内容"_s, u"コード定義"_s};
    const QStringList head{u"属性名"_s, u"カラム名"_s, u"エンティティ名"_s};
    m->DBOption.DBType = dtOracle;
    TkrAttrRows oracle(m);
    EXPECT_EQ(RowCaptions(oracle), head + tail);
    EXPECT_FALSE(oracle.HasCollate());
    m->DBOption.DBType = dtSQLServer;
    m->DBOption.DBMulti = true;
    TkrAttrRows multi(m);
    EXPECT_EQ(RowCaptions(multi), head + QStringList{u"DBマッピング"_s} + tail);
    // Three leading columns take 0 to 2 and the mapping takes 3, so the table name is at 4.
    EXPECT_EQ(multi.ColTable(), 4);
    EXPECT_TRUE(multi.HasCollate());
    multi.Refill();
    // HasCollate only tells that the target knows collations; the captions above show that the
    // column is not there by itself. It is appended here to rows that are already filled, and its
    // position is then the last one.
    multi.AppendColumn(TkrAttrRows::CollateColumn());
    EXPECT_EQ(multi.Columns().last().Caption, u"照合順序"_s);
    EXPECT_EQ(multi.Columns().last().Width, 250);
    EXPECT_EQ(multi.ColCollate(), multi.columnCount() - 1);

    m->DBOption.DBType = dtOracle;
    m->DBOption.DBMulti = false;
    TkrAttrRows rows(m);
    // Set before the Refill, so the table cell shows the schema in front of the table name.
    Entity(u"注文"_s)->SetSchema(u"SALES"_s);
    rows.Refill();
    const int r = rows.RowOf(Attr(u"注文"_s, u"注文日"_s));
    // A row of -1 would make the reads below meaningless, so the test stops first.
    ASSERT_GE(r, 0);
    EXPECT_EQ(rows.Text(r, 1), u"ORDER_DATE"_s);
    EXPECT_EQ(rows.Text(r, 2), u"注文"_s);
    EXPECT_EQ(rows.Text(r, rows.ColTable()), u"SALES.ORDERS"_s);
    EXPECT_EQ(rows.Text(r, rows.ColDataType()), u"DATE"_s);
    // A primary-key column carries the key image.
    EXPECT_EQ(rows.data(rows.index(rows.RowOf(Attr(u"注文"_s, u"注文ID"_s)), 0), TkrListRows::ImageRole).toInt(), 70);
    // -1 means that the row has no image.
    EXPECT_EQ(rows.data(rows.index(r, 0), TkrListRows::ImageRole).toInt(), -1);
}

TEST_F(AttrRowsTest, SubstringAndSimilarFilters)
{
    TkrAttrRows rows(m);
    // The names are chosen by their codes: SMYTH and SMITHE share S530 with the search text SMITH,
    // while SMILE has S540 and must drop out.
    Attr(u"商品"_s, u"商品名"_s)->SetColumnName(u"SMYTH"_s);
    Attr(u"顧客"_s, u"顧客名"_s)->SetColumnName(u"SMITHE"_s);
    Attr(u"顧客"_s, u"顧客区分"_s)->SetColumnName(u"SMILE"_s);
    rows.SetSimilar(true);
    rows.SetFindText(u"SMITH"_s);
    rows.Refill();
    QStringList got = Column(rows, 1);
    got.sort();
    EXPECT_EQ(got, (QStringList{u"SMITHE"_s, u"SMYTH"_s}));
    // The logical name plays no part in the similar filter.
    rows.SetFindText(u"商品名"_s);
    rows.Refill();
    EXPECT_EQ(rows.Count(), 0);
    // An empty text shows all rows even with the similar filter on, instead of comparing against
    // an empty code.
    rows.SetFindText({});
    rows.Refill();
    const int all = rows.Count();
    EXPECT_GT(all, 10);
    rows.SetSimilar(false);
    // Back to plain substrings: "SMI" is in SMITHE and SMILE but not in SMYTH, so the count is 2.
    rows.SetFindText(u"SMI"_s);
    rows.Refill();
    EXPECT_EQ(rows.Count(), 2);
    rows.SetFindText(u"商品"_s);
    rows.Refill();
    // The substring filter does look at logical names. The product code appears twice, once in the
    // product entity and once as the foreign key in the order details.
    EXPECT_EQ(Column(rows, 0).count(u"商品コード"_s), 2);
}

TEST_F(AttrRowsTest, RenameComparesExactlyWithinTheEntity)
{
    gOption.LNameSync = nsNone; // the column name stays
    TkrAttrRows rows(m);
    rows.Refill();
    TkrAttribute *a = Attr(u"商品"_s, u"商品名"_s);
    const int row = rows.RowOf(a);
    // The cases run in order on one attribute. The message is empty where the name is accepted,
    // and that name is then the old name for the next case.
    const struct
    {
        QString text, message;
    } cases[] = {
        {u""_s, u"属性名を入力して下さい。"_s},
        {u"商品コード"_s, u"同じ属性名が既に存在しています。"_s},
        // Another entity's name is no clash; another case is another name.
        {u"顧客名"_s, u""_s},
        {u"Product_Code"_s, u""_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        krtest::MsgBoxRecorder boxes;
        const bool ok = rows.setData(rows.index(row, 0), c.text, Qt::EditRole);
        EXPECT_EQ(ok, c.message.isEmpty());
        if (!ok) {
            ASSERT_EQ(boxes.seen.size(), 1);
            EXPECT_EQ(boxes.seen.first().text, c.message);
            // After a refusal the cell must still show the name the attribute has, not the typed
            // text.
            EXPECT_EQ(rows.Text(row, 0), a->Name());
        } else {
            EXPECT_EQ(a->Name(), c.text);
            EXPECT_EQ(a->ColumnName(), u"PRODUCT_NAME"_s);
        }
    }
    // The column name the new name gives is taken by another column.
    gOption.LNameSync = nsAlSync;
    krtest::MsgBoxRecorder boxes;
    EXPECT_FALSE(rows.setData(rows.index(row, 0), u"product_code"_s, Qt::EditRole));
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen.first().text, u"同じカラム名が既に存在しています。"_s);
    EXPECT_EQ(a->ColumnName(), u"PRODUCT_NAME"_s);
    // Accepted: the column name follows into its cell.
    EXPECT_TRUE(rows.setData(rows.index(row, 0), u"label"_s, Qt::EditRole));
    EXPECT_EQ(a->ColumnName(), u"LABEL"_s);
    EXPECT_EQ(rows.Text(row, 1), u"LABEL"_s);
}

TEST_F(AttrRowsTest, DeleteRefusesKeysInUseAndRefreshesForeignKeys)
{
    TkrAttribute *fk = Attr(u"注文明細"_s, u"商品コード"_s);
    TkrAttribute *pk = Attr(u"商品"_s, u"商品コード"_s);
    TkrAttribute *indexed = Attr(u"商品"_s, u"商品名"_s); // in the index 商品名索引
    TkrAttribute *plain = Attr(u"注文"_s, u"注文日"_s);
    // Makes sure the sample attribute really is a foreign key; otherwise the refusal below would
    // prove nothing.
    ASSERT_GT(fk->FKItems().Count(), 0);
    const QString refused = u"外部キー、インデックスで使用しているため、削除できません。"_s;
    // One held attribute refuses the whole selection, although the other could go.
    EXPECT_EQ(TkrAttrRows::DeleteRefusal({plain, fk}), refused);
    EXPECT_EQ(TkrAttrRows::DeleteRefusal({indexed}), refused);
    // The primary key is no index that holds a column back.
    EXPECT_EQ(TkrAttrRows::DeleteRefusal({pk}), QString());
    // A primary-key column of a parent goes: no foreign-key item of any
    // attribute names it afterwards.
    const void *gone = pk;
    TkrAttrRows::FreeAttributes(m, {pk});
    EXPECT_FALSE(Attr(u"商品"_s, u"商品コード"_s));
    // The key loses the column as well, so it holds no pointer to the freed attribute. The key
    // object itself stays.
    EXPECT_TRUE(Entity(u"商品"_s)->PrimaryKey()->Columns().Count() == 0);
    // The references sit with the child attributes and not with the deleted one, so the whole
    // model is searched.
    for (TkrEntityInstance *e : m->Entities())
        for (TkrAttribute *a : e->Attributes())
            for (qsizetype i = 0; i < a->FKItems().Count(); ++i)
                EXPECT_NE(static_cast<const void *>(a->FKItems().GetAttr(i)), gone) << a->Name().toStdString();
    EXPECT_TRUE(m->Modified());
}

TEST_F(AttrRowsTest, DomainCreationLinksLikeAttributesAndReusesDomains)
{
    TkrAttrRows rows(m);
    rows.Refill();
    // The two product code attributes are alike; the product name and the order date have no
    // counterpart in the sample.
    const int a = rows.RowOf(Attr(u"商品"_s, u"商品コード"_s));
    const int b = rows.RowOf(Attr(u"注文明細"_s, u"商品コード"_s));
    const int lone = rows.RowOf(Attr(u"商品"_s, u"商品名"_s));
    const int date = rows.RowOf(Attr(u"注文"_s, u"注文日"_s));
    // A like attribute elsewhere, or a single row, enables the creation.
    EXPECT_TRUE(rows.HasLikeAttribute(a));
    EXPECT_FALSE(rows.HasLikeAttribute(lone));
    EXPECT_TRUE(rows.CanCreateDomain({lone}));
    // Two rows without a like attribute do not enable the creation, but one row with a like
    // attribute in the selection is enough.
    EXPECT_FALSE(rows.CanCreateDomain({lone, date}));
    EXPECT_TRUE(rows.CanCreateDomain({lone, a}));

    // The count before the call is also the position of the new domain, since new domains are
    // appended.
    const qsizetype before = m->Domains().Count();
    QList<int> both{a, b};
    // Row numbers depend on the current sort, so the selection is put into ascending order as a
    // list would deliver it.
    std::sort(both.begin(), both.end());
    // The result counts the linked attributes, not the domains: two attributes, one new domain.
    EXPECT_EQ(rows.CreateDomains(both), 2);
    ASSERT_EQ(m->Domains().Count(), before + 1);
    TkrDomain *d = m->Domains()[before];
    // Name, type and length are taken over from the attributes.
    EXPECT_EQ(d->Name(), u"商品コード"_s);
    EXPECT_EQ(d->DataType(), u"VARCHAR2"_s);
    EXPECT_EQ(d->DataLength(), 20);
    EXPECT_EQ(Attr(u"商品"_s, u"商品コード"_s)->Domain(), d);
    EXPECT_EQ(Attr(u"注文明細"_s, u"商品コード"_s)->Domain(), d);
    // The domain cell is already up to date without a Refill.
    EXPECT_EQ(rows.Text(a, rows.ColDomain()), u"商品コード"_s);
    // With domains set the rows no longer enable it (two rows).
    EXPECT_FALSE(rows.CanCreateDomain(both));

    // A second run finds that domain instead of making another.
    Attr(u"商品"_s, u"商品コード"_s)->SetDomainObject(nullptr);
    Attr(u"注文明細"_s, u"商品コード"_s)->SetDomainObject(nullptr);
    rows.Refill();
    // The result is 2 again because both attributes are linked anew, while the number of domains
    // does not change.
    EXPECT_EQ(rows.CreateDomains(both), 2);
    EXPECT_EQ(m->Domains().Count(), before + 1);
    EXPECT_EQ(Attr(u"商品"_s, u"商品コード"_s)->Domain(), d);

    // A lone attribute gets a domain of its own, unique in name.
    auto *clash = new TkrDomain(m, m->MaxID());
    clash->SetName(u"商品名"_s);
    clash->SetColumnName(u"OTHER"_s);
    clash->SetDataType(u"CHAR"_s);
    rows.Refill();
    // The row is looked up again because the Refill before it may have moved it.
    EXPECT_EQ(rows.CreateDomains({rows.RowOf(Attr(u"商品"_s, u"商品名"_s))}), 1);
    TkrDomain *own = Attr(u"商品"_s, u"商品名"_s)->Domain();
    ASSERT_TRUE(own);
    EXPECT_NE(own, clash);
    EXPECT_EQ(own->Name(), u"商品名1"_s);
    EXPECT_EQ(own->ColumnName(), u"PRODUCT_NAME"_s);
}

TEST_F(AttrRowsTest, DomainChangeRewritesTheRowsOnly)
{
    auto *d = new TkrDomain(m, m->MaxID());
    d->SetName(u"名称"_s);
    d->SetColumnName(u"NAME"_s);
    d->SetDataType(u"VARCHAR2"_s);
    d->SetDataLength(200);
    // Shows as "*" in the required column, which is directly to the right of the data type.
    d->SetNotNull(true);
    TkrAttrRows rows(m);
    rows.Refill();
    const int r = rows.RowOf(Attr(u"商品"_s, u"商品名"_s));
    // The attribute takes over the domain's type and length, so the type cell reads VARCHAR2(200).
    // The cells of the given row are rewritten where they stand.
    rows.ApplyDomain({r}, d);
    EXPECT_EQ(rows.Text(r, rows.ColDomain()), u"名称"_s);
    EXPECT_EQ(rows.Text(r, rows.ColDataType()), u"VARCHAR2(200)"_s);
    EXPECT_EQ(rows.Text(r, rows.ColDataType() + 1), u"*"_s);
    EXPECT_EQ(rows.RowOf(Attr(u"商品"_s, u"商品名"_s)), r) << "no refill, no sort";
    // A null domain removes the link, and both the cell and the attribute must show it.
    rows.ApplyDomain({r}, nullptr);
    EXPECT_EQ(rows.Text(r, rows.ColDomain()), QString());
    EXPECT_FALSE(Attr(u"商品"_s, u"商品名"_s)->Domain());
}

} // namespace
