// XML writer for model files: the subset of QXmlStreamWriter the model uses, with byte-identical
// output, building UTF-8 straight into one buffer instead of many small device writes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

class QIODevice;
#include <QXmlStreamReader>

class TkrXmlWriter
{
public:
    explicit TkrXmlWriter(QByteArray *array); // appends to *array (not owned) as it writes
    explicit TkrXmlWriter(QString *string);   // appends to *string (not owned); no encoding in the prolog
    explicit TkrXmlWriter(QIODevice *device); // buffered; written at writeEndDocument, flush or destruction
    ~TkrXmlWriter();
    TkrXmlWriter(const TkrXmlWriter &) = delete;
    TkrXmlWriter &operator=(const TkrXmlWriter &) = delete;

    void setAutoFormatting(bool on) { m_autoFormatting = on; }
    bool autoFormatting() const { return m_autoFormatting; }
    // Indents as if `levels` elements were open around what is written: a
    // piece written apart and put into a document by writeRawElement.
    void setIndentBase(int levels) { m_indentBase = levels; }
    QIODevice *device() const { return m_device; }
    // True after a device write failed or text held characters XML cannot carry (they are dropped).
    bool hasError() const { return m_ioError || m_encodingError; }
    bool hasEncodingError() const { return m_encodingError; }

    // Where the first character XML cannot carry was met: the element, the
    // attribute (empty for element text), and the element's "ID" and "L-NAME"
    // (or "NAME") when they were written before it, so a caller can name the object.
    struct BadText
    {
        QString Element;
        QString Attribute;
        QString ObjectID;
        QString ObjectName;
    };
    const BadText &badText() const { return m_badText; }

    void writeStartDocument();
    void writeEndDocument();
    void writeStartElement(const QString &name);
    void writeEmptyElement(const QString &name);
    void writeEndElement();
    void writeAttribute(const QString &name, const QString &value);
    // The same as writeAttribute(name, QString::number(value)).
    void writeNumberAttribute(const QString &name, qint64 value);
    void writeCharacters(const QString &text);
    void writeCDATA(const QString &text);
    void writeComment(const QString &text);
    void writeProcessingInstruction(const QString &target, const QString &data = QString());
    void writeEntityReference(const QString &name);
    void writeCurrentToken(const QXmlStreamReader &reader);
    // A whole element given as XML text, written as it is: it starts on a line
    // of its own like any child element, its inside is not indented again.
    void writeRawElement(const QString &xml);
    void flush();

private:
    void Lit(const char *s, qsizetype n) { m_buf->append(s, n); }
    template <qsizetype N> void Lit(const char (&s)[N]) { m_buf->append(s, N - 1); }
    void Raw(QStringView s);
    // False when s held a character XML cannot carry.
    bool Escaped(QStringView s, bool attribute);
    void NoteBadText(const QString &attribute);
    bool FinishStartElement(bool contents = true);
    void Indent(qsizetype level);
    void Sync();

    QByteArray *m_buf = nullptr; // where bytes go: the caller's array or m_own
    QByteArray m_own;
    QString *m_string = nullptr;    // not owned
    QIODevice *m_device = nullptr;  // not owned
    std::vector<QByteArray> m_tags; // UTF-8 names of open elements
    bool m_autoFormatting = false;
    int m_indentBase = 0;
    bool m_inStartElement = false;
    bool m_inEmptyElement = false;
    bool m_lastWasStartElement = false;
    bool m_wroteSomething = false;
    bool m_encodingError = false;
    bool m_encoderBroken = false; // a lone surrogate: text written after it is lost, as Qt does
    bool m_ioError = false;
    QString m_curID;   // "ID" of the open start tag
    QString m_curName; // "L-NAME" or "NAME" of the open start tag
    BadText m_badText;
};
