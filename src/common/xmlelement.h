#pragma once
// A read-only element tree for the model file's readers: tag names,
// attributes and child elements in document order. The file keeps no text in
// its elements, so none is stored. Elements share their tree: copies are cheap,
// and a child keeps the whole tree alive.

#include <QString>
#include <memory>
#include <vector>

class QDomElement;

// The deepest nesting of elements below a document's root that the model
// file's readers take. Each level costs the readers far more memory than its
// few bytes in the file: a deeper file is refused as damaged before it can
// exhaust memory.
constexpr int kXmlMaxDepth = 1 << 18;
class TkrXmlTree;

class TkrXmlElement
{
public:
    TkrXmlElement() = default;
    // Copies a DOM element and its child elements; implicit so that callers
    // holding a DOM can hand it to the readers.
    TkrXmlElement(const QDomElement &e);

    bool isNull() const { return !FTree; }
    QString tagName() const;
    // defValue when the attribute is missing.
    QString attribute(const QString &name, const QString &defValue = QString()) const;
    bool hasAttribute(const QString &name) const;
    // The attribute's value, or null when it is missing; valid while the element lives.
    const QString *findAttribute(const QString &name) const;
    int attributeCount() const;
    QString attributeName(int i) const;
    QString attributeValue(int i) const;
    // The first child / next sibling element, restricted to tagName unless it is empty.
    TkrXmlElement firstChildElement(const QString &tagName = QString()) const;
    TkrXmlElement nextSiblingElement(const QString &tagName = QString()) const;

private:
    friend class TkrXmlTreeBuilder;
    TkrXmlElement(std::shared_ptr<const TkrXmlTree> tree, int index);
    // Index into the tree's attributes, or -1.
    int FindAttribute(const QString &name) const;
    TkrXmlElement FirstFrom(int index, const QString &tagName) const;

    std::shared_ptr<const TkrXmlTree> FTree;
    int FIndex = -1;
    // Where the next attribute lookup starts: readers mostly ask in the order written.
    mutable int FHint = 0;
};

// Fills a tree in document order: StartElement, its attributes, then its
// children, then EndElement. The first element started is the root.
class TkrXmlTreeBuilder
{
public:
    TkrXmlTreeBuilder();
    ~TkrXmlTreeBuilder();
    void StartElement(const QString &tag);
    // Only right after StartElement (before any child).
    void AddAttribute(const QString &name, const QString &value);
    void EndElement();
    // Depth of open elements.
    int Depth() const { return int(FOpen.size()); }
    // The root element; the builder is empty afterwards.
    TkrXmlElement Take();

private:
    std::shared_ptr<TkrXmlTree> FTree;
    std::vector<int> FOpen;      // open elements
    std::vector<int> FLastChild; // per open element, its last child so far
};
