#pragma once
// The Oracle statements of the DDL script import.

#include "reverse/scriptgrammar.h"

class TkrOraScriptGrammar : public TkrScriptGrammar
{
public:
    using TkrScriptGrammar::TkrScriptGrammar;
    TkrLexerSyntax Syntax() const override;
    TkrDatabaseType Dialect() const override { return dtOracle; }

protected:
    void ReadStatement() override;
    void ReadDataType(TkrAttribute *a) override;
    bool ReadColumnOption(TkrAttribute *a) override { return ReadGeneration(a); }
    void ReadTableOptions(TkrEntityInstance *E) override;
    void ReadKeyTail(TkrIndex *x) override;
    void ReadIndexOptions(TkrIndex *x) override;
    bool ReadAlterAction(const TkrScriptName &table) override;

private:
    // BEGIN EXECUTE IMMEDIATE 'COMMENT ...' || CHR(10) || ...; END;: the DDL
    // writes a comment so when a line of it would read as SQL*Plus's command.
    bool ReadImmediateComment();
    void ReadModifyColumn(TkrEntityInstance *E);
    // Storage words up to the statement's end, commas between them.
    void ReadStorageOptions(TkrStorage &st);
};
