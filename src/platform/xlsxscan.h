#pragma once
// A strict XML token reader for the rows of a sheet. Sheets hold almost all
// of a workbook's bytes, and a workbook of thousands of sheets or a sheet of
// 50,000 rows must read in seconds: this reads about ten times faster than
// QXmlStreamReader, on the UTF-8 bytes as they are. It checks what it reads
// (names nest, entities are known, attributes are quoted) and stops at the
// first fault; the rest of a sheet goes through Qt's XML classes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

class TkrXlsxScanner
{
public:
    enum Token { Start, End, Text, Done, Error };

    // Reads from offset `from` of `xml` (not owned; it must outlive the
    // scanner) until the element that starts there ends.
    TkrXlsxScanner(const QByteArray &xml, qsizetype from);

    Token Next();
    // The current element's name without its prefix (Start and End).
    QByteArrayView Name() const { return m_local; }
    // An attribute of the current start tag by its name without prefix;
    // null when it has none.
    QString Attribute(QByteArrayView local) const;
    bool HasAttribute(QByteArrayView local) const;
    // The attributes of the current start tag but those named, as stored,
    // each with a leading space.
    QString OtherAttributes(std::initializer_list<QByteArrayView> skip) const;
    // Where the current token begins and ends in the bytes.
    qsizetype TokenStart() const { return m_tokStart; }
    qsizetype TokenEnd() const { return m_pos; }
    // Reads to the end of the current element; false on a fault.
    bool SkipElement();
    // The text of the current element (text only, no child elements).
    bool ElementText(QString *text);
    int Depth() const { return int(m_stack.size()); }

private:
    struct Attr
    {
        QByteArrayView qname;
        QByteArrayView local;
        QByteArrayView raw;
    };
    Token Fail();
    bool ReadName(QByteArrayView *qname);
    static QString Decode(QByteArrayView raw, bool attribute, bool *ok);

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos;
    qsizetype m_tokStart = 0;
    bool m_pendingEnd = false; // a self-closing tag's end comes next
    bool m_started = false;
    std::vector<QByteArrayView> m_stack; // qualified names of open elements
    std::vector<Attr> m_attrs;
    QByteArrayView m_local, m_prefix, m_qname;
    QByteArrayView m_text;
    bool m_cdata = false;
};
