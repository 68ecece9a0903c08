#pragma once
// Small text, variant and file helpers used all over the program.
//
// Text positions are 1-based and count UTF-16 code units; a search that finds
// nothing answers 0. None of these functions throws: bad positions give empty
// text or 0, failed conversions give the caller's default.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>

// Rounds to the nearest integer, a half going to the even neighbour. The one
// rounding rule of the program; NaN gives 0, values outside qint64 saturate.
qint64 KrRound(double value);
// Drops the fraction (towards zero); NaN gives 0, values outside qint64 saturate.
qint64 KrTrunc(double value);

// --- Text ---

// Positions first..last of s, both included. A first below 1 still takes
// last - first + 1 characters from the start.
QString CopyRange(const QString &s, int first, int last);
// Position of sub in s at or after from; 0 when none, sub is empty or from is
// outside s. The search stops at a NUL inside s.
int AnsiPosFrom(const QString &sub, const QString &s, int from);
// Strips TAB, LF, CR and blank at both ends (an ideographic blank stays).
QString TrimBlank(const QString &s);
// s equals an item exactly, or (partial) an item occurs inside s.
bool StrInArray(const QString &s, const QStringList &items, bool partial);
QString QuoteSQLStr(const QString &s);
QString DQuotedStr(const QString &s);
QString RemoveCR(const QString &s);
// Without CR, every LF a blank.
QString ToOneLine(const QString &s);
// Quotes a CSV field when it holds TAB, LF, CR, double quote or comma; line
// breaks inside become LF.
QString CSVQuote(const QString &s);
// A quoted field starting at first (doubled quotes read as one), or else
// CopyRange(line, first, last).
QString ExtractField(const QString &line, int first, int last);
// Removes open/close from both ends as long as they stand there.
QString StripEnclosing(const QString &s, QChar open, QChar close);
// "UNLIMITED" when s as a 32-bit whole number is 2147483645 or more.
QString NumOrUnlimited(const QString &s);
// Status-bar text of the list windows.
QString ObjectCountText(int total, int selected);
// 1 when position index starts a double-byte pair, 2 when it ends one, 0 when
// the character stands alone or index is outside s. A pair is a character whose
// low byte is a CP932 lead byte plus the next one, or a surrogate pair.
int CharByteType(const QString &s, int index);

// --- Variants (a missing XML attribute is an invalid QVariant = Null) ---

// Null is an invalid QVariant or one holding std::nullptr_t.
bool VarIsNull(const QVariant &v);
QString VarAsStr(const QVariant &v, const QString &defaultValue);
// Text must be a whole decimal number; a Double is rounded half to even.
qint64 VarAsInt64(const QVariant &v, qint64 defaultValue);
// Text uses "." as the decimal separator, as the model file writes it.
double VarAsFloat(const QVariant &v, double defaultValue);

// --- Files ---

// fileName itself when free, else base + 01, 02, ... + extension: the first
// number whose file does not exist (three and more digits after 99).
QString UniqueFileName(const QString &fileName);
// "Desc|pattern|Desc|pattern" as a file dialog's filter list ("Desc (pattern)"
// joined by ";;"; a description that names its pattern stays as it is).
QString QtFileFilter(const QString &pairs);
// True when the file exists and is read-only or another opener holds our
// advisory lock on it. A missing file is not locked and is not created. Open
// handles of programs that do not take the lock cannot be seen.
bool IsFileLocked(const QString &fileName);
// Local last-write time cut to two seconds, as days since 1899-12-30; 0 when
// the file does not exist.
double GetFileDate(const QString &fileName);
double GetFileAgeDate(const QString &fileName);

// Upper-cases the ASCII letters a-z only.
QString FoldAZ(const QString &s);
// Equal ignoring the case of a-z only; Japanese and full-width letters must match.
bool SameTextAZ(const QString &a, const QString &b);
// Every line followed by CR LF, as scripts and stored texts are written.
QString LinesText(const QStringList &lines);

// --- Text an XML 1.0 file can hold ---

// s without the characters XML 1.0 cannot carry: controls other than TAB, LF
// and CR, U+FFFE, U+FFFF and unpaired surrogates. Model texts pass through it
// so that every model can be saved; a clean text is shared, not copied.
QString XmlSafeText(const QString &s);
QStringList XmlSafeLines(const QStringList &lines);
// The 1-based position of the first such character; 0 when there is none.
qsizetype XmlUnsafePos(QStringView s);

// s with each such character shown as its code point, 「U+0001」, so that a
// text holding one can be told from the same text without it.
QString XmlUnsafeShown(const QString &s);

// While one lives on this thread, XmlSafeText notes each character it drops,
// so that a reader can name what a model text lost; the latest one made hears.
class TkrXmlTextLoss
{
public:
    TkrXmlTextLoss();
    ~TkrXmlTextLoss();
    TkrXmlTextLoss(const TkrXmlTextLoss &) = delete;
    TkrXmlTextLoss &operator=(const TkrXmlTextLoss &) = delete;
    // The characters dropped since the last call, each once in the order
    // met, as code points ("U+0000 U+001B"); empty when none was.
    QString Take();

private:
    friend QString XmlSafeText(const QString &s);
    void Add(char32_t c);
    TkrXmlTextLoss *m_outer;
    QList<char32_t> m_lost;
};

// While one lives on this thread, XmlSafeText hands every text back as it
// came: a model that is never saved (the database side of a comparison)
// then holds the server's texts as read.
class TkrXmlTextKept
{
public:
    explicit TkrXmlTextKept(bool keep = true);
    ~TkrXmlTextKept();
    TkrXmlTextKept(const TkrXmlTextKept &) = delete;
    TkrXmlTextKept &operator=(const TkrXmlTextKept &) = delete;

private:
    bool m_outer;
};
