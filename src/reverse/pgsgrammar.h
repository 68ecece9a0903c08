#pragma once

#include <utility>
// The PostgreSQL statements of the DDL script import.

#include "reverse/scriptgrammar.h"

class TkrPgsScriptGrammar : public TkrScriptGrammar
{
public:
    // Names without a schema are the public schema's until the script sets its search path.
    explicit TkrPgsScriptGrammar(TkrScriptTarget &target)
        : TkrScriptGrammar(target)
    {
        target.currentSchema = QStringLiteral("public");
    }
    TkrLexerSyntax Syntax() const override;
    TkrDatabaseType Dialect() const override { return dtPostgreSQL; }

protected:
    void ReadStatement() override;
    void ReadDataType(TkrAttribute *a) override;
    bool ReadAlterAction(const TkrScriptName &table) override;
    bool ReadColumnOption(TkrAttribute *a) override;
    bool ReadTableOption(TkrEntityInstance *E) override;
    void BeforeTableElements(TkrEntityInstance *E) override;
    void ReadIndexOptions(TkrIndex *x) override;
    void ReadKeyHead(TkrIndex *x) override;
    void ReadKeyTail(TkrIndex *x) override;
    QString ViewHeadWords() override { return std::exchange(m_viewHead, QString()); }
    bool KeepsViewClauses() const override { return true; }

private:
    // CREATE RULE: the rule goes after its table.
    void ReadRule();
    // SET search_path, SET SCHEMA or set_config('search_path', ...): the
    // schema of names written without one; nothing read.
    void NoteSearchPath();
    QString m_viewHead; // MATERIALIZED of the view being read
    bool m_unlogged = false; // of the CREATE TABLE being read
};
