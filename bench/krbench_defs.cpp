/*
 * Generates definitions for a benchmark model and times the lists and imports that work on them.
 * GenerateDefinitions creates defaults, rules, code sets and domains and spreads them over the
 * attributes. RunDefsJob then loads such a model into the main window, times the list refreshes,
 * writes import files from a separate source model, reads each into a newly loaded copy, and ends
 * with RunDomainJobs. The common services have to be started before the window is created.
 */
#include "krbench_defs.h"
#include "krbench_domains.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "app/ferd.h"
#include "common/krenv.h"
#include "common/krmisc.h"
#include "controls/krcomctrls.h"
#include "diagram/model.h"
#include "editorrules/deffiles.h"
#include "editors/fdefault.h"
#include "model/attribute.h"
#include "model/definition.h"
#include "model/domain.h"
#include "model/entity.h"
#include "model/modelfile.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"

namespace {

void Report(const QString &job, double seconds, qint64 items)
{
    std::printf("job=%s seconds=%.3f items=%lld\n", qPrintable(job), seconds, static_cast<long long>(items));
}

} // namespace

void GenerateDefinitions(TkrModelInstance &m, int k)
{
    QList<TkrDefault *> defaults;
    QList<TkrRule *> rules;
    QList<TkrCodeDefine *> codes;
    for (int i = 0; i < k; ++i) {
        auto *d = new TkrDefault(&m, m.MaxID());
        d->SetName(QStringLiteral("既定%1").arg(i));
        d->SetValue(QStringLiteral("%1").arg(i));
        defaults << d;
        auto *r = new TkrRule(&m, m.MaxID());
        r->SetName(QStringLiteral("制約%1").arg(i));
        r->SetValue(QStringLiteral("BETWEEN 0 AND %1").arg(i + 1));
        rules << r;
    }
    // Integer division: k = 10 makes 2 code sets and 1 domain group, and k below 4 makes no code
    // set at all, which is why the linking loop checks codes for being empty.
    for (int i = 0; i < k / 4; ++i) {
        auto *c = new TkrCodeDefine(&m, m.MaxID());
        c->SetName(QStringLiteral("区分%1").arg(i));
        c->SetCodeList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("9")});
        c->SetCodeNameList({QStringLiteral("有"), QStringLiteral("無"), QStringLiteral("不明")});
        codes << c;
    }
    const QList<TkrDomain *> domains = AddDomains(m, k, k / 10, QStringLiteral("NUMBER"), 1);
    // With k = 0 the lists are empty and the remainders below would divide by zero.
    if (k == 0)
        return;
    qint64 n = 0;
    for (TkrEntityInstance *e : m.Entities())
        for (TkrAttribute *a : e->Attributes()) {
            // n counts attributes across all entities. With k = 10, the attribute at n = 13 gets
            // domain, default and rule 3, and code set 13 % 2 = 1.
            a->SetDomainObject(domains[n % domains.size()]);
            a->SetDefault(defaults[n % defaults.size()]);
            a->SetRule(rules[n % rules.size()]);
            if (!codes.isEmpty())
                a->SetCodeDefine(codes[n % codes.size()]);
            ++n;
        }
}

int RunDefsJob(const QString &file)
{
    InitCommonServices();
    // A message box would wait for a user, so its text goes to standard error and the answer is
    // always OK.
    krSetMsgBoxHandler([](const TkrMsgRequest &r) {
        std::fprintf(stderr, "krbench defs: %s\n", qPrintable(r.text));
        return IDOK;
    });
    QElapsedTimer t;
    {
        // The window has a block of its own, so it is destroyed before the imports and before
        // DoneCommonServices.
        TfrmERD w;
        w.Model()->LoadFromFile(file);
        w.SetTreeAll();
        TkrModelInstance &m = *w.Model()->Instance();
        {
            TfrmDefault f(&w);
            // The clock starts after the dialog is constructed, so only the filling of the list is
            // measured.
            t.start();
            f.RefreshList();
            Report(QStringLiteral("defs-default-list"), t.nsecsElapsed() / 1e9, f.List()->topLevelItemCount());
        }
        {
            TfrmRule f(&w);
            t.start();
            f.RefreshList();
            Report(QStringLiteral("defs-rule-list"), t.nsecsElapsed() / 1e9, f.List()->topLevelItemCount());
        }
        {
            // The code-set list's rows: name, pairs and usage.
            t.start();
            // Usage is counted once for all names and then looked up for each row; a name without
            // an entry yields 0.
            const QHash<QString, int> usage = DefinitionUsage(m, TkrDefFamily::CodeDefine);
            QStringList rows;
            for (TkrCodeDefine *c : m.CodeDefines())
                rows << c->Name() + CodeSetText(*c) + QString::number(usage.value(c->Name()));
            Report(QStringLiteral("defs-code-rows"), t.nsecsElapsed() / 1e9, rows.size());
        }
    }
    // Imports of 10,000 defaults, half of them named like the model's own.
    QTemporaryDir dir;
    TkrModelInstance source;
    for (int i = 0; i < 10000; ++i) {
        auto *d = new TkrDefault(&source, source.MaxID());
        // Odd numbers take the names GenerateDefinitions gives, even ones a name of their own: i =
        // 7 becomes 既定3, i = 8 becomes IMPORT_8.
        d->SetName(i % 2 ? QStringLiteral("既定%1").arg(i / 2) : QStringLiteral("IMPORT_%1").arg(i));
        // Every third value is a plain number. The others hold a comma, single quotes and double
        // quotes, characters that a delimited text file has to carry through unharmed.
        d->SetValue(i % 3 ? QStringLiteral("'A,B' || \"%1\"").arg(i) : QStringLiteral("%1").arg(i));
    }
    for (const char *ext : {"xml", "txt", "csv"}) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("defaults.") + QLatin1String(ext));
        WriteDefinitionFile(TkrDefFamily::Default, path, source, GetFileEncoding());
        // Loaded again for each format, outside the timing, so that one import does not find the
        // defaults of the one before.
        TkrModelDocumentData doc = LoadModelDocument(file);
        t.start();
        const TkrDefImportResult r =
            ImportDefinitionRecords(TkrDefFamily::Default, *doc.Model,
                                    ReadDefinitionFile(TkrDefFamily::Default, path, GetFileEncoding()));
        Report(QStringLiteral("defs-import-%1").arg(QLatin1String(ext)), t.nsecsElapsed() / 1e9, r.Created);
        // All 10000 are expected as created, including those whose names clash with the model's; a
        // shortfall is reported and the loop goes on.
        if (r.Created != 10000)
            std::fprintf(stderr, "krbench defs: %s created %d of 10000\n", qPrintable(path), r.Created);
    }
    // The domain list, a rename handed to the attributes and 5,000 domains
    // imported, on the same model with its generated definitions.
    int result = 0;
    {
        TkrModel doc;
        doc.LoadFromFile(file);
        result = RunDomainJobs(*doc.Instance(), dir.path());
    }
    DoneCommonServices();
    return result;
}
