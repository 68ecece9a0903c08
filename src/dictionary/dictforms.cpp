#include "dictionary/dictforms.h"

#include "controls/commitinput.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace dictforms {

QString ImportFilters()
{
    return u"XMLファイル(*.xml);;KR/ERモデル(*.zev);;テキスト(タブ区切り)(*.txt);;"
           u"CSV(カンマ区切り)(*.csv);;すべてのファイル(*.*)"_s;
}

QString ExportFilters()
{
    return u"XMLファイル(*.xml);;テキスト(タブ区切り)(*.txt);;CSV(カンマ区切り)(*.csv);;すべてのファイル(*.*)"_s;
}

void ExportCommand(bool changed, const std::function<void()> &store, const std::function<QString()> &dialog,
                   const std::function<void(const QString &)> &write)
{
    if (changed) {
        if (MsgBox(u"情報が変更されています。保存しますか？"_s, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        CommitActiveInput();
        store();
    }
    const QString path = dialog();
    if (!path.isEmpty())
        write(path);
}

void RunFileStep(const std::function<QString()> &step, const QString &done)
{
    QString extra;
    try {
        extra = step();
    } catch (const EkrError &e) {
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
        throw EAbort();
    }
    MsgBox(extra.isEmpty() ? done : done + u"\n\n"_s + extra, MB_OK | MB_ICONINFORMATION);
}

} // namespace dictforms
