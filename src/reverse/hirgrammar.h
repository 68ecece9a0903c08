#pragma once
// The HiRDB statements of the DDL script import: its tables keep their RD
// area, free space, segment reuse and lock unit.

#include "reverse/scriptgrammar.h"

class TkrStorage;

class TkrHirScriptGrammar : public TkrScriptGrammar
{
public:
    using TkrScriptGrammar::TkrScriptGrammar;
    TkrLexerSyntax Syntax() const override { return ScriptSyntaxOf(dtHiRDB); }
    TkrDatabaseType Dialect() const override { return dtHiRDB; }

protected:
    void ReadStatement() override;
    void ReadDataType(TkrAttribute *a) override;
    void ReadTableOptions(TkrEntityInstance *E) override;
    void ReadIndexOptions(TkrIndex *x) override;
    QString CheckText(const QString &source) const override;
    void AddCheck(TkrEntityInstance *E, TkrAttribute *column, const QString &name,
                  const QString &expr) override;

private:
    // PCTFREE = n, PCTFREE = (n, m) or PCTFREE = n, m; the cursor after PCTFREE.
    void ReadPctFree(TkrStorage &s, bool table);
    // The RD area after IN; a partition list is passed over.
    void ReadRDArea(TkrStorage &s);
    bool m_fix = false; // CREATE FIX TABLE
};
