/*
 * Runs the import and export of shared definitions from the file dialog to the closing message,
 * and keeps window layouts in the registry. Both commands take title and file name from one table,
 * ask FileDialog for a path and stop without a message when it is empty. The file work runs in an
 * inner block that keeps an EkrError as text, so a message box opens only after the block's guards
 * are gone. LoadLayout and SaveLayout are a pair: widths return to their columns only under the
 * same key and column order.
 */
#include "editors/defforms.h"

#include <QFileDialog>

#include "controls/modelhost.h"
#include "controls/formgeometry.h"
#include "common/krmisc.h"
#include "common/krreg.h"
#include "diagram/model.h"
#include "dictionary/dictforms.h"
#include "model/waitcursor.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace defforms {

namespace {

struct TFileTexts
{
    QString Subject; // "デフォルト情報" ...
    QString File;    // proposed file name without extension
};

// CodeDefine leaves the switch on purpose: the last return serves it and also any value outside
// the four, so every path answers.
TFileTexts FileTexts(TkrDefFamily f)
{
    switch (f) {
    case TkrDefFamily::Default:
        return {u"デフォルト情報"_s, u"defaults"_s};
    case TkrDefFamily::Rule:
        return {u"制約情報"_s, u"rules"_s};
    case TkrDefFamily::DBMapping:
        return {u"DBマッピング情報"_s, u"dbmappings"_s};
    case TkrDefFamily::CodeDefine:
        break;
    }
    return {u"コード定義情報"_s, u"codedefines"_s};
}

} // namespace

std::function<QString(QWidget *, bool, const QString &, const QString &)> FileDialog =
    [](QWidget *parent, bool save, const QString &title, const QString &proposed) {
        QFileDialog dlg(parent, title, QString(), save ? dictforms::ExportFilters() : dictforms::ImportFilters());
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::AnyFile);
        // The suffix is added only to a name without one: the export proposes "rules" and gets
        // back "rules.xml".
        dlg.setDefaultSuffix(u"xml"_s);
        dlg.selectFile(proposed);
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                  : QString();
    };

bool ImportCommand(QWidget *parent, TkrModelHost *owner, TkrDefFamily f)
{
    const TFileTexts t = FileTexts(f);
    const QString path = FileDialog(parent, false, t.Subject + u"のインポート"_s, t.File + u".xml"_s);
    if (path.isEmpty())
        return false;
    TkrDefImportResult result;
    QString failure;
    {
        // The cursor and the batch last until the closing brace, so both end before the result is
        // shown.
        TkrSQLWaitCursor wait;
        // The tree hears of the imported definitions once, at the end.
        const TkrModelBatch batch(owner->Model()->Instance());
        try {
            // Read whole first: a refused file creates nothing.
            const std::vector<TkrDefRecord> records = ReadDefinitionFile(f, path, GetFileEncoding());
            result = ImportDefinitionRecords(f, *owner->Model()->Instance(), records);
        } catch (const EkrError &e) {
            failure = e.message();
        }
        // An import that creates nothing does not touch the modified mark; result keeps its
        // initial value when reading throws.
        if (result.Created > 0)
            owner->Model()->SetModified(true);
    }
    if (!failure.isEmpty()) {
        MsgBox(failure, MB_OK | MB_ICONERROR);
        return false;
    }
    MsgBox(DefImportDoneText(result), MB_OK | MB_ICONINFORMATION);
    // A file that was read well but created no object still gets the done message, yet answers
    // false.
    return result.Created > 0;
}

void ExportCommand(QWidget *parent, TkrModelHost *owner, TkrDefFamily f)
{
    const TFileTexts t = FileTexts(f);
    const QString path = FileDialog(parent, true, t.Subject + u"のエクスポート"_s, t.File);
    if (path.isEmpty())
        return;
    QString failure;
    {
        TkrSQLWaitCursor wait;
        try {
            WriteDefinitionFile(f, path, *owner->Model()->Instance(), GetFileEncoding());
        } catch (const EkrError &e) {
            failure = e.message();
        }
    }
    if (!failure.isEmpty()) {
        MsgBox(failure, MB_OK | MB_ICONERROR);
        return;
    }
    MsgBox(u"エクスポート操作が完了しました。"_s, MB_OK | MB_ICONINFORMATION);
}

void LoadLayout(QWidget *form, const QString &key, int count, const std::function<int(int)> &width,
                const std::function<void(int, int)> &setWidth)
{
    LoadFormGeometry(form, key);
    TkrRegistry reg;
    if (!reg.KeyExists(key) || !reg.OpenKey(key, false))
        return;
    for (int c = 0; c < count; ++c)
        setWidth(c, reg.GetInteger(u"COL%1"_s.arg(c), width(c)));
}

void SaveLayout(const QWidget *form, const QString &key, int count, const std::function<int(int)> &width)
{
    SaveFormGeometry(form, key);
    TkrRegistry reg;
    if (!reg.OpenKey(key, true))
        return;
    // The geometry is stored before the key is opened, so a key that can't be opened skips only
    // these widths.
    for (int c = 0; c < count; ++c)
        reg.WriteInteger(u"COL%1"_s.arg(c), width(c));
}

void WriteDeleteBackup(TkrModelHost *owner)
{
    TkrModel *doc = owner->Model();
    doc->SaveToDelFile(doc->DelFileName());
}

} // namespace defforms
