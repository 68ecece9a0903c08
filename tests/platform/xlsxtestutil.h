#pragma once
// Helpers of the workbook tests: an independent look into the zip package,
// and the outside programs (openpyxl, LibreOffice) run with time limits.

#include <QByteArray>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStringList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace xlsxtest {

// Every part of a package by name, read with QuaZip alone.
inline QMap<QString, QByteArray> PackageParts(const QString &path)
{
    QMap<QString, QByteArray> parts;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return parts;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile f(&zip);
        if (f.open(QIODevice::ReadOnly))
            parts.insert(zip.getCurrentFileName(), f.readAll());
    }
    return parts;
}

// Writes a package from parts (for damaged and hand-made inputs).
inline void WritePackage(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    QuaZip zip(path);
    zip.open(QuaZip::mdCreate);
    for (const auto &[name, data] : parts) {
        QuaZipFile f(&zip);
        f.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        f.write(data);
        f.close();
    }
    zip.close();
}

inline QString Resolve(const QString &source, const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    const QString folder = QFileInfo(source).path();
    return QDir::cleanPath((folder == u"." || folder.isEmpty() ? QString() : folder + u'/') + target);
}

// What makes a package inconsistent: a part without a content type, an
// override for a missing part, a relationship to a missing part.
inline QStringList PackageProblems(const QString &path)
{
    QStringList problems;
    const QMap<QString, QByteArray> parts = PackageParts(path);
    if (parts.isEmpty())
        return {QStringLiteral("not a zip package")};
    QDomDocument types;
    if (!types.setContent(parts.value(QStringLiteral("[Content_Types].xml")), true))
        return {QStringLiteral("no content types")};
    QSet<QString> defaults, overrides;
    for (QDomElement e = types.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        if (e.localName() == u"Default")
            defaults.insert(e.attribute(QStringLiteral("Extension")).toLower());
        else if (e.localName() == u"Override") {
            const QString name = e.attribute(QStringLiteral("PartName")).mid(1);
            overrides.insert(name.toLower());
            if (!parts.contains(name))
                problems << QStringLiteral("override for missing part ") + name;
        }
    }
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        const QString &name = it.key();
        if (name == u"[Content_Types].xml")
            continue;
        if (!overrides.contains(name.toLower()) && !defaults.contains(QFileInfo(name).suffix().toLower()))
            problems << QStringLiteral("no content type: ") + name;
        if (!name.endsWith(u".rels"))
            continue;
        // "a/_rels/b.xml.rels" holds the relationships of "a/b.xml".
        QString source = name;
        source.remove(QStringLiteral("_rels/"));
        source.chop(5);
        if (!source.isEmpty() && !parts.contains(source))
            problems << QStringLiteral("relationships of a missing part: ") + name;
        QDomDocument rels;
        if (!rels.setContent(it.value(), true)) {
            problems << QStringLiteral("bad XML: ") + name;
            continue;
        }
        for (QDomElement r = rels.documentElement().firstChildElement(); !r.isNull();
             r = r.nextSiblingElement()) {
            if (r.attribute(QStringLiteral("TargetMode")) == u"External")
                continue;
            const QString target = Resolve(source, r.attribute(QStringLiteral("Target")));
            if (!parts.contains(target))
                problems << QStringLiteral("%1: %2 points at missing %3")
                                .arg(name, r.attribute(QStringLiteral("Id")), target);
        }
    }
    return problems;
}

// The Debian python, which has openpyxl.
inline QString Python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline Run RunProgram(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    Run run;
    if (!p.waitForStarted(10000)) {
        run.err = p.errorString().toUtf8();
        return run;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        run.err = "timed out";
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

inline Run RunPython(const QString &script, const QStringList &args = {})
{
    return RunProgram(Python(), QStringList{QStringLiteral("-c"), script} + args, 60000);
}

// Converts workbooks with one LibreOffice run, with a profile of its own (the
// tests run in parallel), to the filter given ("pdf", "xlsx:Calc MS Excel 2007
// XML"); the files written (named as the inputs with the extension ext) in the
// inputs' order, or none with *error set.
inline QStringList ConvertWithCalc(const QStringList &xlsx, const QString &outDir, const QString &filter,
                                   const QString &ext, QString *error)
{
    const QString profile = outDir + QStringLiteral("/lo-profile");
    const Run run =
        RunProgram(QStringLiteral("soffice"),
                   QStringList{QStringLiteral("-env:UserInstallation=file://") + profile,
                               QStringLiteral("--headless"), QStringLiteral("--norestore"),
                               QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir} +
                       xlsx,
                   240000);
    QStringList written;
    for (const QString &file : xlsx) {
        const QString out = outDir + u'/' + QFileInfo(file).completeBaseName() + ext;
        if (QFileInfo(out).size() > 0)
            written << out;
    }
    if (run.exitCode != 0 || written.size() != xlsx.size()) {
        *error = QString::fromUtf8(run.out + run.err);
        return {};
    }
    return written;
}

// Converts workbooks to PDF with one LibreOffice run; the PDFs' paths, or none
// with *error set.
inline QStringList ConvertToPdf(const QStringList &xlsx, const QString &outDir, QString *error)
{
    return ConvertWithCalc(xlsx, outDir, QStringLiteral("pdf"), QStringLiteral(".pdf"), error);
}

} // namespace xlsxtest
