#pragma once
// Element text helpers of the diagram tests.

#include <QString>
#include <QXmlStreamReader>

#include <functional>

#include <gtest/gtest.h>

#include "common/kroption.h"
#include "common/xmlelement.h"
#include "common/xmlwriter.h"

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

} // namespace krtest
