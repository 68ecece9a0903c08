/*
 * Loads a model's type table, data map and date map from the files the options name. The three go
 * through one helper, so a failure in one is reported and the next is still read.
 */
#include "dictrules/defaulttables.h"

#include <QSet>

#include <functional>

#include "common/kroption.h"
#include "dictrules/dictfiles.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

void FillDefaultTables(TkrModelInstance &M)
{
    // Shared by all calls in the run. The key joins file and error text, so the same file failing
    // for a different reason is told again.
    static QSet<QString> told;
    const auto load = [](const QString &file, const QString &what, const std::function<void()> &read) {
        if (file.isEmpty())
            return;
        try {
            read();
        } catch (const std::exception &e) {
            const QString key = file + u'\n' + QString::fromUtf8(e.what());
            if (told.contains(key))
                return;
            told.insert(key);
            MsgBox(u"%1のデフォルトファイル %2 を読み込めませんでした。組み込みの内容を使います。\n\n%3"_s.arg(
                       what, file, QString::fromUtf8(e.what())),
                   MB_OK | MB_ICONWARNING);
        }
    };
    load(gOption.DefTypeTable, u"データ型テーブル"_s, [&] { LoadDefaultTypeTable(gOption.DefTypeTable, M.TypeTable()); });
    load(gOption.DefDataMap, u"データ型一括変換"_s, [&] { LoadDefaultDataMap(gOption.DefDataMap, M.DataMap()); });
    load(gOption.DefDateMap, u"日付型関数一括変換"_s,
         [&] { LoadDefaultDateMap(gOption.DefDateMap, M.DefaultDateMap()); });
}
