#pragma once
// Text encodings of script, definition and export files.
//
// Qt 6.4's QStringConverter knows neither UTF-7 nor Shift-JIS, so those two go
// through ICU; the Unicode forms use Qt. The "ANSI code page" of the program is
// code page 932 (windows-31j) whatever the locale of the machine, because the
// files it reads and writes were made on Japanese systems.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The numbers are the values of the option that selects the file encoding.
enum class TkrTextEncoding { ShiftJIS = 0, UTF7 = 1, UTF8 = 2, UTF16LE = 3, UTF16BE = 4 };

// Encoding for an option value; anything unknown is the ANSI code page.
TkrTextEncoding krTextEncodingFromOption(int value);

// The standard preamble: EF BB BF, FF FE, FE FF; empty for Shift-JIS and UTF-7.
QByteArray krTextPreamble(TkrTextEncoding enc);

// Characters that Shift-JIS cannot hold become "?" (krUnmappedChars names them).
QByteArray krEncodeText(const QString &text, TkrTextEncoding enc, bool withBom = false);
// The characters of text that the encoding cannot hold, each once in the
// order they first come, and (where asked) how many places hold one. Empty
// for the Unicode forms, which hold every character.
QStringList krUnmappedChars(QStringView text, TkrTextEncoding enc, qsizetype *places = nullptr);
// krEncodeText without a preamble, setting lost and places as
// krUnmappedChars sets them, in the pass that encodes.
QByteArray krEncodeTextNoting(const QString &text, TkrTextEncoding enc, QStringList &lost, qsizetype &places);
// The characters as a message names them: "😀 (U+1F600)、…".
QString krUnmappedCharsText(const QStringList &chars);
// Strips a leading preamble that matches enc; bad bytes become U+FFFD.
QString krDecodeText(const QByteArray &bytes, TkrTextEncoding enc);

// The ANSI code page (CP932).
// A value's UTF-8 text as it is, leading U+FEFFs kept (QString::fromUtf8
// takes the first for a byte order mark and drops it).
QString krUtf8Value(const char *data, qsizetype size);
QByteArray krEncodeAnsi(const QString &text);
QString krDecodeAnsi(const QByteArray &bytes);
// EUC-JP, the legacy Japanese encoding of Unix tools; bad bytes become U+FFFD.
QString krDecodeEucJp(const QByteArray &bytes);
// Lead byte of a CP932 double-byte character (0x81-0x9F, 0xE0-0xFC).
bool krIsAnsiLeadByte(unsigned char b);

// The Unicode form announced by a byte-order mark at the start of bytes, if any.
std::optional<TkrTextEncoding> krDetectBom(const QByteArray &bytes);

// Reads a whole text file: a byte-order mark decides the encoding, otherwise
// fallback does. Returns false (and leaves text empty) when the file cannot
// be read; error then holds the reason.
bool krReadTextFile(const QString &path, TkrTextEncoding fallback, QString &text,
                    TkrTextEncoding *used = nullptr, QString *error = nullptr);

// Writes a whole text file through a temporary file renamed over the target,
// so a failed write leaves the old file as it was. A text holding characters
// the encoding cannot hold is not written: error names them.
bool krWriteTextFile(const QString &path, const QString &text, TkrTextEncoding enc, bool withBom,
                     QString *error = nullptr);
