#include "compare/viewtext.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

enum class Fold { Lower, Upper, All };

Fold FoldOf(TkrDatabaseType type)
{
    switch (type) {
    case dtPostgreSQL:
        return Fold::Lower;
    case dtMySQL:
    case dtSQLServer:
    case dtSQLAzure:
        // Names compare without regard to case, quoted or not.
        return Fold::All;
    default:
        return Fold::Upper;
    }
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

struct Token
{
    QString text;
    bool name = false; // a plain or quoted name, not a literal or a sign
    bool plain = false; // written without quotes
};

} // namespace

QString ViewTextKey(const QString &text, TkrDatabaseType type)
{
    const Fold fold = FoldOf(type);
    const bool my = type == dtMySQL;
    QList<Token> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto quoted = [&](QChar close, bool backslash) {
        // From the opening quote to its closing one; a doubled quote stays inside.
        const qsizetype start = i++;
        while (i < n) {
            if (backslash && text[i] == u'\\' && i + 1 < n) {
                i += 2;
                continue;
            }
            if (text[i] == close) {
                if (i + 1 < n && text[i + 1] == close) {
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            ++i;
        }
        return text.mid(start, i - start);
    };
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(u"*/"_s, i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || (my && c == u'"')) {
            tokens.append({quoted(c, my), false});
        } else if (c == u'"' || (my && c == u'`') || (c == u'[' && (type == dtSQLServer || type == dtSQLAzure))) {
            const QString q = quoted(c == u'[' ? u']' : c, false);
            QString name = q.mid(1, q.size() - 2);
            name.replace(QString(2, c == u'[' ? u']' : c), QString(c == u'[' ? u']' : c));
            tokens.append({fold == Fold::All ? name.toLower() : name, true});
        } else if (IsWordChar(c)) {
            const qsizetype start = i;
            while (i < n && IsWordChar(text[i]))
                ++i;
            const QString word = text.mid(start, i - start);
            tokens.append({fold == Fold::Upper ? word.toUpper() : word.toLower(), true, true});
        } else {
            tokens.append({QString(c), false});
            ++i;
        }
    }
    QStringList out;
    const Token *last = nullptr; // the last token kept
    for (const Token &t : tokens) {
        if (t.plain && t.text.compare(u"AS"_s, Qt::CaseInsensitive) == 0)
            continue;
        // "a.b AS b" and "a.b b" say "a.b".
        if (t.name && last && last->name && last->text == t.text)
            continue;
        out << t.text;
        last = &t;
    }
    if (!out.isEmpty() && out.last() == u";")
        out.removeLast();
    return out.join(u' ');
}
