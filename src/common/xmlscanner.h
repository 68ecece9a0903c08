#pragma once
// A quick reader for well-formed UTF-8 model files. It takes the common,
// plain form only; anything else (a document type declaration, another
// encoding, processing instructions inside the document, literal line breaks
// in attribute values, anything not well formed...) makes it give up with
// TkrXmlScanner::Unsupported, and the caller reads the file with the full
// XML reader instead, which also gives the errors.

#include <QString>
#include <string_view>
#include <unordered_map>

#include "common/xmlelement.h"

class TkrXmlScanner
{
public:
    struct Unsupported
    {
    };

    // bytes must outlive the scanner.
    explicit TkrXmlScanner(std::string_view bytes);

    // Reads up to the root element's start tag and returns the root with its
    // attributes (no children).
    TkrXmlElement ReadRoot();
    // The next child element of the root, with its subtree, and the bytes it
    // takes; false at the root's end tag.
    bool NextChild(TkrXmlElement &child, std::string_view &raw);
    // The tag name of the next child of the root without reading it; empty
    // at the root's end tag.
    QString PeekChild();
    // Like NextChild without building the subtree.
    bool SkipChild(std::string_view &raw);
    // Like NextChild without keeping anything.
    bool SkipChild();
    // Checks what follows the root element.
    void ReadEnd();

private:
    [[noreturn]] static void GiveUp() { throw Unsupported(); }
    bool AtEnd() const { return FPos >= FEnd; }
    bool StartsWith(std::string_view s) const;
    void SkipSpace();
    std::string_view ReadName();
    struct Name
    {
        QString Text;
        quint64 LastTag = 0; // the start tag that last had it as an attribute
    };
    Name &Intern(std::string_view name);
    // Decodes an attribute value or validates text; out may be null.
    void Decode(std::string_view raw, std::string *out) const;
    void SkipComment();
    void SkipCData();
    // Reads a start tag after '<'; true when it closed itself.
    bool ReadStartTag(TkrXmlTreeBuilder *b, std::string_view &name);
    void ReadEndTag(std::string_view name);
    // The element at '<' with its subtree.
    void ReadElement(TkrXmlTreeBuilder *b);
    // Text, comments and CDATA up to the next tag; returns at '<' of a tag.
    void SkipContent();
    bool NextChildImpl(TkrXmlTreeBuilder *b, std::string_view *raw);

    const char *FBegin;
    const char *FPos;
    const char *FEnd;
    std::string_view FRootName;
    std::unordered_map<std::string_view, Name> FNames;
    quint64 FTagCount = 0;
    std::string FScratch;
    TkrXmlTreeBuilder FBuilder; // reused: it sizes each tree like the one before
};
