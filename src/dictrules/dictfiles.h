#pragma once
// Exchange files of the model's five conversion tables: XML under the root
// "ERD", TAB-separated ".txt" and comma-separated ".csv".
//
// Reading is all or nothing: a file is read whole into a table of its own
// first, so a broken file leaves the caller's table as it was. The text forms
// are read by one quote-aware scanner, so whatever the writer quoted (TAB,
// comma, double quote, line break) comes back as written. Every failure raises
// EkrError with the text the user is shown.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "common/krtypes.h"
#include "platform/textcodec.h"

class TkrNameTable;
class TkrTypeTable;
class TkrDateTable;
class TkrDataMap;
class TkrDefaultDateMap;
class TkrXmlElement;
class TkrXmlWriter;

enum class TkrDictFileForm { Xml, Tab, Csv };

// ".txt" TAB text, ".csv" comma text (either case), anything else XML.
TkrDictFileForm DictFileForm(const QString &FileName);

// What a read left out, one line each; empty for a clean file.
struct TkrDictReadNotes
{
    QStringList Skipped;
};

// Readers: append the file's rows to Rows. Typed rows that come before any
// "DBTYPE=" line take FirstDBType.
void ReadNameTableFile(const QString &FileName, TkrNameTable &Rows, TkrTextEncoding Enc,
                       TkrDictReadNotes *Notes = nullptr);
void ReadTypeTableFile(const QString &FileName, TkrTypeTable &Rows, TkrTextEncoding Enc,
                       TkrDatabaseType FirstDBType = dtOracle);
void ReadDateTableFile(const QString &FileName, TkrDateTable &Rows, TkrTextEncoding Enc,
                       TkrDatabaseType FirstDBType = dtOracle);
void ReadDataMapFile(const QString &FileName, TkrDataMap &Rows, TkrTextEncoding Enc,
                     TkrDatabaseType FirstDBType = dtOracle);
void ReadDefaultDateMapFile(const QString &FileName, TkrDefaultDateMap &Rows, TkrTextEncoding Enc,
                            TkrDatabaseType FirstDBType = dtOracle);

// Writers: the whole table through a temporary file renamed over FileName.
// A text the encoding cannot hold is refused before anything is written.
void WriteNameTableFile(const QString &FileName, const TkrNameTable &Rows, TkrTextEncoding Enc);
void WriteTypeTableFile(const QString &FileName, const TkrTypeTable &Rows, TkrTextEncoding Enc);
void WriteDateTableFile(const QString &FileName, const TkrDateTable &Rows, TkrTextEncoding Enc);
void WriteDataMapFile(const QString &FileName, const TkrDataMap &Rows, TkrTextEncoding Enc);
void WriteDefaultDateMapFile(const QString &FileName, const TkrDefaultDateMap &Rows, TkrTextEncoding Enc);

// The readers behind the editors' commands and the model's default files.
// ImportData: the name dictionary and the maps append every row of the file;
// the type and date tables first lose their rows of DBType.
void ImportNameTable(const QString &FileName, TkrNameTable &Table, TkrDictReadNotes *Notes = nullptr);
void ImportTypeTable(TkrDatabaseType DBType, const QString &FileName, TkrTypeTable &Table);
void ImportDateTable(TkrDatabaseType DBType, const QString &FileName, TkrDateTable &Table);
void ImportDataMap(TkrDatabaseType DBType, const QString &FileName, TkrDataMap &Table);
void ImportDefaultDateMap(TkrDatabaseType DBType, const QString &FileName, TkrDefaultDateMap &Table);

// An editor shows the rows of one database type: its import replaces those
// rows by the file's rows of that type and leaves every other row alone. The
// file's rows of other types are not taken; the answer counts them.
int ImportTypeTableRowsOf(TkrDatabaseType DBType, const QString &FileName, TkrTypeTable &Table);
int ImportDateTableRowsOf(TkrDatabaseType DBType, const QString &FileName, TkrDateTable &Table);
int ImportDataMapRowsOf(TkrDatabaseType DBType, const QString &FileName, TkrDataMap &Table);
int ImportDefaultDateMapRowsOf(TkrDatabaseType DBType, const QString &FileName, TkrDefaultDateMap &Table);

// A new model's default files: the rows of each database type the file holds
// replace the table's rows of that type (type table), and a map row of the
// file replaces the rows with the same source type and text.
void LoadDefaultTypeTable(const QString &FileName, TkrTypeTable &Table);
void LoadDefaultDataMap(const QString &FileName, TkrDataMap &Table);
void LoadDefaultDateMap(const QString &FileName, TkrDefaultDateMap &Table);

// The same readers and writers for the program's other exchange files (the
// shared definitions). Records of the text forms, read by the quote-aware
// scanner with the separator of the file name; empty lines give none. Text,
// when given, receives the whole decoded text.
struct TkrExchangeRecord
{
    int Line = 0; // 1-based line where the record starts
    QStringList Fields;
};
std::vector<TkrExchangeRecord> ReadExchangeRecords(const QString &FileName, TkrTextEncoding Enc,
                                                   QString *Text = nullptr);
// The children of the root "ERD" named Element, the whole document read first;
// answers the names of the other children, in document order.
QStringList ReadExchangeXmlChildren(const QString &FileName, const QString &Element,
                                    std::vector<TkrXmlElement> &Children);
void WriteExchangeText(const QString &FileName, const QStringList &lines, TkrTextEncoding Enc);
// Root "ERD" with "ERD-VERSION" 1, then what save writes.
void WriteExchangeXml(const QString &FileName, const std::function<void(TkrXmlWriter &)> &save);
// Every field through CSVQuote, joined by sep.
QString JoinExchangeFields(const QStringList &fields, QChar sep);
