#pragma once
// The one rule of every run that writes or reads a live MySQL database by a
// model: the database connected to stands for the database the model's
// tables name, or the user is asked when they differ. The answer is kept as
// "the model's database the connection stands for"; no run picks a database
// nobody chose.

#include <QSet>
#include <QString>
#include <QStringList>

// The databases of schemas other than the connection's, each once, in the
// order met; empty for none or a connection without a database. Names are
// compared as the server does on its usual setting: exactly.
inline QStringList ModelDatabasesOtherThan(const QStringList &schemas, const QString &connectionDatabase)
{
    QStringList out;
    if (connectionDatabase.isEmpty())
        return out;
    QSet<QString> seen{connectionDatabase};
    for (const QString &s : schemas) {
        if (s.isEmpty() || seen.contains(s))
            continue;
        seen.insert(s);
        out << s;
    }
    return out;
}

// The question before a run into another database than the model's, one
// database: "はい" runs on the connection's, "いいえ" on the model's own.
// doing: what the run does there with its particle, e.g. "に移行"; the
// texts read "…「db」<doing>しますか？".
inline QString StandInRunQuestion(const QString &modelDatabase, const QString &connectionDatabase,
                                  const QString &doing)
{
    using namespace Qt::StringLiterals;
    return u"モデルのデータベース「%1」と、接続しているデータベース「%2」が異なります。\n\n"
           u"接続しているデータベース「%2」%3しますか？\n"
           u"（「いいえ」を選ぶと、モデルのデータベース「%1」%3します）"_s.arg(modelDatabase, connectionDatabase,
                                                                               doing);
}

// Several databases: each table stays in its own.
inline QString OtherDatabasesRunQuestion(const QStringList &modelDatabases, const QString &connectionDatabase,
                                         const QString &doing)
{
    using namespace Qt::StringLiterals;
    return u"モデルには、接続しているデータベース「%1」以外のデータベース（%2）のテーブルがあります。\n\n"
           u"それぞれモデルが指定するデータベース%3します。よろしいですか？"_s.arg(
               connectionDatabase, modelDatabases.join(u", "_s), doing);
}

// The schema a table is reached in: the connection's database where the
// table's is the one it stands for (standInFor), else the table's own.
inline QString StandInSchema(const QString &schema, const QString &standInFor, const QString &connectionDatabase)
{
    if (!standInFor.isEmpty() && !connectionDatabase.isEmpty() && schema == standInFor)
        return connectionDatabase;
    return schema;
}
