#pragma once
// The zip package under a workbook: its parts in memory, read with limits that
// keep a damaged or hostile file from exhausting memory, written atomically.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QIODevice>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "platform/abort.h"

// A workbook that cannot be opened or read. The message starts with the text
// the import shows for a file it cannot open; a second line tells why.
class EkrWorkbookError : public EkrError
{
public:
    explicit EkrWorkbookError(const QString &detail);
    static QString OpenFailedText();
};

class QBuffer;
class QuaZip;

// Parts are checked whole when the package is opened but kept in memory only
// once something asks for them; a part nothing uses goes from the old file to
// the new one on save without being held. A part may also be held deflated,
// as the save writes it: workbooks of thousands of sheets are written.
class TkrXlsxPackage
{
public:
    // A part above this size, or one packed tighter than kMaxRatio to one
    // once it is larger than kRatioFloor, is refused: such parts are bombs.
    static constexpr qint64 kMaxPartSize = qint64(256) * 1024 * 1024;
    static constexpr qint64 kMaxRatio = 100;
    static constexpr qint64 kRatioFloor = 1024 * 1024;
    // A package whose parts together unpack to more than this is refused,
    // before any part is read.
    static constexpr qint64 kMaxTotalSize = qint64(1024) * 1024 * 1024;

    TkrXlsxPackage();
    ~TkrXlsxPackage();
    TkrXlsxPackage(const TkrXlsxPackage &) = delete;
    TkrXlsxPackage &operator=(const TkrXlsxPackage &) = delete;

    void Read(const QString &path);
    void ReadBytes(const QByteArray &bytes);
    // Writes to a temporary file in the target's folder and renames it over
    // the target, so a failure leaves the old file as it was.
    void Write(const QString &path) const;
    QByteArray WriteBytes() const;

    bool Contains(const QString &name) const { return m_index.contains(name.toLower()); }
    // The part's bytes; null when there is no such part. A part still in
    // the packed file is kept once read; Peek leaves it there.
    QByteArray Data(const QString &name) const;
    QByteArray Peek(const QString &name) const;
    // Replaces the part's bytes, or adds the part after the others.
    void SetData(const QString &name, const QByteArray &data);
    // The same, with the bytes held deflated until the save writes them as
    // they are; Data and Peek inflate them again.
    void SetPacked(const QString &name, const QByteArray &data);
    bool IsPacked(const QString &name) const;
    // Part `to` (replaced, or added after the others) holds what `from`
    // holds, in the form it is held in; the bytes are shared, not copied.
    void Share(const QString &from, const QString &to);
    void Remove(const QString &name);
    QStringList Names() const;
    // A name of the form Folder/BaseN.Ext that no part has, N from 1 up, and
    // that is not among taken (lower-case names a relationship still points
    // to, though the part is gone: a new part there would be read as that one).
    QString FreeName(const QString &folder, const QString &base, const QString &ext,
                     const QSet<QString> &taken = {}) const;

private:
    struct Part
    {
        QString name;
        mutable QByteArray data; // once loaded; deflated when packed
        mutable bool loaded = true;
        bool packed = false;
        quint32 crc = 0; // of the bytes a packed part holds deflated
        bool removed = false;
        // Where a part not loaded yet stands in the packed file.
        quint64 dirPos = 0;
        quint64 fileNumber = 0;
        qint64 size = 0; // as stated; of the inflated bytes when packed
    };
    Part &Place(const QString &name); // the part of that name, added when there is none
    QByteArray Bytes(const Part &p, bool keep) const;
    void ReadFrom(const QByteArray &packed);
    // Unpacks a part of the packed file, checking its size and checksum;
    // sink (when given) takes the bytes chunk by chunk. False when the part
    // is damaged or sink refused a chunk.
    template <class Sink> bool Unpack(const Part &p, Sink sink) const;
    void Load(const Part &p) const;
    // Writes the parts into an open, seekable device; false on failure.
    bool WriteTo(QIODevice *device) const;
    // The packed file the package was read from, while parts remain in it.
    QByteArray m_packed;
    std::unique_ptr<QBuffer> m_packedDevice;
    std::unique_ptr<QuaZip> m_zip;
    std::vector<Part> m_parts;
    QHash<QString, qsizetype> m_index;      // lower-case name -> m_parts index
    mutable QHash<QString, int> m_freeHint; // FreeName's next number per pattern
};

// One relationship of a part.
struct TkrXlsxRel
{
    QString Id;
    QString Type;
    QString Target;
    bool External = false;
};

// The part that holds the relationships of a part ("xl/workbook.xml" ->
// "xl/_rels/workbook.xml.rels"; "" -> "_rels/.rels").
QString krXlsxRelsPartOf(const QString &part);
// The part a relative target names from a source part; empty when it points
// outside the package.
QString krXlsxResolveTarget(const QString &sourcePart, const QString &target);
// The target that names a part from a source part.
QString krXlsxRelativeTarget(const QString &sourcePart, const QString &targetPart);
// The XML of a part as UTF-8, whatever encoding it was written in: decoded by
// its byte order mark or its declaration, which then says UTF-8. A part in an
// encoding that is unknown, or whose bytes do not decode in it, is refused
// with EkrWorkbookError. UTF-8 comes back as it was.
QByteArray krXlsxUtf8(const QByteArray &xml, const QString &partName);
// An XML declaration (or its body) with the encoding it names, if any, made UTF-8.
QString krXlsxUtf8Declaration(const QString &body);
// Throws EkrWorkbookError when the XML is not well formed.
QList<TkrXlsxRel> krXlsxParseRels(const QByteArray &xml, const QString &partName);
QByteArray krXlsxWriteRels(const QList<TkrXlsxRel> &rels);
