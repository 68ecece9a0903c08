/*
 * Holds a workbook file as a set of named parts on top of the zip archive it came from, and writes
 * the set out as a new archive. Reading keeps the whole archive in memory, checks its table of
 * contents against limits and test-unpacks the entries, but keeps no unpacked bytes until a part
 * is used. A part is still in the archive, loaded as plain bytes, or packed as raw deflate data,
 * and both reading and saving choose their path by that state. Lookups go through an index of
 * lower-case names into the part list. The free functions at the end convert relationship targets
 * to part names and back, bring XML to UTF-8 and read and write relationship lists.
 */
#include "platform/xlsxpackage.h"

#include "platform/savefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <quazip/unzip.h>
#include <zlib.h>

// The message has two lines: the fixed text that opening failed, then the detail given here.
EkrWorkbookError::EkrWorkbookError(const QString &detail)
    : EkrError(OpenFailedText() + u'\n' + detail)
{
}

QString EkrWorkbookError::OpenFailedText()
{
    return QStringLiteral("EXCELファイルでないか、ファイルが使用中です。");
}

namespace {

QString PartText(const QString &name)
{
    return QStringLiteral("ブックの部品 %1 が壊れています。").arg(name);
}

QString TotalTooLargeText()
{
    return QStringLiteral("ブックを展開すると %1 MiB を超えます。大きすぎるため読めません。")
        .arg(TkrXlsxPackage::kMaxTotalSize / (1024 * 1024));
}

// Parts packed in memory beyond this stay as they are: zlib counts in 32 bits.
constexpr qsizetype kMaxPackedSize = qsizetype(1) << 30;

// Raw deflate with the settings the zip writer uses (level 6, its window and
// memory), so a part packed early is written as the save would write it.
QByteArray Deflate(const QByteArray &data)
{
    // Negative window bits make zlib leave out its own header and checksum, which is the form a
    // zip entry holds; the checksum is kept apart in Part::crc.
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EkrError(QStringLiteral("ブックの部品を圧縮できません。"));
    QByteArray out;
    // With room for the worst case, the single deflate call with Z_FINISH can take in all the
    // input, so any result but Z_STREAM_END is a failure.
    out.resize(qsizetype(deflateBound(&z, uLong(data.size()))));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    // These counters are 32 bits wide. SetPacked lets at most kMaxPackedSize (1 GiB) through, so
    // neither the size nor its bound is cut here.
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // Read before deflateEnd, which runs ahead of the check so that the zlib state is freed on the
    // failing path too.
    const qsizetype made = qsizetype(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw EkrError(QStringLiteral("ブックの部品を圧縮できません。"));
    out.resize(made);
    out.squeeze(); // the room the bound asked for would stay held
    return out;
}

// False when the bytes do not inflate to size bytes with that checksum.
bool Inflate(const QByteArray &deflated, qint64 size, quint32 crc, QByteArray *out)
{
    // The buffer gets exactly the expected size. Data that would inflate to more runs out of room
    // and does not reach Z_STREAM_END; data that inflates to less fails the total_out comparison.
    out->resize(qsizetype(size));
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(deflated.constData()));
    z.avail_in = uInt(deflated.size());
    z.next_out = reinterpret_cast<Bytef *>(out->data());
    z.avail_out = uInt(out->size());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && qint64(z.total_out) == size;
    inflateEnd(&z);
    // The checksum is over the inflated bytes, matching the one SetPacked takes before it
    // deflates.
    return whole && crc32_z(0, reinterpret_cast<const Bytef *>(out->constData()), size_t(out->size())) == crc;
}

} // namespace

TkrXlsxPackage::TkrXlsxPackage() = default;

TkrXlsxPackage::~TkrXlsxPackage() = default;

// Refuses what can be told from the file itself, an old binary workbook or an excessive size,
// before taking it into memory; the archive's own checks follow in ReadFrom.
void TkrXlsxPackage::Read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EkrWorkbookError(file.errorString());
    // A binary (.xls) workbook is an OLE compound file; only packages are read.
    const QByteArray magic = file.peek(8);
    // peek leaves the read position at the start, so the readAll below still gets these eight
    // bytes.
    if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw EkrWorkbookError(
            QStringLiteral("この形式 (.xls) のブックは読めません。.xlsx で保存し直してください。"));
    // Packed data is never much larger than what it unpacks to.
    if (file.size() > kMaxTotalSize + kMaxTotalSize / 16)
        throw EkrWorkbookError(TotalTooLargeText());
    // Held whole: parts are unpacked from it when first used, and a file
    // changed by another program in the meantime must not change them.
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own: a read broken off midway just returns fewer bytes,
    // and only the file's error state tells.
    if (file.error() != QFileDevice::NoError)
        throw EkrWorkbookError(file.errorString());
    ReadFrom(bytes);
}

// Skips the .xls test and the file size test of Read; the limits on the archive's contents apply
// all the same.
void TkrXlsxPackage::ReadBytes(const QByteArray &bytes)
{
    ReadFrom(bytes);
}

// Feeds one archive entry to sink in chunks of up to 64 KiB. True only when sink took every chunk,
// the length is the one stated and the zip layer reports no error. The archive has a single
// current entry, so a sink must not start another Unpack.
template <class Sink> bool TkrXlsxPackage::Unpack(const Part &p, Sink sink) const
{
    QuaZip &zip = *m_zip;
    unz64_file_pos pos{p.dirPos, p.fileNumber};
    // goToFirstFile is needed although the position is set right after: QuaZipFile opens only
    // while QuaZip counts an entry as current, which it no longer does once a walk has passed the
    // last one. unzGoToFilePos64 works beneath QuaZip and would not restore that.
    if (!zip.goToFirstFile() || unzGoToFilePos64(zip.getUnzFile(), &pos) != UNZ_OK)
        return false;
    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    char chunk[65536];
    qint64 got = 0;
    bool ok = true;
    for (;;) {
        const qint64 n = in.read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        got += n;
        // More than stated: a damaged header must not make us take in what
        // the limits were checked against.
        if (got > p.size || !sink(chunk, n)) {
            ok = false;
            break;
        }
    }
    // Closed before the error is asked for, because the zip layer compares the entry's checksum on
    // closing.
    in.close();
    return ok && got == p.size && in.getZipError() == UNZ_OK;
}

// Moves a part from the archive into memory for good. The flag is set after the bytes are there,
// so a throw leaves the part as it was. Passing false for keep stops Bytes from calling back into
// Load.
void TkrXlsxPackage::Load(const Part &p) const
{
    if (p.loaded)
        return;
    p.data = Bytes(p, false);
    p.loaded = true;
}

QByteArray TkrXlsxPackage::Bytes(const Part &p, bool keep) const
{
    QByteArray data;
    // Tested before loaded, because a packed part has both flags set and its data are deflated
    // bytes. It is inflated anew on each call, even with keep, so reading it does not undo the
    // packing.
    if (p.packed) {
        if (!Inflate(p.data, p.size, p.crc, &data))
            throw EkrWorkbookError(PartText(p.name));
        return data;
    }
    if (p.loaded)
        return p.data;
    // keep decides whether a part still in the archive stays in memory after this call; without it
    // the bytes belong to the caller alone.
    if (keep) {
        Load(p);
        return p.data;
    }
    data.reserve(qsizetype(p.size));
    if (!Unpack(p, [&data](const char *chunk, qint64 n) {
            data.append(chunk, qsizetype(n));
            return true;
        }))
        throw EkrWorkbookError(PartText(p.name));
    return data;
}

// Replaces whatever the package held. The old parts go first, so after a throw they are not there
// any more.
void TkrXlsxPackage::ReadFrom(const QByteArray &packed)
{
    m_parts.clear();
    m_index.clear();
    // The zip reads through the device and the device points into m_packed, so they are dropped in
    // that order before m_packed changes. m_packed has to live as long as the zip, since parts are
    // unpacked from it later.
    m_zip.reset();
    m_packedDevice.reset();
    m_packed = packed;
    m_packedDevice = std::make_unique<QBuffer>(&m_packed);
    m_packedDevice->open(QIODevice::ReadOnly);
    m_zip = std::make_unique<QuaZip>(m_packedDevice.get());
    m_zip->setAutoClose(false);
    QuaZip &zip = *m_zip;
    if (!zip.open(QuaZip::mdUnzip))
        throw EkrWorkbookError(QStringLiteral("ZIP 形式のブックとして読めません。"));
    const qint64 archiveSize = packed.size();
    // The table of contents first: every limit holds before any part is unpacked.
    qint64 packedTotal = 0;
    qint64 total = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            throw EkrWorkbookError(QStringLiteral("ZIP の目次が壊れています。"));
        // Folder entries carry no data and are not parts; they are left out on save as well.
        if (info.name.endsWith(u'/'))
            continue;
        // A name cut short at a NUL when saved, or one whose bytes were no
        // UTF-8, would be written back as another name.
        if (info.name.contains(QChar(0)) || info.name.contains(QChar::ReplacementCharacter))
            throw EkrWorkbookError(QStringLiteral("ブックの部品名 %1 が正しくありません。")
                                       .arg(QString(info.name).replace(QChar(0), u'?')));
        const qint64 size = qint64(info.uncompressedSize);
        const qint64 packedSize = qint64(info.compressedSize);
        // Compared unsigned, so a stated size too big for qint64, which would turn negative in
        // size, is refused too.
        if (info.uncompressedSize > quint64(kMaxPartSize))
            throw EkrWorkbookError(QStringLiteral("ブックの部品 %1 が大きすぎます。").arg(info.name));
        // Parts up to kRatioFloor are exempt from the ratio. Above it, an entry stating a packed
        // size of 0 is always refused.
        if (size > kRatioFloor && packedSize * kMaxRatio < size)
            throw EkrWorkbookError(QStringLiteral("ブックの部品 %1 の圧縮率が高すぎます。").arg(info.name));
        // Entries that share their packed data are a bomb of another kind.
        packedTotal += packedSize;
        // Separate entries cannot hold more packed data than the archive has bytes. Two entries of
        // 600 bytes in an archive of 1000 make 1200 and are refused.
        if (packedTotal > archiveSize)
            throw EkrWorkbookError(QStringLiteral("ZIP の目次が壊れています。"));
        total += size;
        if (total > kMaxTotalSize)
            throw EkrWorkbookError(TotalTooLargeText());
        // Names that differ only in case are one part here, so an archive with both spellings is
        // refused rather than one hiding the other.
        if (m_index.contains(info.name.toLower()))
            throw EkrWorkbookError(QStringLiteral("ブックの部品 %1 が二つあります。").arg(info.name));
        // Remembers where the entry stands in the table of contents, so Unpack can go straight to
        // it without searching by name.
        unz64_file_pos pos{};
        if (unzGetFilePos64(zip.getUnzFile(), &pos) != UNZ_OK)
            throw EkrWorkbookError(QStringLiteral("ZIP の目次が壊れています。"));
        Part part;
        part.name = info.name;
        part.loaded = false;
        part.dirPos = pos.pos_in_zip_directory;
        part.fileNumber = pos.num_of_file;
        part.size = size;
        // Taken before the push_back, the size is the position the new part will have.
        m_index.insert(info.name.toLower(), qsizetype(m_parts.size()));
        m_parts.push_back(std::move(part));
    }
    // goToNextFile returns false both at the end and on an error; this tells the two apart, so a
    // broken table does not pass as a short one.
    if (zip.getZipError() != UNZ_OK)
        throw EkrWorkbookError(QStringLiteral("ZIP の目次が壊れています。"));
    // Every part checked whole, so a damaged one is refused now and not
    // when the workbook is saved; only what is used is kept.
    for (const Part &p : m_parts)
        if (!Unpack(p, [](const char *, qint64) { return true; }))
            throw EkrWorkbookError(PartText(p.name));
}

// Writes the parts not removed to an open device, which stays open for the caller. Returns false
// at the first failure, with what was written so far left on the device.
bool TkrXlsxPackage::WriteTo(QIODevice *device) const
{
    QuaZip zip(device);
    zip.setAutoClose(false);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // The content types first, as spreadsheet programs write them.
    std::vector<const Part *> order;
    for (const Part &p : m_parts)
        if (!p.removed && p.name == u"[Content_Types].xml")
            order.push_back(&p);
    for (const Part &p : m_parts)
        if (!p.removed && p.name != u"[Content_Types].xml")
            order.push_back(&p);
    for (const Part *p : order) {
        QuaZipFile out(&zip);
        QuaZipNewInfo info(p->name);
        info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::ReadOther);
        // Data handed over already deflated does not show the zip writer its plain size or
        // checksum, so both have to be supplied from the part.
        if (p->packed)
            info.uncompressedSize = ulong(p->size);
        // A packed part goes as it is held, already deflated.
        if (!out.open(QIODevice::WriteOnly, info, nullptr, p->crc, Z_DEFLATED, 6, p->packed))
            return false;
        // A part nothing used goes across chunk by chunk.
        const bool written = p->loaded ? out.write(p->data) == p->data.size()
                                       : Unpack(*p, [&out](const char *chunk, qint64 n) {
                                             return out.write(chunk, n) == n;
                                         });
        // Closing flushes the rest of the entry, so an error may show only afterwards.
        out.close();
        if (!written || out.getZipError() != ZIP_OK)
            return false;
    }
    // The table of contents is written on closing, so success is known only after it.
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

// QSaveFile writes beside the target and replaces it on commit, so a failed save leaves the
// existing file alone. The target may be the file the package was read from, as parts still in the
// archive come from memory.
void TkrXlsxPackage::Write(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EkrError(krSaveFailedText(path, file));
    if (!WriteTo(&file) || file.error() != QFileDevice::NoError) {
        // Built first because cancelWriting puts an error of its own on the file, which would
        // replace the real cause.
        const QString text = krSaveFailedText(path, file);
        file.cancelWriting();
        throw EkrError(text);
    }
    if (!file.commit())
        throw EkrError(krSaveFailedText(path, file));
}

QByteArray TkrXlsxPackage::WriteBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!WriteTo(&buffer))
        throw EkrError(QStringLiteral("ブックを書き出せません。"));
    buffer.close();
    return bytes;
}

// The part's bytes, kept in memory from now on if they came from the archive. The result is empty
// both for a part that is not there and for one without content.
QByteArray TkrXlsxPackage::Data(const QString &name) const
{
    const auto it = m_index.constFind(name.toLower());
    if (it == m_index.cend())
        return QByteArray();
    return Bytes(m_parts[size_t(*it)], true);
}

// Like Data, but a part still in the archive is not kept, which suits a large part that is read
// once.
QByteArray TkrXlsxPackage::Peek(const QString &name) const
{
    const auto it = m_index.constFind(name.toLower());
    if (it == m_index.cend())
        return QByteArray();
    return Bytes(m_parts[size_t(*it)], false);
}

// Finds the part in any letter case, keeping the spelling it already has, or appends a new one.
// Appending may move m_parts, so references to parts taken earlier are no longer valid; the caller
// fills in the state of the returned part.
TkrXlsxPackage::Part &TkrXlsxPackage::Place(const QString &name)
{
    const auto it = m_index.constFind(name.toLower());
    if (it != m_index.cend())
        return m_parts[size_t(*it)];
    m_index.insert(name.toLower(), qsizetype(m_parts.size()));
    Part p;
    p.name = name;
    m_parts.push_back(std::move(p));
    return m_parts.back();
}

// size and crc keep their old values: a part that is loaded and not packed is read without them.
void TkrXlsxPackage::SetData(const QString &name, const QByteArray &data)
{
    Part &p = Place(name);
    p.data = data;
    p.loaded = true;
    p.packed = false;
}

void TkrXlsxPackage::SetPacked(const QString &name, const QByteArray &data)
{
    if (data.size() > kMaxPackedSize) {
        SetData(name, data);
        return;
    }
    const quint32 crc = crc32_z(0, reinterpret_cast<const Bytef *>(data.constData()), size_t(data.size()));
    // Done before Place, so a failure to compress leaves the package without a new or half-changed
    // part.
    QByteArray deflated = Deflate(data);
    Part &p = Place(name);
    p.data = std::move(deflated);
    p.loaded = true;
    p.packed = true;
    p.crc = crc;
    p.size = data.size();
}

bool TkrXlsxPackage::IsPacked(const QString &name) const
{
    const auto it = m_index.constFind(name.toLower());
    return it != m_index.cend() && m_parts[size_t(*it)].packed;
}

// Gives part "to" the content and state of "from", replacing what it had. Nothing is unpacked:
// loaded or packed bytes are shared by QByteArray until one side changes, and a part still in the
// archive just gets the same entry position. A later SetData on one does not touch the other.
void TkrXlsxPackage::Share(const QString &from, const QString &to)
{
    const auto it = m_index.constFind(from.toLower());
    if (it == m_index.cend())
        throw EkrError(QStringLiteral("internal: no part %1 to share").arg(from));
    const Part source = m_parts[size_t(*it)]; // a copy: Place may move the parts
    Part &p = Place(to);
    p.data = source.data;
    p.loaded = source.loaded;
    p.packed = source.packed;
    p.crc = source.crc;
    p.dirPos = source.dirPos;
    p.fileNumber = source.fileNumber;
    p.size = source.size;
}

// Keeps the slot and only marks it, since m_index holds positions that erasing from m_parts would
// shift. With the name out of the index, a later Place under it appends a new slot. Removing an
// absent part does nothing.
void TkrXlsxPackage::Remove(const QString &name)
{
    const auto it = m_index.constFind(name.toLower());
    if (it == m_index.cend())
        return;
    Part &p = m_parts[size_t(*it)];
    p.removed = true;
    p.loaded = true;
    p.packed = false;
    p.data.clear();
    m_index.erase(it);
}

QStringList TkrXlsxPackage::Names() const
{
    QStringList names;
    for (const Part &p : m_parts)
        if (!p.removed)
            names << p.name;
    return names;
}

// With xl/worksheets/sheet1.xml and sheet2.xml present, folder "xl/worksheets", base "sheet" and
// ext ".xml" give sheet3.xml and set the hint to 4. taken must hold lower-case names. No part is
// added, but the moved hint makes the next call return another name. Starting at the hint also
// spares trying every number again for each new sheet.
QString TkrXlsxPackage::FreeName(const QString &folder, const QString &base, const QString &ext,
                                 const QSet<QString> &taken) const
{
    // Numbers below the hint were taken when it was set; one freed since
    // is simply not reused.
    const QString key = (folder + u'/' + base + u'|' + ext).toLower();
    for (int n = m_freeHint.value(key, 1);; ++n) {
        const QString name = folder + u'/' + base + QString::number(n) + ext;
        if (!Contains(name) && !taken.contains(name.toLower())) {
            m_freeHint.insert(key, n + 1);
            return name;
        }
    }
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; an empty name gives "_rels/.rels", the
// relationships of the package itself.
QString krXlsxRelsPartOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : part.left(slash + 1);
    return folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// From "xl/worksheets/sheet1.xml", the target "../drawings/drawing1.xml" gives
// "xl/drawings/drawing1.xml". A leading slash counts from the package root instead. A target that
// climbs above the root gives a null string, which callers have to expect.
QString krXlsxResolveTarget(const QString &sourcePart, const QString &target)
{
    QString path;
    if (target.startsWith(u'/')) {
        path = target.mid(1);
    } else {
        const qsizetype slash = sourcePart.lastIndexOf(u'/');
        path = (slash < 0 ? QString() : sourcePart.left(slash + 1)) + target;
    }
    QStringList out;
    for (const QString &seg : path.split(u'/')) {
        if (seg.isEmpty() || seg == u".")
            continue;
        if (seg == u"..") {
            if (out.isEmpty())
                return QString();
            out.removeLast();
        } else {
            out << seg;
        }
    }
    return out.join(u'/');
}

// The reverse of krXlsxResolveTarget. From "xl/worksheets/sheet1.xml" to
// "xl/drawings/drawing1.xml" one folder is common, so one ".." is followed by
// "drawings/drawing1.xml".
QString krXlsxRelativeTarget(const QString &sourcePart, const QString &targetPart)
{
    QStringList from = sourcePart.split(u'/');
    from.removeLast();
    const QStringList to = targetPart.split(u'/');
    qsizetype common = 0;
    // The "- 1" keeps the target's file name out of the common part, so the result always ends in
    // it.
    while (common < from.size() && common < to.size() - 1 && from[common] == to[common])
        ++common;
    QStringList parts;
    for (qsizetype i = common; i < from.size(); ++i)
        parts << QStringLiteral("..");
    for (qsizetype i = common; i < to.size(); ++i)
        parts << to[i];
    return parts.join(u'/');
}

namespace {

const QRegularExpression &EncodingPattern()
{
    // Group 3 is the encoding's name; the closing quote has to be the same kind as the opening
    // one.
    static const QRegularExpression pattern(QStringLiteral("(\\bencoding\\s*=\\s*)([\"'])([^\"']*)\\2"));
    return pattern;
}

// The length of the XML declaration text starts with, "?>" included; 0 when
// it starts with none.
qsizetype DeclarationLength(QStringView text)
{
    // The space after "<?xml" is required, so that a processing instruction such as
    // "<?xml-stylesheet" is not taken for the declaration.
    if (!text.startsWith(u"<?xml") || text.size() < 6 || !text[5].isSpace())
        return 0;
    const qsizetype end = text.indexOf(u"?>");
    return end < 0 ? 0 : end + 2;
}

bool IsUtf8Name(QStringView name)
{
    return name.compare(u"UTF-8", Qt::CaseInsensitive) == 0 || name.compare(u"UTF8", Qt::CaseInsensitive) == 0;
}

// UTF-16 and UTF-32 by any of their names; other encodings as themselves.
int Family(QStringConverter::Encoding e)
{
    switch (e) {
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
        return 16;
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        return 32;
    default:
        // Negative and different for each encoding, so it cannot meet 16 or 32: an encoding with
        // the value 0 gives -1.
        return -int(e) - 1;
    }
}

} // namespace

// Changes only the name between the quotes; text that names no encoding comes back as it is.
QString krXlsxUtf8Declaration(const QString &body)
{
    QString out = body;
    const QRegularExpressionMatch m = EncodingPattern().match(body);
    if (m.hasMatch())
        out.replace(m.capturedStart(3), m.capturedLength(3), QStringLiteral("UTF-8"));
    return out;
}

// Returns the XML as UTF-8, with a declaration that agrees. Bytes that are UTF-8 by declaration or
// by default come back untouched, a byte order mark included, and are not checked for validity
// here. Throws when the encoding is unknown, does not fit the bytes or contradicts the byte order
// mark.
QByteArray krXlsxUtf8(const QByteArray &xml, const QString &partName)
{
    // Besides a byte order mark, this recognises UTF-16 and UTF-32 without one by how the first
    // "<" is laid out. UTF-8 is reported only for its mark, so plain bytes give no value.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(xml, u'<');
    const bool wide = marked && *marked != QStringConverter::Utf8;
    // The declaration is ASCII in every encoding but UTF-16 and UTF-32.
    const qsizetype skip = marked == QStringConverter::Utf8 ? 3 : 0;
    QString declared;
    if (!wide) {
        // Latin-1 turns each byte into one character, so the declaration can be searched before
        // the real encoding is known.
        const qsizetype end =
            QByteArrayView(xml).sliced(skip).startsWith("<?xml") ? xml.indexOf("?>", skip) : -1;
        const QString head = end < 0 ? QString() : QString::fromLatin1(xml.mid(skip, end + 2 - skip));
        declared = EncodingPattern().match(QStringView(head).left(DeclarationLength(head))).captured(3);
        if (declared.isEmpty() || IsUtf8Name(declared))
            return xml;
        if (skip > 0) // a UTF-8 byte order mark and another encoding declared
            throw EkrWorkbookError(PartText(partName));
    }
    QStringDecoder decoder = wide ? QStringDecoder(*marked) : QStringDecoder(declared.toLatin1().constData());
    if (!decoder.isValid())
        throw EkrWorkbookError(PartText(partName));
    QString text = decoder.decode(xml);
    if (decoder.hasError())
        throw EkrWorkbookError(PartText(partName));
    // A mark left in front of "<?xml" would keep DeclarationLength from finding the declaration.
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    const qsizetype length = DeclarationLength(text);
    if (wide) {
        // What the declaration names must be what the bytes are.
        const QString name = EncodingPattern().match(QStringView(text).left(length)).captured(3);
        // Compared by family, since a declaration usually says just "UTF-16" while the bytes were
        // recognised as its little- or big-endian form. A missing name is accepted, an unknown one
        // is not.
        const auto named = QStringConverter::encodingForName(name.toLatin1().constData());
        if (!name.isEmpty() && (!named || Family(*named) != Family(*marked)))
            throw EkrWorkbookError(PartText(partName));
    } else if (length == 0) {
        // Decoded, the declaration must still be there: UTF-16 named for
        // bytes of one byte a character reads as something else.
        throw EkrWorkbookError(PartText(partName));
    }
    // A declared "Shift_JIS" becomes "UTF-8"; otherwise the XML reader would decode the converted
    // bytes a second time by the old name. Without a declaration the length is 0 and nothing is
    // replaced.
    text.replace(0, length, krXlsxUtf8Declaration(text.left(length)));
    return text.toUtf8();
}

QList<TkrXlsxRel> krXlsxParseRels(const QByteArray &xml, const QString &partName)
{
    QList<TkrXlsxRel> rels;
    QXmlStreamReader r(krXlsxUtf8(xml, partName));
    while (!r.atEnd()) {
        // name() is the local name, so elements with a namespace prefix are found as well.
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes a = r.attributes();
        // A missing attribute gives an empty string, and a missing TargetMode means an internal
        // target.
        rels.append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                     a.value(QLatin1String("Target")).toString(),
                     a.value(QLatin1String("TargetMode")).compare(u"External", Qt::CaseInsensitive) == 0});
    }
    // The loop also ends at an XML error, so without this test a damaged part would pass as a
    // shorter list.
    if (r.hasError())
        throw EkrWorkbookError(PartText(partName));
    return rels;
}

QByteArray krXlsxWriteRels(const QList<TkrXlsxRel> &rels)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("Relationships"));
    w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships"));
    for (const TkrXlsxRel &rel : rels) {
        w.writeStartElement(QStringLiteral("Relationship"));
        w.writeAttribute(QStringLiteral("Id"), rel.Id);
        w.writeAttribute(QStringLiteral("Type"), rel.Type);
        w.writeAttribute(QStringLiteral("Target"), rel.Target);
        // Written only for external targets; krXlsxParseRels reads its absence as internal, so the
        // flag survives a round trip.
        if (rel.External)
            w.writeAttribute(QStringLiteral("TargetMode"), QStringLiteral("External"));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}
