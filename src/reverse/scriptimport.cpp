/*
 * Imports DDL scripts into a model without needing a window. Each file is loaded and decoded
 * whole, cut into batches, and passed batch by batch to a grammar chosen for the database type,
 * which fills a shared target. Run holds that state for one import: ReadText gathers log rows and
 * errors, and Complete then links foreign keys and makes the inferences the model's options ask
 * for. Complete has to follow the last file, since a foreign key may name a table read later, and
 * it is left out after a stop.
 */
#include "reverse/scriptimport.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "common/sqltext.h"
#include "common/krutils.h"
#include "db/reversehelpers.h"
#include "db/reverserun.h"
#include "diagram/importplace.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelinstance.h"
#include "model/nametable.h"
#include "platform/abort.h"
#include "common/krenv.h"
#include "reverse/keynames.h"
#include "reverse/scriptgrammar.h"

namespace {

const QString kLoadFailed = QStringLiteral("テキストでないか、ファイルが使用中です。");

} // namespace

bool LoadScriptText(const QString &path, int encoding, QString &text)
{
    if (QFileInfo(path).isDir())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder::Encoding enc = QStringDecoder::Utf8;
    const char *name = nullptr;
    switch (encoding) {
    case 0:
        name = "Shift_JIS";
        break;
    case 3:
        enc = QStringDecoder::Utf16LE;
        break;
    case 4:
        enc = QStringDecoder::Utf16BE;
        break;
    case 1:
        name = "UTF-7";
        break;
    // Number 2 and any number not listed above are read as UTF-8, the value enc starts with.
    default:
        break;
    }
    // A decoder asked for by name depends on the codecs this Qt was built with, so a missing one
    // makes the load fail here instead of giving empty text.
    QStringDecoder dec = name ? QStringDecoder(name) : QStringDecoder(enc);
    if (!dec.isValid())
        return false;
    // UTF-16 uses two bytes per unit, so an odd byte count cannot be whole UTF-16 text.
    if ((encoding == 3 || encoding == 4) && f.size() % 2 != 0)
        return false;
    // Read in pieces: the whole file's bytes beside its text would take a
    // third more memory for a script of a hundred megabytes.
    // Each piece is decoded straight into the text, which has room for the
    // most a piece can give: no text of the piece beside it.
    constexpr qsizetype pieceSize = 8 << 20;
    text.clear();
    qsizetype used = 0;
    for (;;) {
        const QByteArray piece = f.read(pieceSize);
        const qsizetype room = dec.requiredSpace(piece.size());
        // The first piece already makes room for the rest of the file. With 20 MB of UTF-8, the
        // first read leaves 12 MB available, so the text is sized for about 20 M units at once and
        // the later pieces normally fit without another allocation.
        if (text.size() < used + room)
            text.resize(std::max(used + room, used + qsizetype(f.bytesAvailable()) + room));
        // An empty piece flushes what a stateful decoder still holds.
        used = dec.appendToBuffer(text.data() + used, piece) - text.constData();
        // The check comes after the decoding, so that the empty piece at the end of the file still
        // reaches the decoder once.
        if (piece.isEmpty())
            break;
    }
    // The buffer was sized for the most the pieces could give; used is the length really written.
    text.truncate(used);
    if (dec.hasError())
        return false;
    // Control characters other than layout ones do not occur in a script.
    // One pass without branches: the text may run to a hundred megabytes.
    const char16_t *p = reinterpret_cast<const char16_t *>(std::as_const(text).constData());
    bool bad = false;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = p[i];
        // Apart from tab, line feed, form feed and carriage return, one character below 0x20
        // refuses the file. This also catches many wrong encodings: ASCII letters stored as UTF-16
        // but read as UTF-8 bring zero characters with them.
        bad |= c < 0x20 && c != u'\t' && c != u'\n' && c != u'\f' && c != u'\r';
    }
    if (bad)
        return false;
    // A byte order mark still in the text would otherwise be the first character the batch cutter
    // sees.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return true;
}

namespace {

// The state of one import. It is made once per run, so tables from one file are known to the files
// after it.
struct Run
{
    TkrModelInstance &model;
    // Declared before grammar, whose initialiser uses it: members are initialised in the order of
    // declaration.
    TkrScriptTarget target;
    std::unique_ptr<TkrScriptGrammar> grammar;
    TkrScriptImportResult result;
    bool errStop;
    QString terminator;

    Run(TkrModelInstance &m, TkrDatabaseType type, bool stop, const QString &term)
        : model(m)
        , target(m)
        , grammar(NewScriptGrammar(type, target))
        , errStop(stop)
        , terminator(term.isEmpty() ? GetTerminator(type) : term)
    {
        // Thrown from the constructor, so an unsupported database type ends the import before a
        // file is read.
        if (!grammar)
            throw EkrError(QStringLiteral("このデータベースのスクリプトは取り込めません。"));
    }

    // False when the run must stop.
    bool ReadText(const QString &fileName, const QString &text, const std::function<bool()> &stop,
                  bool &completed)
    {
        Q_UNUSED(fileName);
        TkrBatchCutter cutter(text, grammar->Syntax(), terminator);
        if (stop)
            cutter.SetStop(stop); // a batch of megabytes takes a while to cut
        TkrScriptBatch batch;
        while (cutter.Next(batch)) {
            // Asked before the batch is applied, so a stop falls between batches and does not
            // leave one half read.
            if (stop && stop()) {
                result.Stopped = true;
                completed = false; // read only in part
                return false;
            }
            // The target's log holds the messages of one batch only; they are moved to the result
            // below whether the batch succeeds or fails.
            target.log.clear();
            TkrXmlTextLoss loss;
            try {
                grammar->ReadBatch(text, batch);
                // Lost characters do not fail the batch. It stays applied, but is named in the log
                // and counted as passed over.
                if (const QString lost = loss.Take(); !lost.isEmpty()) {
                    target.log << LostCharactersText(QStringLiteral("%1 (%2行目)").arg(fileName).arg(batch.firstLine),
                                                     lost);
                    ++target.passedOver;
                }
                result.Log << target.log << QStringLiteral("《正常終了》");
            } catch (const EkrError &e) {
                result.Log << target.log;
                // Taken before the mark is appended, so it is the zero-based row of the mark
                // itself: with 12 rows in the log, the mark becomes row 12.
                result.ErrorRows << int(result.Log.size());
                result.Log << QStringLiteral("《エラー》");
                result.Log << QStringLiteral("%1 (%2行目)").arg(fileName).arg(batch.firstLine);
                const QStringList lines = BatchSourceLines(text, batch);
                if (lines.size() <= 4) {
                    result.Log << lines;
                } else {
                    result.Log << lines.mid(0, 3) << QStringLiteral("  -- (中略) --") << lines.last();
                }
                result.Log << e.message().split(u'\n');
                ++result.ErrorCount;
                completed = false;
                // Without errStop the loop goes on with the next batch, but completed stays false
                // for this file. With it, Stopped also keeps Complete from running.
                if (errStop) {
                    result.Stopped = true;
                    return false;
                }
            }
        }
        // Next() ends the loop both at the end of the text and when the cutter itself was stopped,
        // so the two have to be told apart here.
        if (cutter.Stopped()) {
            result.Stopped = true;
            completed = false;
            return false;
        }
        return true;
    }

    // The order of the steps matters. Pending objects are placed first, then empty primary keys
    // are inferred, because a foreign key without a column list copies the columns of its parent's
    // primary key. Names and domains come after the relationships.
    void Complete()
    {
        target.log.clear();
        target.PlacePendingObjects();
        result.Log << target.log;
        const TkrDBOption &o = model.DBOption;
        if (o.InferPK) {
            for (TkrEntityInstance *e : model.Entities()) {
                // Only a primary key that exists but has no columns is inferred. The loop covers
                // the whole model, not just the tables of this run.
                if (e->PrimaryKey() == nullptr || e->PrimaryKey()->Columns().Count() > 0)
                    continue;
                result.Log << QStringLiteral("主キーを推定中...");
                InferPrimaryKey(model, e);
                result.Log << QStringLiteral("《正常終了》");
            }
        }
        // These options decide only whether the step is logged; the script's own foreign keys are
        // applied either way.
        if (o.InferFKIndex || o.InferFKName)
            result.Log << QStringLiteral("リレーションを推定中...");
        // The script's foreign keys, now that every table is known; then the inference.
        // REFERENCES without a column list means the parent's primary key.
        for (TkrForeignKeyRow &r : target.foreignKeys) {
            TkrEntityInstance *P = target.FindTable(r.parentSchema, r.parentTable);
            if (P != nullptr)
                r.parentSchema = P->Schema(); // written with the current schema or without
            // With a parent key of (COMPANY, DEPTNO), REFERENCES DEPT gets both names in key
            // order. If the parent is not found, the row goes on as written.
            if (r.parentColumns.isEmpty() && P != nullptr && P->PrimaryKey() != nullptr)
                for (TkrAttribute *a : P->PrimaryKey()->Columns())
                    r.parentColumns << a->ColumnName();
        }
        QList<TkrUnlinkedKey> unlinked;
        ApplyForeignKeys(model, target.foreignKeys, &unlinked);
        // Keys the model cannot carry are named and counted.
        for (const TkrUnlinkedKey &k : std::as_const(unlinked)) {
            result.Log << UnlinkedKeyText(k);
            ++target.passedOver;
        }
        if (o.InferFKIndex || o.InferFKName)
            result.Log << QStringLiteral("《正常終了》");
        GiveServerNames(model, grammar->Dialect(), target.newEntities);
        // Logical names through the name dictionary, for the objects of this
        // run only: names the user gave to tables already there stay.
        if (o.EntityNameType == ntNameTable || o.AttrNameType == ntNameTable) {
            bool changed = false;
            for (TkrEntityInstance *e : std::as_const(target.newEntities)) {
                if (o.EntityNameType == ntNameTable)
                    e->SetName(model.NameTable().PNameToLName(e->PhysicalName(), changed));
                if (o.AttrNameType == ntNameTable)
                    for (TkrAttribute *a : e->Attributes())
                        a->SetName(model.NameTable().PNameToLName(a->ColumnName(), changed));
            }
        }
        if (o.InferDomain) {
            result.Log << QStringLiteral("ドメイン情報を推定中...");
            InferDomains(model);
            result.Log << QStringLiteral("《正常終了》");
        }
    }
};

} // namespace

QString TkrScriptImportResult::EndMessage() const
{
    // What was read but not applied is named in the log; the message says how much.
    const QString passed =
        PassedOver > 0 ? QStringLiteral("\r\n( %1件の文や定義を読み込みませんでした。ログを確認してください )")
                             .arg(PassedOver)
                       : QString();
    // Errors come first, so a run stopped by its first failing statement reports the error count
    // and not an interruption.
    if (ErrorCount > 0)
        return QStringLiteral("スクリプトの取り込みを終了しました。\r\n( %1個のエラーが発生しました )")
                   .arg(ErrorCount) +
               (LoadFailed ? QStringLiteral("\r\n") + kLoadFailed + u' ' + FailedFile : QString()) + passed;
    if (LoadFailed)
        return kLoadFailed;
    if (Stopped)
        return QStringLiteral("スクリプトの取り込みを中断しました。") + passed;
    return QStringLiteral("スクリプトの取り込みを終了しました。") + passed;
}

TkrScriptImportResult RunScriptImport(TkrModelInstance &model, const TkrScriptImportOptions &options,
                                      const std::function<bool()> &StopRequested,
                                      const std::function<void(int, int)> &FileStarted)
{
    if (model.DBOption.AddReverse && !model.DBOption.AddRevReplace)
        throw EkrError(QStringLiteral("既存オブジェクトは上書きで設定してください"));
    Run run(model, options.DBType, options.ErrStop, options.Terminator);
    QElapsedTimer timer;
    timer.start();
    for (qsizetype index = 0; index < options.Files.size(); ++index) {
        const QString &path = options.Files[index];
        if (FileStarted)
            FileStarted(int(index), int(options.Files.size()));
        QString text;
        // A file that cannot be loaded ends the run and gets no FileCompleted entry, so that list
        // can be shorter than Files; the entries it has match Files by position.
        if (!LoadScriptText(path, options.Encoding, text)) {
            run.result.LoadFailed = true;
            run.result.FailedFile = path;
            run.result.Log << QString() << kLoadFailed + u' ' + path;
            break;
        }
        run.result.Log << QString()
                       << QStringLiteral("スクリプト取込 [ %1 ]").arg(QFileInfo(path).fileName());
        bool completed = true;
        const bool go = run.ReadText(QFileInfo(path).fileName(), text, StopRequested, completed);
        run.result.FileCompleted << completed;
        if (!go)
            break;
    }
    run.result.ReadNanoseconds = timer.nsecsElapsed();
    // Whatever was read stays; the completion steps only after a whole run.
    if (!run.result.LoadFailed && !run.result.Stopped)
        run.Complete();
    // Done after a stop or a failed load too, since what was read stays in the model.
    SettleRestoredPages(run.target.boxedPages);
    run.result.CompleteNanoseconds = timer.nsecsElapsed() - run.result.ReadNanoseconds;
    // Copied only now, because Complete adds the foreign keys it could not link.
    run.result.PassedOver = run.target.passedOver;
    run.result.NewEntities = run.target.newEntities;
    run.result.NewViews = run.target.newViews;
    // A member is not moved by itself on return; without the move the log and lists would be
    // copied.
    return std::move(run.result);
}

TkrScriptImportResult ImportScriptText(TkrModelInstance &model, const QString &text, TkrDatabaseType type,
                                       bool errStop)
{
    Run run(model, type, errStop, QString());
    bool completed = true;
    // A failing statement without errStop still lets Complete run, and FileCompleted then holds
    // false. An empty terminator above means the type's own.
    if (run.ReadText(QStringLiteral("script"), text, {}, completed))
        run.Complete();
    SettleRestoredPages(run.target.boxedPages);
    run.result.FileCompleted << completed;
    run.result.PassedOver = run.target.passedOver;
    run.result.NewEntities = run.target.newEntities;
    run.result.NewViews = run.target.newViews;
    return std::move(run.result);
}
