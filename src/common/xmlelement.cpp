/*
 * Keeps an element tree in two flat arrays, nodes and attributes, linked by index, and reads it
 * through small handles that pair a shared tree with a node's index. A builder appends to the
 * arrays in document order, fed here from a DOM element or a stream reader, and Take() turns the
 * result into a tree that handles see only as const. A lookup goes from the handle to its node,
 * then through the node's run of attributes or along its child and sibling links.
 */
#include "common/xmlelement.h"
#include "common/xmlsubtree.h"

#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QXmlStreamReader>

#include <cstring>

struct TkrXmlAttr
{
    QString Name;
    QString Value;
    quint32 Key; // NameKey(Name)
};

namespace {

// A cheap digest of a name that most different names of one element differ in.
quint32 NameKey(const QString &name)
{
    // Mixes the length, the last and the middle character: "Name" gives 4 << 24 ^ 0x65 << 12 ^
    // 0x6D = 0x0406506D. Different names can share a key, so a match must still be confirmed on
    // the full name.
    const qsizetype n = name.size();
    if (n == 0)
        return 0;
    return quint32(n) << 24 ^ quint32(name[n - 1].unicode()) << 12 ^ quint32(name[n / 2].unicode());
}

} // namespace

struct TkrXmlNode
{
    QString Tag;
    // The element's attributes are Attrs[AttrBegin] up to, not including, Attrs[AttrEnd].
    int AttrBegin = 0;
    int AttrEnd = 0;
    // Links are indexes into Nodes, -1 for none; pointers would dangle when the vector grows.
    int FirstChild = -1;
    int NextSibling = -1;
};

class TkrXmlTree
{
public:
    std::vector<TkrXmlNode> Nodes;
    std::vector<TkrXmlAttr> Attrs;
};

TkrXmlElement::TkrXmlElement(std::shared_ptr<const TkrXmlTree> tree, int index)
    : FTree(std::move(tree))
    , FIndex(index)
{
}

TkrXmlElement::TkrXmlElement(const QDomElement &e)
{
    if (e.isNull())
        return;
    TkrXmlTreeBuilder b;
    // No recursion: the depth comes from the caller's document.
    QDomElement cur = e;
    // For <a><b/><c/></a> the calls are start a, start b, end b, start c, end c, end a.
    for (;;) {
        b.StartElement(cur.tagName());
        const QDomNamedNodeMap attrs = cur.attributes();
        for (int i = 0; i < attrs.count(); ++i) {
            const QDomNode a = attrs.item(i);
            b.AddAttribute(a.nodeName(), a.nodeValue());
        }
        QDomElement child = cur.firstChildElement();
        if (!child.isNull()) {
            cur = child;
            continue;
        }
        // Close elements until one has a next sibling inside e.
        for (;;) {
            b.EndElement();
            // Depth 0 means e itself was just closed. Stopping here, before the sibling lookup,
            // keeps e's own siblings out of the copy.
            if (b.Depth() == 0)
                break;
            const QDomElement next = cur.nextSiblingElement();
            if (!next.isNull()) {
                cur = next;
                break;
            }
            cur = cur.parentNode().toElement();
        }
        if (b.Depth() == 0)
            break;
    }
    *this = b.Take();
}

QString TkrXmlElement::tagName() const
{
    return FTree ? FTree->Nodes[FIndex].Tag : QString();
}

int TkrXmlElement::FindAttribute(const QString &name) const
{
    if (!FTree)
        return -1;
    const TkrXmlNode &n = FTree->Nodes[FIndex];
    const int count = n.AttrEnd - n.AttrBegin;
    const QChar *const data = name.constData();
    const qsizetype size = name.size();
    const quint32 key = NameKey(name);
    // The hint is an offset within this element's attributes. With three attributes and a hint of
    // 2, the order tried is 2, 0, 1.
    int k = FHint < count ? FHint : 0;
    for (int step = 0; step < count; ++step) {
        const TkrXmlAttr &a = FTree->Attrs[n.AttrBegin + k];
        if (a.Key == key && a.Name.size() == size &&
            std::memcmp(a.Name.constData(), data, size_t(size) * sizeof(QChar)) == 0) {
            FHint = k; // the same name is often asked twice (presence, then value)
            return n.AttrBegin + k;
        }
        if (++k == count)
            k = 0;
    }
    return -1;
}

QString TkrXmlElement::attribute(const QString &name, const QString &defValue) const
{
    const int i = FindAttribute(name);
    return i < 0 ? defValue : FTree->Attrs[i].Value;
}

const QString *TkrXmlElement::findAttribute(const QString &name) const
{
    const int i = FindAttribute(name);
    return i < 0 ? nullptr : &FTree->Attrs[i].Value;
}

bool TkrXmlElement::hasAttribute(const QString &name) const
{
    return FindAttribute(name) >= 0;
}

int TkrXmlElement::attributeCount() const
{
    if (!FTree)
        return 0;
    const TkrXmlNode &n = FTree->Nodes[FIndex];
    return n.AttrEnd - n.AttrBegin;
}

QString TkrXmlElement::attributeName(int i) const
{
    // The element must not be null and i must lie in 0..attributeCount() - 1; neither is checked.
    return FTree->Attrs[FTree->Nodes[FIndex].AttrBegin + i].Name;
}

QString TkrXmlElement::attributeValue(int i) const
{
    return FTree->Attrs[FTree->Nodes[FIndex].AttrBegin + i].Value;
}

// Walks the sibling chain starting with index itself; -1 gives a null element. Callers must have
// checked FTree.
TkrXmlElement TkrXmlElement::FirstFrom(int index, const QString &tagName) const
{
    for (; index >= 0; index = FTree->Nodes[index].NextSibling)
        if (tagName.isEmpty() || FTree->Nodes[index].Tag == tagName)
            return TkrXmlElement(FTree, index);
    return TkrXmlElement();
}

TkrXmlElement TkrXmlElement::firstChildElement(const QString &tagName) const
{
    return FTree ? FirstFrom(FTree->Nodes[FIndex].FirstChild, tagName) : TkrXmlElement();
}

TkrXmlElement TkrXmlElement::nextSiblingElement(const QString &tagName) const
{
    return FTree ? FirstFrom(FTree->Nodes[FIndex].NextSibling, tagName) : TkrXmlElement();
}

TkrXmlTreeBuilder::TkrXmlTreeBuilder()
    : FTree(std::make_shared<TkrXmlTree>())
{
}

TkrXmlTreeBuilder::~TkrXmlTreeBuilder() = default;

void TkrXmlTreeBuilder::StartElement(const QString &tag)
{
    const int index = int(FTree->Nodes.size());
    // The reference holds only until the next node is appended.
    TkrXmlNode &n = FTree->Nodes.emplace_back();
    n.Tag = tag;
    n.AttrBegin = n.AttrEnd = int(FTree->Attrs.size());
    if (!FOpen.empty()) {
        // Remembering each open element's last child lets a new node be linked without walking the
        // sibling chain.
        int &last = FLastChild.back();
        if (last < 0)
            FTree->Nodes[FOpen.back()].FirstChild = index;
        else
            FTree->Nodes[last].NextSibling = index;
        last = index;
    }
    FOpen.push_back(index);
    FLastChild.push_back(-1);
}

void TkrXmlTreeBuilder::AddAttribute(const QString &name, const QString &value)
{
    FTree->Attrs.push_back({name, value, NameKey(name)});
    // The run simply stretches to the end of Attrs, so an attribute added after a child would pull
    // the child's attributes into it.
    FTree->Nodes[FOpen.back()].AttrEnd = int(FTree->Attrs.size());
}

void TkrXmlTreeBuilder::EndElement()
{
    FOpen.pop_back();
    FLastChild.pop_back();
}

TkrXmlElement TkrXmlTreeBuilder::Take()
{
    // The builder lets go of the finished tree and starts another, so later calls cannot change
    // elements already handed out.
    std::shared_ptr<const TkrXmlTree> tree = std::move(FTree);
    FTree = std::make_shared<TkrXmlTree>();
    // Neighbouring elements are alike: room for one more of the same size.
    FTree->Nodes.reserve(tree->Nodes.size());
    FTree->Attrs.reserve(tree->Attrs.size());
    FOpen.clear();
    FLastChild.clear();
    if (tree->Nodes.empty())
        return TkrXmlElement();
    return TkrXmlElement(std::move(tree), 0);
}

// Call with the reader on a start element; it is left on the matching end element. On a reader
// error the loop stops and the part read so far is returned, so the caller has to check the
// reader.
TkrXmlElement ReadXmlSubtree(QXmlStreamReader &r)
{
    TkrXmlTreeBuilder b;
    int depth = 0;
    do {
        if (r.isStartElement()) {
            ++depth;
            b.StartElement(r.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : r.attributes())
                b.AddAttribute(a.qualifiedName().toString(), a.value().toString());
        } else if (r.isEndElement()) {
            --depth;
            b.EndElement();
            if (depth == 0)
                break;
        }
        r.readNext();
    } while (!r.atEnd());
    return b.Take();
}
