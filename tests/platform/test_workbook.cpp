// The workbook layer on its own: values, sheet names, sheet and range copies,
// saving, and damaged input.
#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "platform/workbook.h"
#include "platform/xlsxmodel.h"
#include "platform/xlsxvalues.h"
#include "support/memlimit.h"
#include "xlsxtestutil.h"

using namespace Qt::StringLiterals;

namespace {

// The folder comes from the environment variable KR_TEST_FIXTURES, which the test run has to set.
// Without it qEnvironmentVariable gives an empty text, the path starts at "/xlsx/" and the tests
// that open a fixture cannot find their file.
QString Fixture(const QString &name)
{
    return qEnvironmentVariable("KR_TEST_FIXTURES") + u"/xlsx/"_s + name;
}

// The workbook's sheet-level names as "localSheetId:name:text".
QStringList SheetNames(const QString &path)
{
    // The document is parsed without namespace processing, so the tag is matched as it is written.
    // A workbook part that writes its elements with a prefix, as handmade.xlsx does with "x:",
    // would give an empty list here; the tests that call this helper use fixtures with plain
    // names.
    QDomDocument doc;
    doc.setContent(xlsxtest::PackageParts(path).value(u"xl/workbook.xml"_s));
    QStringList out;
    const QDomNodeList names = doc.elementsByTagName(u"definedName"_s);
    for (int i = 0; i < names.size(); ++i) {
        const QDomElement e = names.at(i).toElement();
        // A name that belongs to the whole workbook has no localSheetId, so its line starts with
        // the colon, as ":Both:..." does in DefinedNamesFollowTheirSheets. The id counts sheets
        // from 0, while Sheets() counts from 1.
        out << e.attribute(u"localSheetId"_s) + u':' + e.attribute(u"name"_s) + u':' + e.text();
    }
    // Sorted, so that a test compares which names exist and not the order they are stored in. An
    // expected list has to be in sorted order too.
    out.sort();
    return out;
}

// Writes the parts to path with one of them replaced; returns path.
QString WithPart(const QMap<QString, QByteArray> &parts, const QString &name, const QByteArray &data,
                 const QString &path)
{
    // The replacement happens only for a name that is already a key of parts. For any other name
    // data goes unused and the package is written as it was, so a mistyped name shows up only in
    // the checks that follow.
    QList<QPair<QString, QByteArray>> list;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        list.append({it.key(), it.key() == name ? data : it.value()});
    xlsxtest::WritePackage(path, list);
    return path;
}

// Saves and opens again, so every check sees what a file holds.
std::unique_ptr<TkrWorkbook> Reopen(TkrWorkbook &book, const QTemporaryDir &dir,
                                    const QString &name = u"out.xlsx"_s)
{
    // Calls with the same dir and name write the same file, so a test that needs two saved states
    // side by side passes another name. Tests also read "out.xlsx" afterwards to look at the
    // stored XML, which then holds what the latest call saved.
    const QString path = dir.filePath(name);
    book.SaveAs(path);
    // The problems are joined to one text and compared with the empty one, so a failure prints
    // what is wrong with the package and not just that something is.
    EXPECT_EQ(xlsxtest::PackageProblems(path).join(u'\n').toStdString(), "");
    // The returned workbook is a second object, built from the file. The one passed in stays
    // usable, and pointers to its sheets have nothing to do with the sheets of the new one.
    return TkrWorkbook::Open(path);
}

// The general text keeps 15 significant digits: 1/3 ends after fifteen 3s, and 123456789012345,
// which has exactly 15, stays plain. Larger or smaller magnitudes turn to an exponent with a
// capital E, a sign and at least two digits, so 1.5e-7 becomes "1.5E-07".
TEST(Workbook, GeneralTextOfNumbers)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {{1.0, "1"},
                 {0, "0"},
                 {-2.5, "-2.5"},
                 {0.1, "0.1"},
                 {1.0 / 3, "0.333333333333333"},
                 {123456789012345.0, "123456789012345"},
                 {1e20, "1E+20"},
                 {1.5e-7, "1.5E-07"},
                 {100000, "100000"}};
    for (const auto &c : cases)
        EXPECT_EQ(krXlsxGeneralText(c.value), QString::fromLatin1(c.text)) << c.value;
}

// The same serial goes through each format, so a difference in the text comes from the format
// alone. The letters mm depend on their neighbours: after yyyy they give the month 01, before ss
// they give the minutes 07.
TEST(Workbook, DatesByTheirNumberFormat)
{
    // 2024-01-05 14:07:09
    const double serial = krXlsxDateTimeToSerial(QDateTime(QDate(2024, 1, 5), QTime(14, 7, 9)), false);
    // Quoted parts of a format come out as they are, the bracketed locale mark gives no text, and
    // aaa gives the Japanese short weekday: 2024-01-05 was a Friday, hence 金. With AM/PM in the
    // format the hour 14 is written as 2.
    const struct
    {
        const char16_t *format;
        const char16_t *text;
    } cases[] = {{u"yyyy/mm/dd", u"2024/01/05"},
                 {u"yyyy/m/d", u"2024/1/5"},
                 {u"yyyy\"年\"m\"月\"d\"日\"", u"2024年1月5日"},
                 {u"yyyy-mm-dd h:mm:ss", u"2024-01-05 14:07:09"},
                 {u"h:mm AM/PM", u"2:07 PM"},
                 {u"[$-411]yyyy/mm/dd (aaa)", u"2024/01/05 (金)"},
                 {u"d-mmm-yy", u"5-Jan-24"},
                 {u"mm:ss", u"07:09"}};
    for (const auto &c : cases)
        EXPECT_EQ(krXlsxFormatDate(serial, QString::fromUtf16(c.format), false), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.format).toStdString();
    // Whether a number is a date is decided from its format's letters outside quotes. The quoted 日
    // in the third format is mere text, so a cell with it stays a number.
    EXPECT_TRUE(krXlsxIsDateFormat(u"yyyy/mm/dd"_s));
    EXPECT_FALSE(krXlsxIsDateFormat(u"#,##0.00"_s));
    EXPECT_FALSE(krXlsxIsDateFormat(u"0.00\"日\""_s));
    // The 1900 system's day that never was: serial 60 is 1900-02-29 there.
    EXPECT_EQ(krXlsxSerialToDateTime(1, false).date(), QDate(1900, 1, 1));
    // January, February and 1 March 1900 make 31 + 28 + 1 = 60 real days, yet the serial is 61,
    // because 60 is taken by the day that never was. Serials from 61 on are therefore one ahead of
    // a plain count of days.
    EXPECT_EQ(krXlsxSerialToDateTime(61, false).date(), QDate(1900, 3, 1));
    EXPECT_EQ(krXlsxSerialToDateTime(45296, false).date(), QDate(2024, 1, 5));
    // With the second argument true the count starts at 0 on 1904-01-01, so the same serial means
    // another day in the two systems. Callers have to pass the setting of the workbook the serial
    // came from.
    EXPECT_EQ(krXlsxSerialToDateTime(0, true).date(), QDate(1904, 1, 1));
}

// Names are tried one after the other on the same sheet, and an accepted one stays until the next
// is accepted. The order of the cases matters: the last accepted name, the one with the emoji, is
// the one the save after the loop checks.
TEST(Workbook, SheetNameRefusals)
{
    auto book = TkrWorkbook::Add();
    TkrWorksheet *first = book->ActiveSheet();
    first->SetName(u"定義"_s);
    TkrWorksheet *second = book->AddSheet();
    // The limit is 31 characters and not bytes, as 31 times 表 passes. The quote is refused only at
    // either end, and "History" is refused in any case of letters but not as part of a longer
    // word. A surrogate is refused when it stands alone and accepted in a pair.
    const struct
    {
        QString name;
        bool accepted;
    } cases[] = {{u""_s, false},
                 {QString(31, u'a'), true},
                 {QString(32, u'a'), false},
                 {QString(31, u'表'), true},
                 {u"a[b"_s, false},
                 {u"a]b"_s, false},
                 {u"a:b"_s, false},
                 {u"a*b"_s, false},
                 {u"a?b"_s, false},
                 {u"a/b"_s, false},
                 {u"a\\b"_s, false},
                 {u"'quoted"_s, false},
                 {u"quoted'"_s, false},
                 {u"it's"_s, true},
                 {u"History"_s, false},
                 {u"history"_s, false},
                 {u"Histories"_s, true},
                 {u"定義"_s, false}, // the other sheet's name
                 {u"DEF"_s, true},
                 {u"(2)"_s, true},
                 // Characters the workbook part cannot carry, or carries changed.
                 {u"a\x01z"_s, false},
                 {u"tab\tname"_s, false},
                 {u"line\nbreak"_s, false},
                 {u"a\uFFFFb"_s, false},
                 {u"a"_s + QChar(0xD800), false},
                 {u"a"_s + QChar(0xDC00) + u"b"_s, false},
                 {u"絵文字\U0001F600"_s, true}};
    for (const auto &c : cases) {
        // Remembered for the refusal branch: SetName must throw before it changes anything, since
        // callers such as the retry in the next test go on using the sheet after a refusal.
        const QString before = second->Name();
        bool accepted = true;
        try {
            second->SetName(c.name);
        } catch (const EkrError &e) {
            accepted = false;
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_EQ(second->Name(), before) << "a refused name changes nothing";
        }
        EXPECT_EQ(accepted, c.accepted) << c.name.toStdString();
        if (accepted)
            EXPECT_EQ(second->Name(), c.name);
    }
    // An accepted name is written so that the workbook opens again.
    QTemporaryDir dir;
    // The index is taken from the sheet in memory and used on the reopened workbook, which works
    // because a save keeps the order of the sheets.
    auto back = Reopen(*book, dir);
    EXPECT_EQ(back->Sheets(second->Index())->Name(), u"絵文字\U0001F600"_s);
    // Taken ignoring case, but a sheet may change the case of its own name.
    second->SetName(u"Body"_s);
    // The clash is looked for among the other sheets, ignoring case: "BODY" fails on the first
    // sheet while the second is called "Body". On the second sheet the same name passes, because a
    // sheet does not clash with itself.
    EXPECT_THROW(first->SetName(u"BODY"_s), EkrError);
    second->SetName(u"BODY"_s);
    EXPECT_EQ(second->Name(), u"BODY"_s);
    // Lookup by name ignores case as well, and gives the same object as before the rename. Two
    // names that differ only in case could not be told apart here, which is why SetName refuses
    // them.
    EXPECT_EQ(book->Sheets(u"body"_s), second);
}

// The definition documents name sheets with up to 31 characters of an
// object's name and, refused, with 30 characters and the object's number.
TEST(Workbook, RenameRetryAsTheDocumentsDoIt)
{
    // Three sheets are made by copying the first twice, then all get the same 40-character name.
    // The first takes the 31 characters; the second and third are refused and fall back to 30
    // characters and their number.
    auto book = TkrWorkbook::Add();
    TkrWorksheet *form = book->ActiveSheet();
    for (int i = 0; i < 2; ++i)
        form->Copy(book->ActiveSheet());
    const QString longName = QString(40, u'顧');
    for (int i = 0; i < 3; ++i) {
        TkrWorksheet *s = book->Sheets(i + 1);
        try {
            s->SetName(longName.left(31));
        } catch (const EkrError &) {
            // 30 characters and one digit make 31, just within the limit. A number of two digits
            // would make 32, which SetName refuses, so a caller with more objects has to cut the
            // name shorter.
            s->SetName(longName.left(30) + QString::number(i));
        }
    }
    EXPECT_EQ(book->Sheets(1)->Name(), longName.left(31));
    EXPECT_EQ(book->Sheets(2)->Name(), longName.left(30) + u"1"_s);
    EXPECT_EQ(book->Sheets(3)->Name(), longName.left(30) + u"2"_s);
}

// One cell for each kind of value, written, saved and read from the file. Text() gives what the
// cell shows and Value() the typed value, and both are checked where they differ.
TEST(Workbook, ValuesRoundTrip)
{
    QTemporaryDir dir;
    auto book = TkrWorkbook::Add();
    TkrWorksheet *s = book->ActiveSheet();
    EXPECT_EQ(s->Name(), u"Sheet1"_s);
    s->SetValue(1, 1, u"顧客マスタ"_s);
    s->SetValue(1, 2, 1.0);
    s->SetValue(1, 3, 42);
    s->SetValue(1, 4, true);
    s->SetValue(1, 5, false);
    // A date is stored as a number and is known as a date only through its cell's number format.
    // SetValue therefore has to set a format too, and the text "2024/1/5" read back below comes
    // from it.
    s->SetValue(2, 1, QDate(2024, 1, 5));
    s->SetValue(2, 2, u"  lead and trail  "_s);
    s->SetValue(2, 3, u"line1\nline2"_s);
    // The format writes a control character as _xHHHH_, so a text that already holds "_x0041_"
    // must have its underscore escaped. Otherwise it would read back as "A". The & and the angle
    // brackets check the XML escaping beside it.
    s->SetValue(2, 4, u"ctrl\x01 and _x0041_ & <tag>"_s);
    s->SetValue(2, 5, 0.1);
    // The cell is filled first, so that the next line has something to clear. Reading it back must
    // give an invalid QVariant and not an empty text.
    s->SetValue(3, 3, u"gone"_s);
    s->SetValue(3, 3, QString()); // the empty text clears
    auto back = Reopen(*book, dir);
    TkrWorksheet *r = back->Sheets(1);
    EXPECT_EQ(r->Text(1, 1), u"顧客マスタ"_s);
    EXPECT_EQ(r->Text(1, 2), u"1"_s);
    EXPECT_EQ(r->Value(1, 2).toDouble(), 1.0);
    EXPECT_EQ(r->Text(1, 3), u"42"_s);
    EXPECT_EQ(r->Text(1, 4), u"True"_s);
    EXPECT_EQ(r->Value(1, 4), QVariant(true));
    EXPECT_EQ(r->Text(1, 5), u"False"_s);
    EXPECT_EQ(r->Value(2, 1).toDateTime().date(), QDate(2024, 1, 5));
    EXPECT_EQ(r->Text(2, 1), u"2024/1/5"_s);
    EXPECT_EQ(r->Text(2, 2), u"  lead and trail  "_s);
    EXPECT_EQ(r->Text(2, 3), u"line1\nline2"_s);
    EXPECT_EQ(r->Text(2, 4), u"ctrl\x01 and _x0041_ & <tag>"_s);
    EXPECT_EQ(r->Text(2, 5), u"0.1"_s);
    EXPECT_FALSE(r->Value(3, 3).isValid());
    // Reading a cell that was never written is no error: the text is empty. Only rows and columns
    // outside the sheet's limits throw, as RowsAndColumnsBelowOneAreRefused shows.
    EXPECT_EQ(r->Text(9, 9), QString());
}

// What was written reads back at once, before any save: a date written
// into a cell is its date, not the first day of the serials.
TEST(Workbook, WrittenValuesReadBackBeforeASave)
{
    // No save happens before the first checks, so they exercise the values held in memory. Row
    // numbers follow the order of the cases: row 1 is the QDate and row 2 is noon, and the checks
    // after the loop rely on that.
    auto book = TkrWorkbook::Add();
    TkrWorksheet *s = book->ActiveSheet();
    // The time matters: the cell's text shows the day alone, but Value() must still give 12:00,
    // before and after the save. A value cut down to its day would pass the text check and fail
    // that one.
    const QDateTime noon(QDate(1999, 12, 31), QTime(12, 0));
    const struct
    {
        QVariant value;
        QString text;
    } cases[] = {{QDate(2024, 1, 5), u"2024/1/5"_s},
                 {noon, u"1999/12/31"_s},
                 {2.5, u"2.5"_s},
                 {7, u"7"_s},
                 {true, u"True"_s},
                 {u"文字"_s, u"文字"_s}};
    int row = 0;
    for (const auto &c : cases) {
        s->SetValue(++row, 1, c.value);
        EXPECT_EQ(s->Text(row, 1), c.text) << row;
    }
    EXPECT_EQ(s->Value(1, 1).toDateTime().date(), QDate(2024, 1, 5));
    EXPECT_EQ(s->Value(2, 1).toDateTime(), noon);
    // A date over a cell that already shows dates.
    s->SetValue(1, 1, QDate(2000, 2, 29));
    EXPECT_EQ(s->Text(1, 1), u"2000/2/29"_s);
    // And the same after a save.
    QTemporaryDir dir;
    auto back = Reopen(*book, dir);
    EXPECT_EQ(back->Sheets(1)->Text(1, 1), u"2000/2/29"_s);
    EXPECT_EQ(back->Sheets(1)->Value(2, 1).toDateTime(), noon);
}

// A workbook without a view opens on its first sheet: making another sheet
// active writes a view, so the choice is not lost on save.
TEST(Workbook, ActiveSheetIsKeptWhenTheWorkbookHasNoView)
{
    QTemporaryDir dir;
    QMap<QString, QByteArray> parts = xlsxtest::PackageParts(Fixture(u"calc-written.xlsx"_s));
    QByteArray bookXml = parts.value(u"xl/workbook.xml"_s);
    // The views are cut out of the XML as bytes, from the opening tag to the end of the closing
    // one. The fixture has to hold exactly these tags; the assertion below stops the test if the
    // opening tag is not found.
    const qsizetype from = bookXml.indexOf("<bookViews>");
    const qsizetype to = bookXml.indexOf("</bookViews>") + int(qstrlen("</bookViews>"));
    ASSERT_GT(from, 0);
    bookXml.remove(from, to - from);
    auto book = TkrWorkbook::Open(WithPart(parts, u"xl/workbook.xml"_s, bookXml, dir.filePath(u"in.xlsx"_s)));
    // Without a view the first sheet counts as active. Had another been active already, activating
    // sheet 2 might have changed nothing and the test would prove little.
    ASSERT_EQ(book->ActiveSheet(), book->Sheets(1));
    book->Sheets(2)->Activate();
    auto back = Reopen(*book, dir);
    EXPECT_EQ(back->ActiveSheet()->Name(), book->Sheets(2)->Name());
    // Back on the first sheet, nothing needs a view.
    back->Sheets(1)->Activate();
    // Saved under another name, so that the file "back" was opened from stays as it was. Going
    // back to the first sheet has to win over the view the earlier save wrote for the second.
    auto again = Reopen(*back, dir, u"again.xlsx"_s);
    EXPECT_EQ(again->ActiveSheet()->Name(), back->Sheets(1)->Name());
}

// Rows, columns and sheets count from 1, so 0 is the nearest wrong value. Each of these calls must
// throw an EkrError of its own accord, for reading as well as writing, and for a range through its
// corner or its destination.
TEST(Workbook, RowsAndColumnsBelowOneAreRefused)
{
    auto book = TkrWorkbook::Add();
    TkrWorksheet *s = book->ActiveSheet();
    EXPECT_THROW(s->Value(0, 1), EkrError);
    EXPECT_THROW(s->Text(1, 0), EkrError);
    EXPECT_THROW(s->SetValue(-1, 1, 1), EkrError);
    EXPECT_THROW(s->SetValue(1, TkrWorksheet::kMaxColumns + 1, 1), EkrError);
    // A range is given as first row, first column, last row, last column. Here the first row is 0
    // while the rest is in order, so one bad corner is enough for a refusal.
    EXPECT_THROW(s->Values({0, 1, 2, 2}), EkrError);
    EXPECT_THROW(s->CopyRange({1, 1, 2, 2}, 0, 1), EkrError);
    EXPECT_THROW(s->SetColumnWidth(0, 10), EkrError);
    EXPECT_THROW(book->Sheets(0), EkrError);
    // A new workbook holds one sheet, so index 2 is one past the end.
    EXPECT_THROW(book->Sheets(2), EkrError);
}

// The range is rows 3 to 5 by columns 2 to 5, three rows of four cells, but the values given are
// two rows of three. The "old" text at row 5, column 5 lies inside the range with no value for it,
// and has to go.
TEST(Workbook, RangesInOneCall)
{
    QTemporaryDir dir;
    auto book = TkrWorkbook::Add();
    TkrWorksheet *s = book->ActiveSheet();
    s->SetValue(5, 5, u"old"_s);
    s->SetValues({3, 2, 5, 5}, {{u"a"_s, 1, true}, {u"b"_s, QVariant(), 2.5}});
    auto back = Reopen(*book, dir);
    // Values() gives the full rectangle of the range: three rows of four, with an invalid QVariant
    // for an empty cell. A caller can index it by row and column without asking for the size
    // first.
    const QList<QVariantList> v = back->Sheets(1)->Values({3, 2, 5, 5});
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0], (QVariantList{u"a"_s, 1.0, true, QVariant()}));
    EXPECT_EQ(v[1], (QVariantList{u"b"_s, QVariant(), 2.5, QVariant()}));
    EXPECT_EQ(v[2], (QVariantList{QVariant(), QVariant(), QVariant(), QVariant()}))
        << "cells beyond the rows are cleared";
}

TEST(Workbook, ReadsWhatOtherProgramsWrite)
{
    // openpyxl's cells; the same workbook saved again by LibreOffice (shared
    // strings, cached formula results).
    for (const QString &name : {u"openpyxl-kinds.xlsx"_s, u"calc-written.xlsx"_s}) {
        SCOPED_TRACE(name.toStdString());
        auto book = TkrWorkbook::Open(Fixture(name));
        // Asserted and not just expected: the lookups below assume both sheets, and the hidden one
        // is reached through a pointer without a further check.
        ASSERT_EQ(book->SheetCount(), 2);
        TkrWorksheet *s = book->Sheets(u"一覧"_s);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Text(1, 1), u"名前"_s);
        EXPECT_EQ(s->Text(1, 2), u"1"_s);
        EXPECT_EQ(s->Text(1, 3), u"2.5"_s);
        EXPECT_EQ(s->Text(1, 4), u"True"_s);
        EXPECT_EQ(s->Text(1, 5), u"False"_s);
        EXPECT_EQ(s->Text(2, 1), u"顧客マスタ"_s);
        EXPECT_EQ(s->Text(2, 2), u"123456789012345"_s);
        // The text is made from the stored number by the general rules, so one millionth below
        // zero reads "-1E-06" from both files, however each program wrote its digits.
        EXPECT_EQ(s->Text(2, 3), u"-1E-06"_s);
        EXPECT_EQ(s->Text(2, 4), u"2024/01/05"_s);
        // The range {3, 1, 4, 3} is A3:C4. The whole list is compared, so an area read twice or
        // one too many fails as well.
        EXPECT_EQ(s->MergedCells(), QList<TkrCellRange>({{3, 1, 4, 3}}));
        EXPECT_DOUBLE_EQ(s->RowHeight(2), 30);
        EXPECT_TRUE(s->Visible());
        EXPECT_FALSE(book->Sheets(u"隠し"_s)->Visible());
        // Hiding a sheet affects only what is shown. It still counts in SheetCount and in the
        // index, and its cells are read like those of other sheets.
        EXPECT_EQ(book->Sheets(2)->Text(1, 1), u"hidden text"_s);
    }
    auto calc = TkrWorkbook::Open(Fixture(u"calc-written.xlsx"_s));
    // The formula in E2 is B1+C1, with 1 and 2.5 in those cells, so the cached result is 3.5. This
    // is checked outside the loop, for the file whose formula results are cached.
    EXPECT_EQ(calc->Sheets(1)->Text(2, 5), u"3.5"_s) << "a formula gives its cached value";
}

// Column C holds cells of a shared formula, read here by their cached results 4 and 6;
// OverwritingASharedFormulaKeepsItsOtherCellsValid changes the same cells. An error value reads as
// its text, and the number in B3 reads as a date and time through its format.
TEST(Workbook, ReadsRareCellKinds)
{
    auto book = TkrWorkbook::Open(Fixture(u"handmade.xlsx"_s));
    TkrWorksheet *s = book->Sheets(u"Data"_s);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Text(1, 1), u"太字 と普通"_s) << "runs joined, phonetic runs left out";
    EXPECT_EQ(s->Text(1, 3), u"4"_s);
    EXPECT_EQ(s->Text(2, 3), u"6"_s);
    EXPECT_EQ(s->Text(2, 1), u"ab"_s);
    EXPECT_EQ(s->Text(3, 1), u"#DIV/0!"_s);
    EXPECT_EQ(s->Value(3, 2).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(12, 30)));
    EXPECT_EQ(s->Text(3, 4), u"tab\tend"_s);
    EXPECT_EQ(s->MergedCells(), QList<TkrCellRange>({{1, 1, 1, 2}}));
}

// The rows of a sheet are read by a scanner of our own: what XML allows
// reads, what it does not is refused.
TEST(Workbook, SheetRowsAsXmlAllowsThem)
{
    QTemporaryDir dir;
    const auto parts = xlsxtest::PackageParts(Fixture(u"handmade.xlsx"_s));
    // Builds a workbook whose rows are exactly the given bytes: everything from the opening tag of
    // sheetData to the end of its closing tag is swapped. The 14 is the length of
    // "</x:sheetData>". The prefix x: has to be used in the rows too, as the rest of the part
    // declares it.
    auto withRows = [&](const QByteArray &rows) {
        QByteArray sheet = parts.value(u"xl/sheets/data.xml"_s);
        const qsizetype from = sheet.indexOf("<x:sheetData>");
        const qsizetype to = sheet.indexOf("</x:sheetData>") + 14;
        sheet.replace(from, to - from, rows);
        QList<QPair<QString, QByteArray>> list;
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            list.append({it.key(), it.key() == u"xl/sheets/data.xml"_s ? sheet : it.value()});
        const QString path = dir.filePath(u"rows.xlsx"_s);
        QFile::remove(path);
        xlsxtest::WritePackage(path, list);
        return path;
    };
    // Accepted forms are single quotes, blanks round the equals sign, references, CDATA, comments,
    // a row and cell without r, which then count as the first, and CR LF read as LF. Refused are
    // mismatched or missing end tags, an unknown entity, an unquoted or repeated attribute, a
    // reference to character 0 and an end tag too many.
    const struct
    {
        const char *rows;
        const char16_t *a1; // nullptr: refused
    } cases[] = {
        {"<x:sheetData><x:row r='1'><x:c r = \"A1\" "
         "t='inlineStr'><x:is><x:t>a&amp;b&#x41;&#12354;</x:t></x:is></x:c>"
         "</x:row></x:sheetData>",
         u"a&bAあ"},
        {"<x:sheetData>\r\n<!-- note --><x:row><x:c t=\"inlineStr\"><x:is><x:t><![CDATA[<raw> & "
         "]]></x:t></x:is></x:c>"
         "</x:row></x:sheetData>",
         u"<raw> & "},
        {"<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" "
         "t=\"str\"><x:v>line\r\nend</x:v></x:c></x:row></x:sheetData>",
         u"line\nend"},
        {"<x:sheetData/>", u""},
        {"<x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:row></x:sheetData>", nullptr},
        {"<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"str\"><x:v>&nbsp;</x:v></x:c></x:row></x:sheetData>",
         nullptr},
        {"<x:sheetData><x:row r=1><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row></x:sheetData>", nullptr},
        {"<x:sheetData><x:row r=\"1\" r=\"2\"/></x:sheetData>", nullptr},
        {"<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"str\"><x:v>&#0;</x:v></x:c></x:row></x:sheetData>",
         nullptr},
        {"<x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row>", nullptr},
        {"<x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row></x:sheetData></x:sheetData>",
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        const QString path = withRows(QByteArray(c.rows));
        try {
            auto book = TkrWorkbook::Open(path);
            // Reaching this line means that Open accepted the rows, so a case marked with nullptr
            // fails here. The refused cases have to leave through the catch below, where a case
            // with an expected text fails instead.
            ASSERT_TRUE(c.a1) << "read";
            EXPECT_EQ(book->Sheets(1)->Text(1, 1), QString::fromUtf16(c.a1));
        } catch (const EkrWorkbookError &e) {
            EXPECT_FALSE(c.a1) << e.what();
        }
    }
}

// The fuzz seed of XML's own shapes reads as XML says, and keeps its texts
// through a save: rows and cells out of order, split CDATA, CR LF ends
// (a character reference keeps its CR), a processing instruction inside a
// cell, a name of character references and a sheet part in UTF-16.
TEST(Workbook, TheXmlShapesSeedReadsAsXmlSaysAndSavesTheSame)
{
    QTemporaryDir dir;
    auto book = TkrWorkbook::Open(Fixture(u"seed-xml-shapes.xlsx"_s));
    // Both passes make the same checks. The first sees the seed as it was delivered, the second
    // sees it after this code has written it, so a shape that is read well but written wrongly
    // fails under the trace "saved".
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "saved" : "read");
        ASSERT_EQ(book->SheetCount(), 2);
        const TkrWorksheet *s = book->Sheets(1);
        EXPECT_EQ(s->Name(), u"表\u30001"_s);
        EXPECT_EQ(s->Text(1, 1), u"a\U0001F600b"_s);
        EXPECT_EQ(s->Value(1, 2), QVariant(1.5));
        EXPECT_EQ(s->Text(2, 1), u"  \n  "_s);
        EXPECT_EQ(s->RowHeight(2), 20);
        // The LF after "line" comes from a plain line end, which XML reads as LF. The CR at the
        // end was given as a character reference and has to survive, so the writer must put out a
        // reference again: a bare CR would come back as LF in the second pass.
        EXPECT_EQ(s->Text(3, 1), u"line\nend\r\n"_s);
        EXPECT_EQ(s->Text(3, 3), u"<raw> & ]]> text"_s);
        EXPECT_EQ(s->UsedRange(), (TkrCellRange{1, 1, 3, 3}));
        EXPECT_EQ(book->Sheets(2)->Text(1, 1), u"二字"_s);
        // The old workbook is replaced only after the new one has been opened. At the end of the
        // second pass the book is saved over the very file it was opened from, so saving must not
        // depend on that file staying as it was.
        book = Reopen(*book, dir);
    }
}

TEST(Workbook, UnknownPartsAndUntouchedPartsStayAsTheyWere)
{
    QTemporaryDir dir;
    const QString in = Fixture(u"handmade.xlsx"_s);
    // The workbook is saved before anything is changed, then edited and saved a second time. The
    // order matters, since the first comparison holds only while no sheet has been touched.
    auto book = TkrWorkbook::Open(in);
    const QString out = dir.filePath(u"same.xlsx"_s);
    book->SaveAs(out);
    // What is compared is the unpacked content of each part. The bytes of the two zip files may
    // differ, as packing is not covered by the promise.
    EXPECT_EQ(xlsxtest::PackageParts(out), xlsxtest::PackageParts(in))
        << "nothing changed, nothing rewritten";

    // Writing one cell rewrites that sheet only.
    book->Sheets(1)->SetValue(5, 1, u"new"_s);
    const QString out2 = dir.filePath(u"edited.xlsx"_s);
    book->SaveAs(out2);
    const auto before = xlsxtest::PackageParts(in);
    const auto after = xlsxtest::PackageParts(out2);
    // The same part names before and after: a new text in a cell must not bring a new part with
    // it. The loop below then allows a difference in the edited sheet alone.
    EXPECT_EQ(before.keys(), after.keys());
    for (const QString &name : before.keys())
        if (name != u"xl/sheets/data.xml")
            EXPECT_EQ(before.value(name), after.value(name)) << name.toStdString();
    EXPECT_EQ(xlsxtest::PackageProblems(out2).join(u'\n').toStdString(), "");
    auto back = TkrWorkbook::Open(out2);
    EXPECT_EQ(back->Sheets(1)->Text(5, 1), u"new"_s);
    EXPECT_EQ(back->Sheets(1)->Text(1, 1), u"太字 と普通"_s) << "the rich text kept";
    EXPECT_EQ(back->Sheets(1)->Text(3, 3), u"0"_s);
}

// In a shared formula one cell holds the text and the others point to it by the index si. C1 holds
// it here and C2 borrows it, so overwriting C1 has to give C2 a formula of its own while its value
// 6 stays.
TEST(Workbook, OverwritingASharedFormulaKeepsItsOtherCellsValid)
{
    QTemporaryDir dir;
    auto book = TkrWorkbook::Open(Fixture(u"handmade.xlsx"_s));
    TkrWorksheet *s = book->Sheets(1);
    s->SetValue(1, 3, u"no formula"_s); // the cell that holds the shared text
    auto back = Reopen(*book, dir);
    // The reopened workbook shows only values, so the stored XML is looked at directly. The file
    // is the one Reopen has just written.
    const QByteArray xml = xlsxtest::PackageParts(dir.filePath(u"out.xlsx"_s)).value(u"xl/sheets/data.xml"_s);
    EXPECT_FALSE(xml.contains("si=\"0\"")) << "no cell borrows a text that is gone";
    EXPECT_EQ(back->Sheets(1)->Text(2, 3), u"6"_s);
    EXPECT_EQ(back->Sheets(1)->Text(1, 3), u"no formula"_s);
}

TEST(Workbook, CopiedSheetKeepsTheForm)
{
    QTemporaryDir dir;
    auto book = TkrWorkbook::Open(Fixture(u"openpyxl-kinds.xlsx"_s));
    TkrWorksheet *form = book->Sheets(1);
    form->SetColumnWidth(3, 12);
    // Copy puts the new sheet before the sheet it is given, makes it the active one and returns
    // it. The pointer to the form stays valid although its index moves from 1 to 2, and the test
    // goes on using it.
    TkrWorksheet *copy = form->Copy(form);
    EXPECT_EQ(copy->Name(), u"一覧 (2)"_s);
    EXPECT_EQ(copy->Index(), 1);
    EXPECT_EQ(form->Index(), 2);
    EXPECT_EQ(book->ActiveSheet(), copy);
    // Copying "一覧 (2)" gives "一覧 (3)": the number at the end is counted on and not followed by a
    // second one. This copy also becomes the first and active sheet, which is checked after the
    // reload.
    TkrWorksheet *copy3 = book->ActiveSheet()->Copy(book->ActiveSheet());
    EXPECT_EQ(copy3->Name(), u"一覧 (3)"_s) << "a copy of a copy counts on";
    copy->SetName(u"顧客"_s);
    copy->SetValue(1, 1, u"changed in the copy"_s);
    auto back = Reopen(*book, dir);
    // Two sheets from the fixture and two copies. From here on the sheets are found by name,
    // because each copy has shifted the indexes.
    ASSERT_EQ(back->SheetCount(), 4);
    TkrWorksheet *c = back->Sheets(u"顧客"_s);
    TkrWorksheet *f = back->Sheets(u"一覧"_s);
    ASSERT_TRUE(c && f);
    EXPECT_EQ(c->Text(1, 1), u"changed in the copy"_s);
    EXPECT_EQ(f->Text(1, 1), u"名前"_s);
    EXPECT_EQ(c->Text(2, 4), u"2024/01/05"_s);
    EXPECT_EQ(c->MergedCells(), f->MergedCells());
    EXPECT_DOUBLE_EQ(c->ColumnWidth(1), f->ColumnWidth(1));
    EXPECT_DOUBLE_EQ(c->ColumnWidth(3), 12);
    EXPECT_DOUBLE_EQ(c->RowHeight(2), 30);
    EXPECT_EQ(back->ActiveSheet(), back->Sheets(1));
    // Each sheet has its own print area, naming itself.
    EXPECT_EQ(
        SheetNames(dir.filePath(u"out.xlsx"_s)),
        (QStringList{u"0:_xlnm.Print_Area:'一覧 (3)'!$A$1:$E$4"_s, u"1:_xlnm.Print_Area:'顧客'!$A$1:$E$4"_s,
                     u"2:_xlnm.Print_Area:'一覧'!$A$1:$E$4"_s}));
    const QByteArray wb = xlsxtest::PackageParts(dir.filePath(u"out.xlsx"_s)).value(u"xl/workbook.xml"_s);
    EXPECT_FALSE(wb.contains("tabSelected"));
    // Only the active sheet is selected, or the sheets open grouped.
    const auto parts = xlsxtest::PackageParts(dir.filePath(u"out.xlsx"_s));
    // The sheet parts are counted over the whole package and not looked up by name, as the part
    // numbers need not follow the order of the sheets. A copy that took the mark along from its
    // source would make the count 2.
    int selected = 0;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        if (it.key().startsWith(u"xl/worksheets/sheet"_s) && it.value().contains("tabSelected=\"1\""))
            ++selected;
    EXPECT_EQ(selected, 1);
}

// Names of the workbook and of several sheets follow copies, renames (also
// to a name another sheet just gave up) and deletes, before and after a
// reload; a sheet name inside a text literal is not a reference.
TEST(Workbook, DefinedNamesFollowTheirSheets)
{
    QTemporaryDir dir;
    auto parts = xlsxtest::PackageParts(Fixture(u"openpyxl-kinds.xlsx"_s));
    QByteArray wb = parts.value(u"xl/workbook.xml"_s);
    // Three kinds of name are added: one local to sheet 1 counted from 0, which is 隠し; one of the
    // whole workbook that refers to both sheets; and one whose text holds "一覧!" in quotes beside a
    // real reference. The last shows whether a rename stays out of quoted text.
    wb.replace("</definedNames>",
               u"<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"1\">隠し!$1:$1</definedName>"
               "<definedName name=\"Both\">'一覧'!$A$1,隠し!$B$2</definedName>"
               "<definedName name=\"Label\">\"一覧!\"&amp;'隠し'!$A$1</definedName></definedNames>"_s.toUtf8());
    const QString in = WithPart(parts, u"xl/workbook.xml"_s, wb, dir.filePath(u"names.xlsx"_s));

    auto book = TkrWorkbook::Open(in);
    book->Sheets(1)->Copy(book->Sheets(1));
    book->ActiveSheet()->Copy(book->ActiveSheet()); // 一覧 (3), 一覧 (2), 一覧, 隠し
    // The order is the point. 一覧 becomes 顧客, then 隠し takes the free name 一覧 and later becomes Z.
    // In "Both" the first reference must end as 顧客 and the second as Z; following by name alone
    // would pull both along in the last step.
    book->Sheets(u"一覧"_s)->SetName(u"顧客"_s);
    book->Sheets(u"隠し"_s)->SetName(u"一覧"_s);
    book->Sheets(u"一覧 (2)"_s)->SetName(u"Q's"_s);
    book->Sheets(u"一覧 (3)"_s)->Delete();
    book->Sheets(u"一覧"_s)->SetName(u"Z"_s);
    auto expect = [](QStringList names) {
        names.sort();
        return names;
    };
    // After the deletion the sheets are Q's, 顧客 and Z, so their local ids are 0, 1 and 2. The id
    // of Print_Titles stays 2 only because it is worked out from the sheet's place. The quote in
    // Q's is doubled inside the quoted name.
    auto back = Reopen(*book, dir);
    EXPECT_EQ(SheetNames(dir.filePath(u"out.xlsx"_s)),
              expect({u":Both:'顧客'!$A$1,'Z'!$B$2"_s, u":Label:\"一覧!\"&'Z'!$A$1"_s,
                      u"0:_xlnm.Print_Area:'Q''s'!$A$1:$E$4"_s, u"1:_xlnm.Print_Area:'顧客'!$A$1:$E$4"_s,
                      u"2:_xlnm.Print_Titles:'Z'!$1:$1"_s}));

    // The same again on a workbook that was read from a file. Deleting 顧客 takes its own print area
    // away and moves the ids after it down by one, while the workbook's name Both stays with its
    // text and follows only the rename to 別.
    back->Sheets(u"Z"_s)->SetName(u"別"_s);
    back->Sheets(u"顧客"_s)->Delete();
    back->SaveAs(dir.filePath(u"again.xlsx"_s));
    EXPECT_EQ(SheetNames(dir.filePath(u"again.xlsx"_s)),
              expect({u":Both:'顧客'!$A$1,'別'!$B$2"_s, u":Label:\"一覧!\"&'別'!$A$1"_s,
                      u"0:_xlnm.Print_Area:'Q''s'!$A$1:$E$4"_s, u"1:_xlnm.Print_Titles:'別'!$1:$1"_s}));
}

// The rows and columns a sheet repeats on each printed page are made
// absolute, as printing needs them; the sheet name and what already is
// absolute stay as they are. The rows are read from them.
TEST(Workbook, PrintTitlesAreAnchored)
{
    // The rows expected are the first and last repeated row, or {0, 0} when no whole rows are
    // given: $A$1:$B$2 is an area of cells and counts as neither rows nor columns. With columns
    // and rows in one text, the part with the rows is found.
    const struct
    {
        QString stored, anchored;
        std::pair<int, int> rows;
    } cases[] = {
        {u"隠し!5:5"_s, u"隠し!$5:$5"_s, {5, 5}},
        {u"'a,b c'!7:8"_s, u"'a,b c'!$7:$8"_s, {7, 8}},
        {u"隠し!A:B,隠し!3:3"_s, u"隠し!$A:$B,隠し!$3:$3"_s, {3, 3}},
        {u"隠し!$1:$1"_s, u"隠し!$1:$1"_s, {1, 1}},
        {u"隠し!$A$1:$B$2"_s, u"隠し!$A$1:$B$2"_s, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        QTemporaryDir dir;
        auto parts = xlsxtest::PackageParts(Fixture(u"openpyxl-kinds.xlsx"_s));
        QByteArray wb = parts.value(u"xl/workbook.xml"_s);
        QString stored = c.stored;
        // The sheet is still called 隠し in the file, so the text is stored with that name; the
        // rename below turns it into 'a,b c'. That gives a comma and a blank inside a quoted name,
        // which must not be taken for the comma between two areas.
        wb.replace("</definedNames>", (u"<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"1\">"_s +
                                       stored.replace(u"'a,b c'"_s, u"隠し"_s).toHtmlEscaped() +
                                       u"</definedName></definedNames>"_s)
                                          .toUtf8());
        const QString in = WithPart(parts, u"xl/workbook.xml"_s, wb, dir.filePath(u"titles.xlsx"_s));
        auto book = TkrWorkbook::Open(in);
        if (c.stored.startsWith(u"'a,b c'"_s))
            book->Sheets(u"隠し"_s)->SetName(u"a,b c"_s);
        // A sheet without titles is anchored too: the call must do nothing there and not create a
        // name. The count of one Print_Titles after the save checks it.
        book->Sheets(u"一覧"_s)->AnchorPrintTitles(); // a sheet without titles
        book->Sheets(2)->AnchorPrintTitles();
        EXPECT_EQ(book->Sheets(2)->PrintTitleRows(), c.rows);
        EXPECT_EQ(book->Sheets(u"一覧"_s)->PrintTitleRows(), std::make_pair(0, 0));
        Reopen(*book, dir);
        const QStringList names = SheetNames(dir.filePath(u"out.xlsx"_s)).filter(u"Print_Titles"_s);
        ASSERT_EQ(names.size(), 1);
        // The line is "id:name:text" and the text may hold colons of its own, as in "$5:$5".
        // Taking everything from the third section on keeps it whole.
        EXPECT_EQ(names[0].section(u':', 2, -1), c.anchored);
    }
}

// Formulas on other sheets, also on a copy, follow a renamed sheet.
TEST(Workbook, FormulasOnOtherSheetsFollowARename)
{
    QTemporaryDir dir;
    auto parts = xlsxtest::PackageParts(Fixture(u"calc-written.xlsx"_s));
    QByteArray sheet = parts.value(u"xl/worksheets/sheet1.xml"_s);
    // Makes sure the formula is there to be replaced. If the fixture changed, replace() would do
    // nothing and the count at the end would fail without saying why.
    ASSERT_TRUE(sheet.contains(">B1+C1</f>"));
    sheet.replace(">B1+C1</f>", u">隠し!A1+C1</f>"_s.toUtf8());
    const QString in = WithPart(parts, u"xl/worksheets/sheet1.xml"_s, sheet, dir.filePath(u"refs.xlsx"_s));
    auto book = TkrWorkbook::Open(in);
    // The copy is made before the rename, so the formula exists twice when 隠し becomes 別. Both have
    // to change, and the new name is written in quotes.
    book->Sheets(1)->Copy(book->Sheets(1));
    book->Sheets(u"隠し"_s)->SetName(u"別"_s);
    book->SaveAs(dir.filePath(u"out.xlsx"_s));
    const auto out = xlsxtest::PackageParts(dir.filePath(u"out.xlsx"_s));
    int renamed = 0;
    for (auto it = out.cbegin(); it != out.cend(); ++it)
        if (it.key().startsWith(u"xl/worksheets/sheet"_s)) {
            EXPECT_FALSE(it.value().contains(u"隠し!"_s.toUtf8())) << it.key().toStdString();
            renamed += it.value().count(u"'別'!A1+C1"_s.toUtf8());
        }
    EXPECT_EQ(renamed, 2) << "the form and its copy";
}

// What belongs to a sheet is copied with it; pictures are shared; a table
// gets a name of its own, since table names are unique in a workbook.
TEST(Workbook, CopiedSheetTakesItsOwnParts)
{
    // The sheet gets four relationships: printer settings, a drawing that leads on to a picture, a
    // table, and a link outside the package. The targets are relative, absolute from the package's
    // root, and external, so a copy has to resolve each kind rightly.
    QTemporaryDir dir;
    auto parts = xlsxtest::PackageParts(Fixture(u"handmade.xlsx"_s));
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray types = parts.value(u"[Content_Types].xml"_s);
    types.replace(
        "</Types>",
        "<Default Extension=\"bin\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.printerSettings\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/xl/drawings/drawing1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
        "<Override PartName=\"/xl/tables/table1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml\"/></Types>");
    QList<QPair<QString, QByteArray>> list;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        list.append({it.key(), it.key() == u"[Content_Types].xml"_s ? types : it.value()});
    list.append({u"xl/sheets/_rels/data.xml.rels"_s,
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"" +
                     rel +
                     "/printerSettings\" Target=\"../printer/settings1.bin\"/>"
                     "<Relationship Id=\"rId2\" Type=\"" +
                     rel +
                     "/drawing\" Target=\"../drawings/drawing1.xml\"/>"
                     "<Relationship Id=\"rId3\" Type=\"" +
                     rel +
                     "/table\" Target=\"/xl/tables/table1.xml\"/>"
                     "<Relationship Id=\"rId4\" Type=\"" +
                     rel +
                     "/hyperlink\" Target=\"https://example.com/\" "
                     "TargetMode=\"External\"/></Relationships>"});
    list.append({u"xl/printer/settings1.bin"_s, QByteArray("\x01\x02printer", 9)});
    list.append({u"xl/drawings/drawing1.xml"_s, "<xdr:wsDr xmlns:xdr=\"urn:d\"/>"});
    list.append({u"xl/drawings/_rels/drawing1.xml.rels"_s,
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"" +
                     rel +
                     "/image\" Target=\"../media/logo.png\"/>"
                     "</Relationships>"});
    list.append({u"xl/media/logo.png"_s, QByteArray("\x89PNG", 4)});
    list.append({u"xl/tables/table1.xml"_s,
                 "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"1\" "
                 "name=\"Items\" displayName=\"Items\" ref=\"A1:B2\"/>"});
    const QString in = dir.filePath(u"parts.xlsx"_s);
    xlsxtest::WritePackage(in, list);
    // The hand-built package is checked before use. Otherwise a slip in this setup would look like
    // a problem the copy had made.
    ASSERT_EQ(xlsxtest::PackageProblems(in).join(u'\n').toStdString(), "");

    auto book = TkrWorkbook::Open(in);
    book->Sheets(1)->Copy(book->Sheets(1));
    const QString out = dir.filePath(u"copied.xlsx"_s);
    book->SaveAs(out);
    EXPECT_EQ(xlsxtest::PackageProblems(out).join(u'\n').toStdString(), "");
    const auto after = xlsxtest::PackageParts(out);
    // The copy's own parts take the next free number beside the originals: settings2, drawing2,
    // table2. The contents of the printer settings go over byte for byte, including bytes that are
    // no text.
    EXPECT_EQ(after.value(u"xl/printer/settings2.bin"_s), QByteArray("\x01\x02printer", 9));
    EXPECT_TRUE(after.contains(u"xl/drawings/drawing2.xml"_s));
    // The copied drawing gets a relationships part of its own that still names the one picture.
    // Without it the reference in the drawing would lead nowhere.
    EXPECT_TRUE(after.value(u"xl/drawings/_rels/drawing2.xml.rels"_s).contains("../media/logo.png"));
    EXPECT_EQ(after.keys().filter(u"media/"_s).size(), 1) << "the picture is shared";
    const QByteArray table = after.value(u"xl/tables/table2.xml"_s);
    EXPECT_TRUE(table.contains("id=\"2\"")) << table.toStdString();
    // Both the id and the name have to differ from those of the first table. The new name is the
    // old one with a number, and the other checks on the package would not notice if it stayed
    // "Items".
    EXPECT_TRUE(table.contains("name=\"Items_2\"")) << table.toStdString();
    // The source sheet lies in xl/sheets and its copy in xl/worksheets. The relative target
    // "../printer/settings2.bin" is read from the folder of the copy, and the external link is
    // carried over unchanged.
    const QByteArray rels = after.value(u"xl/worksheets/_rels/sheet1.xml.rels"_s);
    EXPECT_TRUE(rels.contains("https://example.com/")) << rels.toStdString();
    EXPECT_TRUE(rels.contains("../printer/settings2.bin")) << rels.toStdString();
    EXPECT_EQ(TkrWorkbook::Open(out)->Sheets(1)->Text(1, 1), u"太字 と普通"_s);
}

// A damaged part among a sheet's own (here the drawing's relationships) is
// read only when the sheet is copied: the copy is refused with the message
// of a damaged file, and none of its parts stays behind to be saved.
TEST(Workbook, ARefusedSheetCopyLeavesNoPartsBehind)
{
    QTemporaryDir dir;
    const auto parts = xlsxtest::PackageParts(Fixture(u"seed-sheet-parts.xlsx"_s));
    const QString in = WithPart(parts, u"xl/drawings/_rels/drawing1.xml.rels"_s, "<Relationships",
                                dir.filePath(u"in.xlsx"_s));
    // Opening succeeds although the drawing's relationships are cut off. The damage has to surface
    // in Copy, after some of the sheet's parts may already have been taken over, and those must be
    // undone.
    auto book = TkrWorkbook::Open(in);
    try {
        book->Sheets(1)->Copy(book->Sheets(1));
        ADD_FAILURE() << "the copy was made";
    } catch (const EkrWorkbookError &e) {
        EXPECT_TRUE(QString(e.message()).contains(u"drawing1.xml.rels"_s)) << e.message().toStdString();
    }
    EXPECT_EQ(book->SheetCount(), 2);
    // Asked again, the same answer.
    EXPECT_THROW(book->Sheets(1)->Copy(book->Sheets(2)), EkrWorkbookError);
    EXPECT_EQ(book->SheetCount(), 2);
    const QString out = dir.filePath(u"out.xlsx"_s);
    book->SaveAs(out);
    // Only the names of the parts are compared, as this is about parts left over. A copy of the
    // printer settings or the drawing made before the refusal would show here as an extra name.
    QStringList before = parts.keys(), after = xlsxtest::PackageParts(out).keys();
    before.sort();
    after.sort();
    EXPECT_EQ(after, before);
    auto back = TkrWorkbook::Open(out);
    EXPECT_EQ(back->SheetCount(), 2);
    EXPECT_EQ(back->Sheets(1)->Text(1, 1), u"列"_s);
}

TEST(Workbook, AddAndDeleteSheets)
{
    QTemporaryDir dir;
    auto book = TkrWorkbook::Open(Fixture(u"openpyxl-kinds.xlsx"_s));
    TkrWorksheet *added = book->AddSheet();
    // The name follows the number of sheets, not the names in use: this is the third sheet, though
    // no other is called Sheet1 or Sheet2. Like a copy, it is placed before the active sheet and
    // becomes active.
    EXPECT_EQ(added->Name(), u"Sheet3"_s);
    EXPECT_EQ(added->Index(), 1) << "before the active sheet";
    EXPECT_EQ(book->ActiveSheet(), added);
    book->Sheets(u"隠し"_s)->Delete();
    auto back = Reopen(*book, dir);
    ASSERT_EQ(back->SheetCount(), 2);
    EXPECT_EQ(back->Sheets(1)->Name(), u"Sheet3"_s);
    EXPECT_EQ(back->Sheets(2)->Name(), u"一覧"_s);
    // The print area of 一覧 had the local id 0 before. The new sheet in front of it moves the id to
    // 1, while deleting 隠し, which stood behind it, changes nothing.
    EXPECT_EQ(SheetNames(dir.filePath(u"out.xlsx"_s)), QStringList{u"1:_xlnm.Print_Area:'一覧'!$A$1:$E$4"_s});
    back->Sheets(1)->Delete();
    EXPECT_THROW(back->Sheets(1)->Delete(), EkrError) << "the last sheet stays";
}

TEST(Workbook, CopyRangeCarriesFormatsFormulasAndMergedAreas)
{
    QTemporaryDir dir;
    auto book = TkrWorkbook::Open(Fixture(u"calc-written.xlsx"_s));
    TkrWorksheet *s = book->Sheets(1);
    s->SetValue(8, 1, u"in the way"_s);
    // Rows 1 to 4 go to rows 7 to 10, six rows down, so the text put at row 8 above lies within
    // the destination. Relative references in the copied formulas move by the same six rows.
    s->CopyRange({1, 1, 4, 5}, 7, 1);
    auto back = Reopen(*book, dir);
    TkrWorksheet *r = back->Sheets(1);
    EXPECT_EQ(r->Text(7, 1), u"名前"_s);
    EXPECT_EQ(r->Text(8, 1), u"顧客マスタ"_s) << "the destination takes the source's cells";
    EXPECT_EQ(r->Text(8, 4), u"2024/01/05"_s) << "with its number format";
    EXPECT_EQ(r->MergedCells(), QList<TkrCellRange>({{3, 1, 4, 3}, {9, 1, 10, 3}}));
    const QByteArray xml =
        xlsxtest::PackageParts(dir.filePath(u"out.xlsx"_s)).value(u"xl/worksheets/sheet1.xml"_s);
    // E2 with B1+C1 becomes E8 with B7+C7. The cached value 3.5 comes along, so a reader that does
    // not calculate still has a result.
    EXPECT_TRUE(xml.contains("<c r=\"E8\" s=\"0\"><f>B7+C7</f><v>3.5</v></c>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<c r=\"A7\" s=\"1\" t=\"s\">")) << "the style comes along";
}

TEST(Workbook, MergedAreasFollowRepeatedCopies)
{
    // A form copied again and again: each copy brings its merged area, a
    // copy over one takes it away, and the file says the same.
    QTemporaryDir dir;
    auto book = TkrWorkbook::Open(Fixture(u"calc-written.xlsx"_s));
    TkrWorksheet *s = book->Sheets(1);
    // The first copy brings the area to rows 9 and 10, the second to rows 15 and 16. The third
    // copies rows 1 and 2, which have no merged area, over rows 9 and 10 and so removes the one
    // there. The original at rows 3 and 4 and the last one remain.
    s->CopyRange({1, 1, 4, 5}, 7, 1);
    s->CopyRange({1, 1, 4, 5}, 13, 1);
    s->CopyRange({1, 1, 2, 5}, 9, 1);
    const QList<TkrCellRange> expected{{3, 1, 4, 3}, {15, 1, 16, 3}};
    EXPECT_EQ(s->MergedCells(), expected);
    auto back = Reopen(*book, dir);
    EXPECT_EQ(back->Sheets(1)->MergedCells(), expected);
    const QByteArray xml =
        xlsxtest::PackageParts(dir.filePath(u"out.xlsx"_s)).value(u"xl/worksheets/sheet1.xml"_s);
    // The count attribute is stored beside the areas and has to be brought up to date with them;
    // the list read back would be right even if it were not.
    EXPECT_TRUE(xml.contains("count=\"2\"")) << xml.toStdString();
}

// Three text functions without a workbook. In the shifts a $ holds its row or column:
// "$B$1+B$1+$B1" moved two rows and one column gives "$B$1+C$1+$B3". Text in quotes, sheet names
// and function names such as LOG10 are no references, and a shift above row 1 gives #REF!.
TEST(Workbook, FormulaReferences)
{
    const struct
    {
        const char16_t *in;
        int rows, cols;
        const char16_t *out;
    } shifts[] = {{u"B1+C1", 6, 0, u"B7+C7"},
                  {u"$B$1+B$1+$B1", 2, 1, u"$B$1+C$1+$B3"},
                  {u"SUM(A1:B2)", 1, 1, u"SUM(B2:C3)"},
                  {u"\"A1\"&A1", 1, 0, u"\"A1\"&A2"},
                  {u"'Sheet A1'!A1+Other!B2", 1, 0, u"'Sheet A1'!A2+Other!B3"},
                  {u"A1", -1, 0, u"#REF!"},
                  {u"LOG10(A1)", 1, 0, u"LOG10(A2)"}};
    for (const auto &c : shifts)
        EXPECT_EQ(krXlsxShiftFormula(QString::fromUtf16(c.in), c.rows, c.cols), QString::fromUtf16(c.out));
    // The sheet is matched ignoring case and with or without quotes, and as a whole name: "Former"
    // only begins like "Form" and stays. The new name is written in quotes each time.
    const struct
    {
        const char16_t *in;
        const char16_t *out;
    } renames[] = {{u"Form!A1", u"'新'!A1"},
                   {u"'form'!$A$1:$B$2", u"'新'!$A$1:$B$2"},
                   {u"Former!A1", u"Former!A1"},
                   {u"\"Form!A1\"", u"\"Form!A1\""}};
    for (const auto &c : renames)
        EXPECT_EQ(krXlsxRenameSheetRefs(QString::fromUtf16(c.in), u"Form"_s, u"新"_s),
                  QString::fromUtf16(c.out));
    // The sheets a name's text refers to, which index it.
    EXPECT_EQ(krXlsxSheetRefs(u"Form!A1+'It''s'!B2&\"Text!A1\"&FORM!C3"_s), (QStringList{u"form"_s, u"it's"_s}));
    EXPECT_EQ(krXlsxSheetRefs(u"SUM(A1:B2)"_s), QStringList());
}

// Four neighbouring columns of one width can be stored as a single span. Changing column 2 must
// then split it into 1, 2 and 3 to 4, which is why column 4 is read back: it would be lost if only
// the front part were kept.
TEST(Workbook, ColumnWidthsSplitSpans)
{
    QTemporaryDir dir;
    auto book = TkrWorkbook::Add();
    TkrWorksheet *s = book->ActiveSheet();
    for (int c = 1; c <= 4; ++c)
        s->SetColumnWidth(c, 20);
    s->SetColumnWidth(2, 5);
    auto back = Reopen(*book, dir);
    TkrWorksheet *r = back->Sheets(1);
    EXPECT_DOUBLE_EQ(r->ColumnWidth(1), 20);
    EXPECT_DOUBLE_EQ(r->ColumnWidth(2), 5);
    EXPECT_DOUBLE_EQ(r->ColumnWidth(4), 20);
    const QByteArray xml =
        xlsxtest::PackageParts(dir.filePath(u"out.xlsx"_s)).value(u"xl/worksheets/sheet1.xml"_s);
    // The file's width includes the cell's padding, 0.7109375 more than the width callers set and
    // read. Both directions have to apply it, or each save would make the columns wider or
    // narrower.
    EXPECT_TRUE(xml.contains("width=\"20.7109375\"")) << xml.toStdString();
}

TEST(Workbook, SaveIsAtomic)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"keep.xlsx"_s);
    QFile::copy(Fixture(u"handmade.xlsx"_s), target);
    const QByteArray old = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    auto book = TkrWorkbook::Add();
    // A folder where the file should go: the save fails and leaves nothing.
    QDir(dir.path()).mkdir(u"folder.xlsx"_s);
    EXPECT_THROW(book->SaveAs(dir.filePath(u"folder.xlsx"_s)), EkrError);
    EXPECT_THROW(book->SaveAs(dir.filePath(u"missing/folder/out.xlsx"_s)), EkrError);
    // Only files are listed, so the folder made above does not appear. A temporary file left over
    // from either failed save would stand beside keep.xlsx.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{u"keep.xlsx"_s});
    // A save over a file replaces it whole.
    book->SaveAs(target);
    // Opened after the save, so it reads the new file. The bytes must differ from the old ones,
    // and the sheet name below shows that the file is a whole workbook.
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.readAll(), old);
    EXPECT_EQ(TkrWorkbook::Open(target)->Sheets(1)->Name(), u"Sheet1"_s);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{u"keep.xlsx"_s});
}

// Where the fields of a zip entry lie in its local header and in its entry
// in the central directory.
struct ZipHeader
{
    const char *signature;
    int flagsAt, sizeAt, nameLengthAt, nameAt;
};
// The offsets count from the first byte of the signature. The two headers hold the same fields at
// different places, as the entry in the directory is longer: the name starts at byte 30 in one and
// at 46 in the other.
constexpr ZipHeader kZipHeaders[] = {{"PK\x03\x04", 6, 22, 26, 30}, {"PK\x01\x02", 8, 24, 28, 46}};

// Calls edit(header, at) on the local header and the directory entry of
// every entry whose name starts with prefix; edit changes zip in place,
// keeping its length.
template <class Edit> void EditEntryHeaders(QByteArray &zip, const QByteArray &prefix, Edit edit)
{
    // Both headers are edited, because a reader may take a field from either one, and a difference
    // between them would be damage of another kind than the case is about.
    for (const ZipHeader &h : kZipHeaders)
        for (qsizetype at = zip.indexOf(h.signature); at >= 0; at = zip.indexOf(h.signature, at + 4)) {
            // The length is stored in two bytes, the low one first. The casts to uchar matter
            // where char is signed: a byte of 0x80 or more would turn negative and spoil the sum.
            const int nameLength =
                int(uchar(zip[at + h.nameLengthAt])) | int(uchar(zip[at + h.nameLengthAt + 1])) << 8;
            if (zip.mid(at + h.nameAt, nameLength).startsWith(prefix))
                edit(h, at);
        }
}

// Sets the unpacked size every entry whose name starts with prefix states, in
// its local header and in the central directory.
QByteArray WithStatedSizes(QByteArray zip, const QByteArray &prefix, quint32 size)
{
    // Four bytes are written, the lowest first: 300 MiB is 0x12C00000 and becomes 00 00 C0 12.
    // Only the stated size changes; the packed data stays as it is, so the header claims something
    // the content does not bear out.
    EditEntryHeaders(zip, prefix, [&](const ZipHeader &h, qsizetype at) {
        for (int i = 0; i < 4; ++i)
            zip[at + h.sizeAt + i] = char((size >> (8 * i)) & 0xff);
    });
    return zip;
}

// Each case is one way for a file to be wrong, kept as bytes and written to disk before it is
// opened. All must end in an EkrWorkbookError whose message starts with the common text and goes
// on with a reason.
TEST(Workbook, DamagedInputIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    const QString good = Fixture(u"handmade.xlsx"_s);
    const auto parts = xlsxtest::PackageParts(good);
    QFile gf(good);
    ASSERT_TRUE(gf.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = gf.readAll();
    // The bytes of a package written from parts.
    auto packed = [&](const QList<QPair<QString, QByteArray>> &list) {
        const QString path = dir.filePath(u"packed.xlsx"_s);
        QFile::remove(path);
        xlsxtest::WritePackage(path, list);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    // The first argument names a part to leave out; the second and third name a part and the bytes
    // that replace it. A case uses the one or the other, and the remaining parts stay those of the
    // good workbook.
    auto without = [&](const QString &drop, const QString &replace = QString(), const QByteArray &with = {}) {
        QList<QPair<QString, QByteArray>> list;
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            if (it.key() != drop)
                list.append({it.key(), it.key() == replace ? with : it.value()});
        return packed(list);
    };
    QByteArray sheet = parts.value(u"xl/sheets/data.xml"_s);
    // B1 is turned into a cell that refers to shared string 0. The case using it expects a
    // refusal, as the workbook has no list of shared strings the number could point into.
    QByteArray sharedRef = sheet;
    sharedRef.replace("<x:c r=\"B1\"><x:v>2</x:v></x:c>", "<x:c r=\"B1\" t=\"s\"><x:v>0</x:v></x:c>");
    QByteArray notWellFormed = sheet;
    notWellFormed.replace("</x:row>", "</x:rows>");
    // A sheet part of 2 MiB of zeros packs far tighter than 100 to 1.
    QByteArray dense = sheet;
    // Blanks between elements are allowed in XML, so the sheet is still well formed. What is left
    // to refuse is how far the part unpacks compared with its packed size.
    dense.insert(dense.indexOf("<x:sheetData>"), QByteArray(2 * 1024 * 1024, ' '));
    const QByteArray small = packed({{u"[Content_Types].xml"_s, QByteArray(100, 'x')}});
    // A part beside the workbook's whose name is given as raw bytes, marked
    // as UTF-8 or not, in the local header and the directory alike.
    auto withPartNamed = [&](const QByteArray &name, bool utf8) {
        const QByteArray placeholder = QByteArray("docProps/") + QByteArray(name.size() - 9, 'Z');
        QList<QPair<QString, QByteArray>> list;
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            list.append({it.key(), it.value()});
        list.append({QString::fromLatin1(placeholder), QByteArray("<x/>")});
        QByteArray zip = packed(list);
        EditEntryHeaders(zip, placeholder, [&](const ZipHeader &h, qsizetype at) {
            zip.replace(at + h.nameAt, name.size(), name);
            // The flags are two bytes, the low one first, so 0x08 in the second byte is bit 11, by
            // which a zip marks its names as UTF-8. The other flags are kept.
            if (utf8)
                zip[at + h.flagsAt + 1] = char(zip[at + h.flagsAt + 1] | 0x08);
        });
        return zip;
    };
    // The last two cases change only the stated size of a part that really has 100 bytes: one
    // states 300 MiB, above the limit for a part, the other states 10, so that more comes out than
    // was announced.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        // Saved, such a name was cut at the NUL: two parts of one name.
        {"part name with a NUL", withPartNamed(QByteArray("docProps/c\0re.xml", 18), false)},
        {"UTF-8 part name with a NUL", withPartNamed(QByteArray("docProps/c\0re.xml", 18), true)},
        {"part name not UTF-8", withPartNamed(QByteArray("docProps/c\xffre.xml"), true)},
        {"text file", "name,type\nA,1\n"},
        {"binary .xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0')},
        {"truncated zip", goodBytes.left(goodBytes.size() * 2 / 3)},
        {"truncated end", goodBytes.left(goodBytes.size() - 10)},
        {"no content types", without(u"[Content_Types].xml"_s)},
        {"no workbook part", without(u"xl/workbook.xml"_s)},
        {"no sheet part", without(u"xl/sheets/data.xml"_s)},
        {"missing shared strings", without(QString(), u"xl/sheets/data.xml"_s, sharedRef)},
        {"sheet not well formed", without(QString(), u"xl/sheets/data.xml"_s, notWellFormed)},
        {"ratio above 100", without(QString(), u"xl/sheets/data.xml"_s, dense)},
        {"part above 256 MiB", WithStatedSizes(small, {}, 300u * 1024 * 1024)},
        {"more data than stated", WithStatedSizes(small, {}, 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(u"case.xlsx"_s);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        try {
            TkrWorkbook::Open(path);
            ADD_FAILURE() << "opened";
        } catch (const EkrWorkbookError &e) {
            EXPECT_TRUE(e.message().startsWith(EkrWorkbookError::OpenFailedText())) << e.what();
            // More than three characters have to follow the common text, so a message that ends in
            // just a separator does not pass.
            EXPECT_GT(e.message().size(), EkrWorkbookError::OpenFailedText().size() + 3) << "and why";
        }
    }
    try {
        TkrWorkbook::Open(dir.filePath(u"no such file.xlsx"_s));
        ADD_FAILURE() << "opened";
    } catch (const EkrWorkbookError &e) {
        EXPECT_TRUE(e.message().startsWith(EkrWorkbookError::OpenFailedText()));
    }
}

// Parts nothing refers to, each within the limits, that together unpack to
// more than the package may: refused from the table of contents, before a
// byte is unpacked (a 174 MB file of such parts used to take 7 GB).
TEST(Workbook, PackageUnpackingBeyondItsTotalIsRefusedBeforeReading)
{
    QTemporaryDir dir;
    QList<QPair<QString, QByteArray>> parts;
    const auto good = xlsxtest::PackageParts(Fixture(u"handmade.xlsx"_s));
    for (auto it = good.cbegin(); it != good.cend(); ++it)
        parts.append({it.key(), it.value()});
    // Stored, not packed: 2.7 MB each, each stating 250 MB (a ratio below 100).
    const QByteArray filler(2700 * 1000, 'z');
    // Five parts of 250 MB state 1.25 GB together, above the 1024 MiB of the whole, while four
    // would state 1.0 GB and pass. Each alone keeps within the other limits: 250 MB is below 256
    // MiB, and 250 to 2.7 is a ratio of about 93.
    for (int i = 1; i <= 5; ++i)
        parts.append({u"xl/media/blob%1.bin"_s.arg(i), filler});
    const QString stored = dir.filePath(u"stored.xlsx"_s);
    {
        QuaZip zip(stored);
        ASSERT_TRUE(zip.open(QuaZip::mdCreate));
        // The zip is written here directly to choose the method: the zero after the checksum
        // argument stores the data without packing. Each entry is closed before the next is
        // opened, as QuaZip writes one at a time.
        for (const auto &[name, data] : parts) {
            QuaZipFile f(&zip);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, 0, 0));
            f.write(data);
            f.close();
        }
        zip.close();
    }
    QFile f(stored);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bomb = WithStatedSizes(f.readAll(), "xl/media/blob", 250u * 1000 * 1000);
    // Gives true only for a refusal that names the total limit. A refusal for another reason, or a
    // workbook that opens, prints to stderr and gives false, so the log shows which of the two it
    // was.
    auto check = [&] {
        try {
            TkrWorkbook::OpenBytes(bomb);
        } catch (const EkrWorkbookError &e) {
            if (e.message().startsWith(EkrWorkbookError::OpenFailedText()) &&
                e.message().contains(u"1024 MiB"_s))
                return true;
            std::fprintf(stderr, "%s\n", e.what());
            return false;
        }
        std::fprintf(stderr, "opened\n");
        return false;
    };
    // The limit lies below the 1.25 GB that the parts claim, so a reader that reserved or unpacked
    // them all before adding up would run into it.
    KR_EXPECT_WITHIN_MEMORY(krtest::kGiB, check);
}

// A sheet whose part is the workbook's own part, or another sheet's, opened
// as an empty sheet whose edits a save then dropped without a word.
TEST(Workbook, ASheetWhosePartIsNoSheetOfItsOwnIsRefused)
{
    QTemporaryDir dir;
    const auto good = xlsxtest::PackageParts(Fixture(u"handmade.xlsx"_s));
    // A second sheet called "Again" is declared with its own relationship rId4, but that
    // relationship leads to data.xml, the part the sheet "Data" already uses. Both texts are
    // needed, as a sheet is tied to its part through the relationship's id.
    const QByteArray secondSheet = "<x:sheet name=\"Data\" sheetId=\"7\" r:id=\"rId3\"/>"
                                   "<x:sheet name=\"Again\" sheetId=\"8\" r:id=\"rId4\"/>";
    const QByteArray secondRel =
        "<Relationship Id=\"rId4\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"sheets/data.xml\"/></Relationships>";
    // Each case replaces "from" with "to" in one part. The last one needs a second edit in another
    // part, for which it fills part2, from2 and to2.
    const struct
    {
        const char *what;
        QString part;
        QByteArray from, to;
        QString part2;
        QByteArray from2, to2;
    } cases[] = {
        {"the workbook part", u"xl/_rels/workbook.xml.rels"_s, "Target=\"sheets/data.xml\"",
         "Target=\"workbook.xml\""},
        {"the content types", u"xl/_rels/workbook.xml.rels"_s, "Target=\"sheets/data.xml\"",
         "Target=\"../[Content_Types].xml\""},
        {"a relationship of another kind", u"xl/_rels/workbook.xml.rels"_s, "relationships/worksheet",
         "relationships/styles"},
        {"another sheet's part", u"xl/_rels/workbook.xml.rels"_s, "</Relationships>", secondRel,
         u"xl/workbook.xml"_s, "<x:sheet name=\"Data\" sheetId=\"7\" r:id=\"rId3\"/>", secondSheet},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<QPair<QString, QByteArray>> parts;
        for (auto it = good.cbegin(); it != good.cend(); ++it) {
            QByteArray data = it.value();
            if (it.key() == c.part) {
                // Checked before the replacement, since replace() does nothing when the text is
                // not found. The workbook would then be good and open, and the failure would point
                // at the wrong place.
                ASSERT_TRUE(data.contains(c.from));
                data.replace(c.from, c.to);
            }
            if (it.key() == c.part2) {
                ASSERT_TRUE(data.contains(c.from2));
                data.replace(c.from2, c.to2);
            }
            parts.append({it.key(), data});
        }
        const QString path = dir.filePath(u"case.xlsx"_s);
        xlsxtest::WritePackage(path, parts);
        try {
            TkrWorkbook::Open(path);
            ADD_FAILURE() << "opened";
        } catch (const EkrWorkbookError &e) {
            EXPECT_TRUE(e.message().startsWith(EkrWorkbookError::OpenFailedText()));
            // The reason is checked as well as the common opening, because a changed relationship
            // could also be refused for something else, such as a part that cannot be read.
            EXPECT_TRUE(e.message().contains(u"シートの部品ではありません"_s)) << e.what();
        }
    }
}

} // namespace

// A relationship of another kind may still point at a missing part in the
// sheets' folder; a new sheet must not take that name, or the saved workbook
// reads the new sheet as that other part and is refused.
TEST(Workbook, NewSheetsAvoidNamesThatOtherRelationshipsPointTo)
{
    QTemporaryDir dir;
    // handmade.xlsx keeps its sheet in xl/sheets, while a copied sheet goes to xl/worksheets and
    // starts at sheet1.xml. That is just the name the added relationship rId9 points at, so the
    // copy has to pass it over.
    const auto parts = xlsxtest::PackageParts(Fixture(u"handmade.xlsx"_s));
    QList<QPair<QString, QByteArray>> list;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        QByteArray data = it.value();
        if (it.key() == u"xl/_rels/workbook.xml.rels"_s)
            data.replace("</Relationships>",
                         "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/customXml\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
        list.append({it.key(), data});
    }
    const QString in = dir.filePath(u"in.xlsx"_s);
    xlsxtest::WritePackage(in, list);
    auto book = TkrWorkbook::Open(in);
    TkrWorksheet *first = book->Sheets(1);
    first->Copy(first);
    const int sheets = book->SheetCount();
    // Saved and opened in memory, without a file. Opening is the real check: it is refused if the
    // new sheet shares its part with the other relationship.
    auto again = TkrWorkbook::OpenBytes(book->SaveBytes());
    EXPECT_EQ(again->SheetCount(), sheets);
    EXPECT_EQ(again->Sheets(1)->Text(1, 1), first->Text(1, 1));
}

// How much of a sheet one printed page holds, from its paper, orientation,
// margins and scale or fit to width; the rows a printed page begins at are
// stored as the schema places them, before what follows them, and replace
// those the sheet had.
TEST(Workbook, PrintedPageAndRowBreaks)
{
    // Points to a millimetre: an inch is 72 points and 25.4 mm. All heights below are in points,
    // so A4 with its 210 mm on the short side comes to about 595.
    constexpr double mm = 72 / 25.4;
    const QString sheetHead =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        u"<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        u"xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"_s;
    // Room is the paper's height without its margins, divided by the scale. A4 across gives 595 -
    // 144 = 451; Letter at 50 percent gives (792 - 108) * 2 = 1368. Fitted to width, ten columns
    // of 100 points on 487 shrink the sheet, so 698 * 1000 / 487 gives about 1432, while narrow
    // columns are not enlarged and leave 698.
    const struct
    {
        const char *what;
        QString before, after; // around sheetData
        double room, rowHeight;
    } cases[] = {
        {"A4 across, an inch above and below", u"<sheetFormatPr defaultRowHeight=\"13.5\"/>"_s,
         u"<pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.5\" footer=\"0.5\"/>"
         u"<pageSetup paperSize=\"9\" orientation=\"landscape\"/><rowBreaks count=\"1\" "
         u"manualBreakCount=\"1\">"
         u"<brk id=\"3\" max=\"16383\" man=\"1\"/></rowBreaks>"
         u"<ignoredErrors><ignoredError sqref=\"A1\" numberStoredAsText=\"1\"/></ignoredErrors>"_s,
         210 * mm - 144, 13.5},
        {"Letter at half its size",
         {},
         u"<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
         u"header=\"0.3\" footer=\"0.3\"/><pageSetup paperSize=\"1\" scale=\"50\"/>"_s,
         (792 - 108) * 2,
         15},
        {"fit to a page wide, narrow columns", u"<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>"_s,
         u"<pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.5\" footer=\"0.5\"/>"
         u"<pageSetup paperSize=\"9\" fitToWidth=\"1\" fitToHeight=\"0\"/>"_s,
         297 * mm - 144, 15},
        // Ten columns of 100 points across a page of 487 points.
        {"fit to a page wide, wide columns",
         u"<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr><cols><col min=\"1\" max=\"10\" width=\"%1\" "
         u"customWidth=\"1\"/></cols>"_s.arg((100 / 0.75 - 5) / 7 + 0.7109375),
         u"<pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.5\" footer=\"0.5\"/>"
         u"<pageSetup paperSize=\"9\" fitToWidth=\"1\" fitToHeight=\"0\"/>"_s,
         (297 * mm - 144) * 1000 / (210 * mm - 108), 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString blank = dir.filePath(u"blank.xlsx"_s);
        // A blank workbook supplies a package with the right parts around the sheet, and the loop
        // finds the name its one sheet part was given. Only that part is then replaced by the
        // hand-written XML.
        TkrWorkbook::Add()->SaveAs(blank);
        const auto parts = xlsxtest::PackageParts(blank);
        QString part;
        for (const QString &name : parts.keys())
            if (name.startsWith(u"xl/worksheets/sheet"_s))
                part = name;
        ASSERT_FALSE(part.isEmpty());
        // The only cell is in J1, the tenth column, so the printed width reaches over all ten
        // columns that the last case makes wide. The pieces before and after sheetData are placed
        // where the schema wants them.
        const QString xml = sheetHead + c.before +
                            u"<sheetData><row r=\"1\"><c r=\"J1\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
                            u"</sheetData>"_s +
                            c.after + u"</worksheet>"_s;
        auto book = TkrWorkbook::Open(WithPart(parts, part, xml.toUtf8(), dir.filePath(u"page.xlsx"_s)));
        TkrWorksheet *sheet = book->Sheets(1);
        const TkrWorksheet::TPrintedPage page = sheet->PrintedPage();
        // Compared to within one point, as the expected values are worked out from millimetres and
        // column widths and may be rounded on the way.
        EXPECT_NEAR(page.Room, c.room, 1);
        EXPECT_EQ(page.DefaultRowHeight, c.rowHeight);

        // The rows given are the first rows of new pages. Row 31 is stored as a break with id 30,
        // and the first case, which already has a break at 3, must end with these two alone.
        sheet->SetRowBreaks({31, 61});
        Reopen(*book, dir);
        const QByteArray saved = xlsxtest::PackageParts(dir.filePath(u"out.xlsx"_s)).value(part);
        // A break is stored after the row above the page.
        const qsizetype breaks = saved.indexOf("<rowBreaks count=\"2\" manualBreakCount=\"2\">");
        const qsizetype end = saved.indexOf("</rowBreaks>");
        const QByteArray brks = saved.mid(breaks, end - breaks);
        EXPECT_TRUE(breaks >= 0 && brks.contains("id=\"30\"") && brks.contains("id=\"60\"") &&
                    brks.count("man=\"1\"") == 2)
            << saved.toStdString();
        // The place counts, because the schema fixes the order of a sheet's elements: breaks come
        // after the page setup and before the ignored errors. The latter are present in one case
        // only, hence the condition below.
        EXPECT_GT(breaks, saved.indexOf("<pageSetup")) << saved.toStdString();
        EXPECT_EQ(saved.count("<rowBreaks"), 1);
        if (saved.contains("<ignoredErrors"))
            EXPECT_LT(breaks, saved.indexOf("<ignoredErrors"));
        auto back = TkrWorkbook::Open(dir.filePath(u"out.xlsx"_s));
        // An empty list takes the whole element away. An element with a count of 0 would still
        // contain the word searched for and fail the last check.
        back->Sheets(1)->SetRowBreaks({});
        back->SaveAs(dir.filePath(u"none.xlsx"_s));
        EXPECT_FALSE(xlsxtest::PackageParts(dir.filePath(u"none.xlsx"_s)).value(part).contains("rowBreaks"));
    }
}
