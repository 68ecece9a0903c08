#pragma once
// The model file (*.zev): one XML document with the root "ERD", its version
// rules, and a write that never leaves a half-written file behind.
//
// The document version: "ERD-VERSION" names the format. Version 20 is the
// current one; a Save As in an older format writes 1 to 9 or 18 with the
// current content and marks that with "ERD-CONTENT"="20", so that our own
// reader does not apply the older readings to it (older readers ignore the
// extra attribute). Readings that depend on the version in force:
//   8 or less  - the data-type map ends with its built-in rows;
//   below 9    - the date-default map ends with its built-in rows;
//   1          - a domain's group reference is the group's name, storage
//                values "0" read as empty, huge extent counts as "UNLIMITED";
//   below 3    - a figure's stored colours go into its plain set.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "model/modelinstance.h"

// The version this program writes.
constexpr int kModelFileVersion = 20;
// The formats a Save As may choose besides the current one.
bool IsModelFileVersion(int version);

// "このバージョンの ZEV ファイルには対応していません。"
QString ModelFileVersionErrorText();
// "指定されたファイルの形式を認識できません。"
QString ModelFileFormatErrorText();
// "指定されたファイルが存在しないか、既に使用中です。"
QString ModelFileMissingErrorText();

// A model file in memory: the model root, the document's own attributes, and
// the root children the model root does not read.
struct TkrModelDocumentData
{
    std::unique_ptr<TkrModelInstance> Model; // owned
    // "ERD-VERSION" as read (20 for a new document).
    double Version = kModelFileVersion;
    // "ACTIVE-VIEW": the caption of the canvas that was active.
    QString ActiveView;
    // Every root child the model root does not read ("COLORS", "MODELVIEW",
    // unknown elements), each as its XML text with the line breaks and
    // indentation it was read with, in document order. A save writes them
    // back as they stand after the model's part. The diagram layer reads
    // these and replaces them with what it writes itself.
    QStringList OtherElements;
    // What the load left out or read otherwise than stored, one message each
    // (relationships whose entities are missing, relationship types out of
    // range, cycles of identifying relationships). Empty for a clean file.
    QStringList Warnings;
};

class TkrXmlWriter;
class TkrXmlElement;
struct TkrPrintOption;
// The print settings' attributes, shared by "DEF-PRINTOPT" and the pages'
// elements. Reading: paper and orientation default to 9 and 0, the texts to
// empty; every other value and each font keeps its current one when missing
// or unreadable.
void WritePrintOptionAttrs(TkrXmlWriter &w, const TkrPrintOption &p);
void ReadPrintOptionAttrs(const TkrXmlElement &e, TkrPrintOption &p);

// "ERD-VERSION" text as a number: 99.9 when missing, not a number or not finite.
double ParseDocVersion(const QString &text, bool present = true);

// Reads a model file. Raises EkrError with ModelFileMissingErrorText() for a
// file that cannot be read, ModelFileFormatErrorText() for one that is not
// well-formed XML (a truncated file included), ModelFileVersionErrorText() for
// a root other than "ERD" or a version above 20 (missing counts as 99.9), and
// the internal error for inconsistent content (a zero, missing or duplicate
// object ID, a reference that cannot be resolved where the load needs it).
// On any error nothing is returned and the document version in force is as
// before; on success it is the file's.
TkrModelDocumentData LoadModelDocument(const QString &path);
TkrModelDocumentData LoadModelDocumentBytes(const QByteArray &bytes);
// The same load on the full XML reader alone. Plain files are read by a quicker
// reader that must give the same results; tests compare the two.
TkrModelDocumentData LoadModelDocumentBytesFullReader(const QByteArray &bytes);

// The document as bytes (UTF-8, indented), with "ERD-VERSION" version.
// Raises EkrError for a version this program does not write.
QByteArray ModelDocumentBytes(const TkrModelDocumentData &doc, int version = kModelFileVersion);
// Writes it to a temporary file in the same folder and renames that over
// path; on failure path is untouched and EkrError names the file and why.
void SaveModelDocument(const TkrModelDocumentData &doc, const QString &path, int version = kModelFileVersion);

// The document from its parts: the root, the model's part, then what
// writeOthers writes (the root children of other layers; an element kept as
// read goes back through TkrXmlWriter::writeRawElement, as it stands).
// Raises EkrError for a version this program does not write.
void WriteModelDocument(TkrXmlWriter &w, const TkrModelInstance &model, const QString &activeView, int version,
                        const std::function<void(TkrXmlWriter &)> &writeOthers);
// Streams what write writes to a temporary file in path's folder and renames
// it over path. A text the file cannot hold (the writer's encoding error) or
// a failed write leaves path untouched and raises EkrError with the reason.
void SaveModelXml(const QString &path, const std::function<void(TkrXmlWriter &)> &write);
// What write writes, as bytes; EkrError for a text the file cannot hold.
QByteArray ModelXmlBytes(const std::function<void(TkrXmlWriter &)> &write);
