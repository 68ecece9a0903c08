#pragma once

#include <QSet>

#include <utility>
// The MySQL statements of the DDL script import: backquoted names, KEY and
// INDEX elements with prefix lengths, ENUM and SET value lists, column and
// table comments, ENGINE, and the dump tools' DELIMITER blocks.

#include "reverse/scriptgrammar.h"

class TkrMysScriptGrammar : public TkrScriptGrammar
{
public:
    using TkrScriptGrammar::TkrScriptGrammar;
    TkrLexerSyntax Syntax() const override;
    TkrDatabaseType Dialect() const override { return dtMySQL; }

protected:
    void ReadStatement() override;
    void ReadDataType(TkrAttribute *a) override;
    bool ReadColumnOption(TkrAttribute *a) override;
    bool ReadDialectElement(TkrEntityInstance *E) override;
    bool ReadTableOption(TkrEntityInstance *E) override;
    bool ReadAlterAction(const TkrScriptName &table) override;
    QString DefaultText(const QString &text) const override;
    void CompleteForeignKey(TkrForeignKeyRow &row) override;
    void AddCheck(TkrEntityInstance *E, TkrAttribute *column, const QString &name, const QString &source) override;
    void ReadTableOptions(TkrEntityInstance *E) override;
    bool DropShortensIndexes() const override { return true; }
    QString ViewHeadWords() override { return std::exchange(m_viewHead, QString()); }
    bool KeepsViewClauses() const override { return true; }
    bool KeyPartsWithout(const QString &text, const QString &column, QString &rest) const override;

private:
    struct KeyPart
    {
        QString column;
        int prefix = 0;
        bool descending = false;
    };
    void ReadIndex(int kind, const QString &whole = {});
    // FULLTEXT or SPATIAL (whole) keys keep their kind in the index's text.
    void KeepWholeColumnKind(TkrIndex *x, const QString &whole, const QList<KeyPart> &parts);
    void ReadModify(const TkrScriptName &table, bool change);
    void ReadDrop();
    // The column list of a key, with prefix lengths; null parts for expressions.
    QList<KeyPart> ReadKeyParts(QString *expression = nullptr);
    void SetKeyParts(TkrEntityInstance *E, TkrIndex *x, const QList<KeyPart> &parts);
    TkrIndex *NewIndex(TkrEntityInstance *E, int kind, const QString &name);
    // A string literal with the client's escapes undone.
    QString Literal();
    void SkipIndexOptions();
    // A column's CHARACTER SET or COLLATE; false when neither is next.
    bool ReadCollation(QString &collate);

    QString m_viewHead; // ALGORITHM and SQL SECURITY of the view being read
    // A table's default collation (or "CHARACTER SET x"), by the table's ID,
    // for the columns added or redefined later.
    QHash<qint64, QString> m_tableCollation;
    // Columns declared with the BINARY attribute, by ID, until their
    // character set is known.
    QSet<qint64> m_binaryColumns;
    // The binary collation of each such column of E, from its own character
    // set or else the table's; a column whose set is not known is named.
    void CollateBinaryColumns(TkrEntityInstance *E);
};
