#pragma once
// The Symfoware statements of the DDL script import: tables with their
// database space, the index data structures (DSO) that name keys and
// indexes, and their storage (DSI).

#include <QHash>

#include "reverse/scriptgrammar.h"

class TkrSymScriptGrammar : public TkrScriptGrammar
{
public:
    using TkrScriptGrammar::TkrScriptGrammar;
    TkrLexerSyntax Syntax() const override { return ScriptSyntaxOf(dtSymfoware); }
    TkrDatabaseType Dialect() const override { return dtSymfoware; }
    bool ViewCommentBeforeAs() const override { return true; }

protected:
    void ReadStatement() override;
    void ReadDataType(TkrAttribute *a) override;
    bool ReadColumnOption(TkrAttribute *a) override;
    void ReadTableOptions(TkrEntityInstance *E) override;
    QString CheckText(const QString &source) const override;
    // A DSO names the keys of the table's element list.
    bool UnnamedKeysByOption() const override { return false; }

private:
    void ReadCreateDSO();
    void ReadCreateDSI();
    void ReadCreateIndexKey();
    void ReadAlterComment();
    // The key or index whose columns a DSO lists takes its name; columns that
    // match none make a new index.
    void NameKeyIndex(TkrEntityInstance *E, const QString &name, const QStringList &columns,
                      const QString &dbsp);
    QString ReadCommentLiteral();
    struct DsoRef
    {
        QString schema, table, index;
    };
    QHash<QString, DsoRef> m_dso; // DSO name, a-z folded: the index it named in this run
};
