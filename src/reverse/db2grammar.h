/*
 * Overrides the shared script grammar where DB2 differs; a statement that neither reads as a model
 * object is skipped whole.
 */
#pragma once
// The DB2 statements of the DDL script import.

#include "reverse/scriptgrammar.h"

class TkrDb2ScriptGrammar : public TkrScriptGrammar
{
public:
    using TkrScriptGrammar::TkrScriptGrammar;
    TkrLexerSyntax Syntax() const override { return ScriptSyntaxOf(dtDB2); }
    TkrDatabaseType Dialect() const override { return dtDB2; }

protected:
    void ReadStatement() override;
    void ReadDataType(TkrAttribute *a) override;
    // WITH DEFAULT with no value after it is consumed but stores no default.
    bool ReadColumnOption(TkrAttribute *a) override;
    QString CheckText(const QString &source) const override;
    bool ReadAlterAction(const TkrScriptName &table) override;
};
