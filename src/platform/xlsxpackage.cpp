#include "platform/xlsxpackage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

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

} // namespace

void TkrXlsxPackage::Read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EkrWorkbookError(file.errorString());
    // A binary (.xls) workbook is an OLE compound file; only packages are read.
    const QByteArray magic = file.peek(8);
    if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw EkrWorkbookError(
            QStringLiteral("この形式 (.xls) のブックは読めません。.xlsx で保存し直してください。"));
    QuaZip zip(&file);
    zip.setAutoClose(false);
    ReadFrom(zip, file.size());
}

void TkrXlsxPackage::ReadBytes(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QuaZip zip(&buffer);
    zip.setAutoClose(false);
    ReadFrom(zip, bytes.size());
}

void TkrXlsxPackage::ReadFrom(QuaZip &zip, qint64 archiveSize)
{
    m_parts.clear();
    m_index.clear();
    if (!zip.open(QuaZip::mdUnzip))
        throw EkrWorkbookError(QStringLiteral("ZIP 形式のブックとして読めません。"));
    qint64 packedTotal = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            throw EkrWorkbookError(QStringLiteral("ZIP の目次が壊れています。"));
        if (info.name.endsWith(u'/'))
            continue;
        const qint64 size = qint64(info.uncompressedSize);
        const qint64 packed = qint64(info.compressedSize);
        if (info.uncompressedSize > quint64(kMaxPartSize))
            throw EkrWorkbookError(QStringLiteral("ブックの部品 %1 が大きすぎます。").arg(info.name));
        if (size > kRatioFloor && packed * kMaxRatio < size)
            throw EkrWorkbookError(QStringLiteral("ブックの部品 %1 の圧縮率が高すぎます。").arg(info.name));
        // Entries that share their packed data are a bomb of another kind.
        packedTotal += packed;
        if (packedTotal > archiveSize)
            throw EkrWorkbookError(QStringLiteral("ZIP の目次が壊れています。"));
        if (m_index.contains(info.name.toLower()))
            throw EkrWorkbookError(QStringLiteral("ブックの部品 %1 が二つあります。").arg(info.name));
        QuaZipFile in(&zip);
        if (!in.open(QIODevice::ReadOnly))
            throw EkrWorkbookError(PartText(info.name));
        // Grown as data comes, not sized by the stated size: a damaged
        // header must not make us allocate what the part does not hold.
        QByteArray data;
        data.reserve(qMin<qint64>(size, 1 << 16));
        char chunk[65536];
        qint64 got = 0;
        bool longer = false;
        for (;;) {
            const qint64 n = in.read(chunk, sizeof chunk);
            if (n <= 0)
                break;
            got += n;
            if (got > size) {
                longer = true;
                break;
            }
            data.append(chunk, n);
        }
        in.close();
        if (got != size || longer || in.getZipError() != UNZ_OK)
            throw EkrWorkbookError(PartText(info.name));
        m_index.insert(info.name.toLower(), qsizetype(m_parts.size()));
        m_parts.push_back({info.name, data, false});
    }
    if (zip.getZipError() != UNZ_OK)
        throw EkrWorkbookError(QStringLiteral("ZIP の目次が壊れています。"));
    zip.close();
}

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
        if (!out.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, 6))
            return false;
        const bool written = out.write(p->data) == p->data.size();
        out.close();
        if (!written || out.getZipError() != ZIP_OK)
            return false;
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

void TkrXlsxPackage::Write(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EkrError(file.errorString());
    if (!WriteTo(&file) || file.error() != QFileDevice::NoError) {
        const QString text = file.errorString();
        file.cancelWriting();
        throw EkrError(text.isEmpty() ? QStringLiteral("ファイルに書き込めません: %1").arg(path) : text);
    }
    if (!file.commit())
        throw EkrError(file.errorString());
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

QByteArray TkrXlsxPackage::Data(const QString &name) const
{
    const auto it = m_index.constFind(name.toLower());
    return it == m_index.cend() ? QByteArray() : m_parts[size_t(*it)].data;
}

void TkrXlsxPackage::SetData(const QString &name, const QByteArray &data)
{
    const auto it = m_index.constFind(name.toLower());
    if (it != m_index.cend()) {
        m_parts[size_t(*it)].data = data;
        return;
    }
    m_index.insert(name.toLower(), qsizetype(m_parts.size()));
    m_parts.push_back({name, data, false});
}

void TkrXlsxPackage::Remove(const QString &name)
{
    const auto it = m_index.constFind(name.toLower());
    if (it == m_index.cend())
        return;
    Part &p = m_parts[size_t(*it)];
    p.removed = true;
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

QString TkrXlsxPackage::FreeName(const QString &folder, const QString &base, const QString &ext) const
{
    // Numbers below the hint were taken when it was set; one freed since
    // is simply not reused.
    const QString key = (folder + u'/' + base + u'|' + ext).toLower();
    for (int n = m_freeHint.value(key, 1);; ++n) {
        const QString name = folder + u'/' + base + QString::number(n) + ext;
        if (!Contains(name)) {
            m_freeHint.insert(key, n + 1);
            return name;
        }
    }
}

QString krXlsxRelsPartOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : part.left(slash + 1);
    return folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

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

QString krXlsxRelativeTarget(const QString &sourcePart, const QString &targetPart)
{
    QStringList from = sourcePart.split(u'/');
    from.removeLast();
    const QStringList to = targetPart.split(u'/');
    qsizetype common = 0;
    while (common < from.size() && common < to.size() - 1 && from[common] == to[common])
        ++common;
    QStringList parts;
    for (qsizetype i = common; i < from.size(); ++i)
        parts << QStringLiteral("..");
    for (qsizetype i = common; i < to.size(); ++i)
        parts << to[i];
    return parts.join(u'/');
}

QList<TkrXlsxRel> krXlsxParseRels(const QByteArray &xml, const QString &partName)
{
    QList<TkrXlsxRel> rels;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes a = r.attributes();
        rels.append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                     a.value(QLatin1String("Target")).toString(),
                     a.value(QLatin1String("TargetMode")).compare(u"External", Qt::CaseInsensitive) == 0});
    }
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
        if (rel.External)
            w.writeAttribute(QStringLiteral("TargetMode"), QStringLiteral("External"));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}
