/*
 * Times the writing and the reading of workbooks. The write job multiplies a form's sheet, fills
 * the copies and saves them; the read job walks the used range of the sheets and counts the cells
 * that hold text. Both clocks include opening the workbook.
 */
#include "krbench_xlsx.h"

#include <QElapsedTimer>
#include <cstdio>

#include "platform/workbook.h"

int RunXlsxWriteJob(const QString &form, const QString &count, const QString &out)
{
    bool ok = false;
    const int n = count.toInt(&ok);
    if (!ok || n < 1) {
        std::fprintf(stderr, "krbench xlsx-write: N must be a positive number\n");
        return 2;
    }
    QElapsedTimer t;
    t.start();
    auto book = TkrWorkbook::Open(form);
    // The form's own sheet is the first of the n, so n = 3 makes two copies and n = 1 none.
    for (int i = 1; i < n; ++i)
        book->ActiveSheet()->Copy(book->ActiveSheet());
    constexpr int kBodyTop = 5;
    constexpr int kRows = 30;
    for (int i = 0; i < n; ++i) {
        TkrWorksheet *s = book->Sheets(i + 1);
        s->SetName(QStringLiteral("エンティティ%1").arg(i));
        s->SetValue(2, 2, QStringLiteral("エンティティ%1").arg(i));
        s->SetValue(3, 2, QStringLiteral("TABLE_%1").arg(i));
        QList<QVariantList> body;
        body.reserve(kRows);
        for (int r = 0; r < kRows; ++r)
            body << QVariantList{r + 1, QStringLiteral("項目%1_%2").arg(i).arg(r),
                                 QStringLiteral("COL_%1").arg(r), QStringLiteral("VARCHAR2(%1)").arg(10 + r),
                                 r % 3 == 0 ? QStringLiteral("Y") : QString()};
        // The range includes its last row: 5 + 30 - 1 = 34, so rows 5 to 34 and columns 1 to 5
        // match the 30 rows of five values in body.
        s->SetValues({kBodyTop, 1, kBodyTop + kRows - 1, 5}, body);
    }
    book->SaveAs(out);
    std::printf("job=xlsx-write seconds=%.3f items=%d\n", t.nsecsElapsed() / 1e9, n);
    return 0;
}

int RunXlsxReadJob(const QString &file)
{
    QElapsedTimer t;
    t.start();
    auto book = TkrWorkbook::Open(file);
    qint64 cells = 0;
    for (int i = 1; i <= book->SheetCount(); ++i) {
        const TkrWorksheet *s = book->Sheets(i);
        const TkrCellRange used = s->UsedRange();
        for (int r = used.Top; r <= used.Bottom; ++r)
            for (int c = used.Left; c <= used.Right; ++c)
                if (!s->Text(r, c).isEmpty())
                    ++cells;
    }
    std::printf("job=xlsx-read seconds=%.3f items=%lld\n", t.nsecsElapsed() / 1e9,
                static_cast<long long>(cells));
    return 0;
}
