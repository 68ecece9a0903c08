#pragma once
// The SQL Server and Azure SQL Database statements of the DDL script import:
// bracketed names, GO batches, CLUSTERED keys, file groups, defaults added
// by ALTER TABLE and comments given as extended properties.

#include <QHash>

#include "reverse/scriptgrammar.h"

class TkrMssScriptGrammar : public TkrScriptGrammar
{
public:
    using TkrScriptGrammar::TkrScriptGrammar;
    TkrLexerSyntax Syntax() const override;
    TkrDatabaseType Dialect() const override { return dtSQLServer; }

protected:
    void ReadStatement() override;
    void ReadDataType(TkrAttribute *a) override;
    bool ReadColumnOption(TkrAttribute *a) override;
    bool ReadDialectElement(TkrEntityInstance *E) override;
    void ReadKeyHead(TkrIndex *x) override;
    void ReadKeyTail(TkrIndex *x) override;
    bool ReadTableOption(TkrEntityInstance *E) override;
    QString DefaultText(const QString &text) const override;
    QString DefaultSchema() const override { return QStringLiteral("dbo"); }
    bool DatabaseQualifiedNames() const override { return true; }
    bool ReadAlterAction(const TkrScriptName &table) override;
    bool StartsStatement(size_t i) const override;
    bool TrailingCommaInTable() const override { return true; }
    bool KeepsWholeViewStatement() const override;

private:
    void ReadIndex(bool unique);
    void ReadExtendedProperty();
    // DECLARE @v ... SET @v = N'..' + NCHAR(13) + ...: the text a comment
    // is passed through when a line of it would read as sqlcmd's command.
    void ReadTextVariable();
    // A variable's name after its "@"; the cursor passes it.
    QString ReadVariableName();
    bool ReadAddItem(const TkrScriptName &table);
    QHash<QString, QString> m_textVariables;
    // -1 without the word, else whether it said CLUSTERED.
    int ReadClusteredWord();
    // The key a column definition made last, for the words after it.
    TkrIndex *KeyBefore(TkrEntityInstance *E) const;
    bool m_adding = false; // in ALTER TABLE ... ADD a, b the comma goes on adding
};
