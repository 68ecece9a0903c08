#pragma once
// Element text helpers of the diagram tests.

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "common/xmlelement.h"
#include "common/xmlwriter.h"
#include "diagram/connectline.h"
#include "diagram/modelview.h"
#include "diagram/subtypebox.h"

namespace krtest {

// What write puts out, as text.
inline QString Xml(const std::function<void(TkrXmlWriter &)> &write)
{
    QString out;
    TkrXmlWriter w(&out);
    write(w);
    return out;
}

// The element tree of an XML text; a text that is not well-formed fails the test.
inline TkrXmlElement Parse(const QString &xml)
{
    QXmlStreamReader r(xml);
    TkrXmlTreeBuilder b;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            b.StartElement(r.qualifiedName().toString());
            for (const auto &a : r.attributes())
                b.AddAttribute(a.qualifiedName().toString(), a.value().toString());
        } else if (t == QXmlStreamReader::EndElement) {
            b.EndElement();
        }
    }
    EXPECT_FALSE(r.hasError()) << xml.toStdString();
    return b.Take();
}

// Routing and grid options as a new installation has them, restored when
// the test ends; each test changes what it needs.
class DiagramOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = gOption;
        gOption.AjustGrid = false;
        gOption.AjustLine = true;
        gOption.AjustAnchor = true;
        gOption.GridX = gOption.GridY = 10;
        gOption.ZoomSize = 1.0;
    }
    void TearDown() override { gOption = saved; }

    TkrOption saved;
};

// What a page's arrangement must leave: every visible junction 10 units clear
// of every other box, and no link passing through a box other than its two
// ends (a box's title lies inside its rectangle). One text per fault found.
inline QStringList LinksAndJunctionsInTheWay(const TkrModelView *page)
{
    QStringList faults;
    const QList<TkrRectObject *> &boxes = page->RItems();
    for (const TkrRectObject *j : boxes) {
        if (!dynamic_cast<const TkrSubType *>(j) || !j->Visible())
            continue;
        const TRect a = j->OrgRect();
        for (const TkrRectObject *b : boxes) {
            const TRect r = b->OrgRect();
            if (b != j && b->Visible() &&
                !(r.Left > a.Right + 10 || r.Right < a.Left - 10 || r.Top > a.Bottom + 10 ||
                  r.Bottom < a.Top - 10))
                faults << QStringLiteral("junction at %1,%2 on a box at %3,%4")
                              .arg(a.Left)
                              .arg(a.Top)
                              .arg(r.Left)
                              .arg(r.Top);
        }
    }
    for (const TkrLineObject *l : page->LItems()) {
        const TPointList &p = l->Line().OrgPoints();
        for (qsizetype k = 1; k < p.size(); ++k) {
            const int x1 = std::min(p[k - 1].x(), p[k].x()), x2 = std::max(p[k - 1].x(), p[k].x());
            const int y1 = std::min(p[k - 1].y(), p[k].y()), y2 = std::max(p[k - 1].y(), p[k].y());
            for (const TkrRectObject *b : boxes) {
                if (b == l->ParentItem() || b == l->ChildItem() || !b->Visible())
                    continue;
                const TRect r = b->OrgRect();
                const bool through = std::max(x1, r.Left) < std::min(x2, r.Right) + (x1 == x2 ? 1 : 0) &&
                                     std::max(y1, r.Top) < std::min(y2, r.Bottom) + (y1 == y2 ? 1 : 0) &&
                                     (x1 == x2 ? r.Left < x1 && x1 < r.Right : r.Top < y1 && y1 < r.Bottom);
                if (through)
                    faults << QStringLiteral("link %1,%2-%3,%4 through a box at %5,%6")
                                  .arg(p[k - 1].x())
                                  .arg(p[k - 1].y())
                                  .arg(p[k].x())
                                  .arg(p[k].y())
                                  .arg(r.Left)
                                  .arg(r.Top);
            }
        }
    }
    return faults;
}

// Pieces of two visible links that run along one another on one line, or on
// lines closer than apart units, so that a reader cannot tell the links apart
// there. One text per pair found.
inline QStringList LinksAlongOneAnother(const TkrModelView *page, int apart = 1)
{
    struct Piece
    {
        const TkrLineObject *line;
        bool horizontal;
        int at, lo, hi;
        QPoint a, b;
    };
    std::vector<Piece> pieces;
    for (const TkrLineObject *l : page->LItems()) {
        if (!l->Visible())
            continue;
        const TPointList &p = l->Line().OrgPoints();
        for (qsizetype k = 1; k < p.size(); ++k) {
            const QPoint a = p[k - 1], b = p[k];
            if (a == b || (a.x() != b.x() && a.y() != b.y()))
                continue;
            const bool h = a.y() == b.y();
            pieces.push_back({l, h, h ? a.y() : a.x(), h ? std::min(a.x(), b.x()) : std::min(a.y(), b.y()),
                              h ? std::max(a.x(), b.x()) : std::max(a.y(), b.y()), a, b});
        }
    }
    QStringList faults;
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t j = i + 1; j < pieces.size(); ++j) {
            const Piece &p = pieces[i], &q = pieces[j];
            if (p.line != q.line && p.horizontal == q.horizontal && std::abs(p.at - q.at) < apart &&
                std::max(p.lo, q.lo) < std::min(p.hi, q.hi))
                faults << QStringLiteral("%1,%2-%3,%4 runs along %5,%6-%7,%8")
                              .arg(p.a.x())
                              .arg(p.a.y())
                              .arg(p.b.x())
                              .arg(p.b.y())
                              .arg(q.a.x())
                              .arg(q.a.y())
                              .arg(q.b.x())
                              .arg(q.b.y());
        }
    return faults;
}

} // namespace krtest
