#pragma once
// The rows of a difference tree as text, for the comparison tests.

#include <QString>
#include <QStringList>

#include "compare/difftree.h"

namespace difftest {

// Every row below n, depth first, indented two blanks a level; a row
// without rows of its own reads "caption: model | db". With codes, a row
// whose code is not 1 ends with it: " [0]".
inline QStringList Rows(const TkrDiffNode *n, bool codes = false, const QString &indent = {})
{
    using namespace Qt::StringLiterals;
    QStringList out;
    for (const auto &c : n->Children) {
        QString line = indent + c->Text;
        if (!c->HasChildren())
            line += u": "_s + c->SubItems[0] + u" | "_s + c->SubItems[2];
        if (codes && c->SubItems[1] != u"1")
            line += u" ["_s + c->SubItems[1] + u']';
        out << line;
        out += Rows(c.get(), codes, indent + u"  "_s);
    }
    return out;
}

} // namespace difftest
