// Times whole jobs the way a user meets them. Each job prints one line
// "job=<name> seconds=<wall> items=<count>" and exits non-zero on failure.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <cstdio>
#include <sys/prctl.h>

#include "common/krenv.h"
#include "common/krmisc.h"
#include "diagram/entitybox.h"
#include "diagram/modelview.h"
#include "model/attribute.h"
#include "model/entity.h"
#include "model/index.h"
#include "model/modelfile.h"
#include "model/relationship.h"
#include "model/view.h"
#include "platform/abort.h"

#include "krbench_datagen.h"
#include "krbench_migrate.h"
#include "krbench_dbsize.h"
#include "krbench_insertexport.h"
#include "krbench_ddl.h"
#include "krbench_defs.h"
#include "krbench_report.h"
#include "krbench_repout.h"
#include "krbench_dbcomp.h"
#include "krbench_dict.h"
#include "krbench_domains.h"
#include "krbench_submodel.h"
#include "krbench_arrange.h"
#include "krbench_doc.h"
#include "krbench_entity.h"
#include "krbench_tree.h"
#include "krbench_paint.h"
#include "krbench_print.h"
#include "krbench_route.h"
#include "krbench_startup.h"
#include "krbench_storage.h"
#include "krbench_lists.h"
#include "krbench_import.h"
#include "krbench_excel.h"
#include "krbench_reverse.h"
#include "krbench_run.h"
#include "krbench_xlsx.h"
#include "krbench_zevcomp.h"

namespace {

void Report(const char *job, double seconds, qint64 items)
{
    std::printf("job=%s seconds=%.3f items=%lld\n", job, seconds, static_cast<long long>(items));
}

// Objects a user would count: tables, views, relationships and columns.
qint64 CountItems(const TkrModelInstance &m)
{
    qint64 n = m.Entities().Count() + m.Views().Count() + m.Relations().Count();
    for (TkrEntityInstance *e : m.Entities())
        n += e->Attributes().Count();
    return n;
}

// The column types of a generated model, in the target's own names.
QStringList GenTypes(TkrDatabaseType type)
{
    switch (type) {
    case dtPostgreSQL:
        return {QStringLiteral("VARCHAR"), QStringLiteral("NUMERIC"), QStringLiteral("DATE"),
                QStringLiteral("CHAR")};
    case dtMySQL:
        return {QStringLiteral("VARCHAR"), QStringLiteral("DECIMAL"), QStringLiteral("DATE"),
                QStringLiteral("CHAR")};
    default:
        return {QStringLiteral("VARCHAR2"), QStringLiteral("NUMBER"), QStringLiteral("DATE"),
                QStringLiteral("CHAR")};
    }
}

// N entities of about 25 columns with keys; 1.25 N relationships, identifying
// ones only from entities that are not dependent themselves (so keys do not
// grow down long chains); one extra index per entity; a view per ten entities.
// TYPE picks the column types, so that the model's DDL runs on that server.
struct GenOptions
{
    TkrDatabaseType type = dtOracle;
    int indexes = 1; // per entity
    int pages = 1;   // the main page and pages - 1 more, each with a share of the boxes
    int wideAttrs = 0;     // entity 0 gets this many attributes in all
    int wideChildren = 0;  // and this many more child relationships
    int tablespaces = 0;
    int partitions = 0;
    bool dateDefaults = false; // every DATE column defaults to SYSDATE
    int definitions = 0;       // shared definitions, see GenerateDefinitions
    int vary = 0;              // tables changed against the same model without it
    bool longTexts = false;    // comments and view texts that wrap in the definition documents
};

int Generate(int n, const QString &out, const GenOptions &opt = {})
{
    const TkrDatabaseType type = opt.type;
    QElapsedTimer t;
    t.start();
    TkrModelDocumentData doc;
    doc.Model = std::make_unique<TkrModelInstance>();
    TkrModelInstance &m = *doc.Model;
    m.SetTitle(QStringLiteral("generated"));
    m.DBOption.DBType = type;
    std::uint64_t seed = 12345;
    auto rnd = [&](int below) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((seed >> 33) % std::uint64_t(below));
    };
    const QStringList types = GenTypes(type);
    QList<TkrEntityInstance *> entities;
    for (int i = 0; i < n; ++i) {
        auto *e = new TkrEntityInstance(&m, m.MaxID());
        e->SetName(QStringLiteral("エンティティ%1").arg(i));
        e->SetPhysicalName(QStringLiteral("TABLE_%1").arg(i));
        e->SetDefinition(QStringLiteral("generated table %1").arg(i));
        if (opt.longTexts)
            e->SetDefinition(QStringLiteral("生成した表%1。受注の明細を一行ずつ持ち、出荷と請求の両方から参照される。\n"
                                            "月末に締め、締めた後の行は変更できない。\n保存期間は十年。")
                                 .arg(i));
        const int cols = 22 + rnd(7);
        for (int c = 0; c < cols; ++c) {
            auto *a = new TkrAttribute(e, m.MaxID());
            a->SetName(QStringLiteral("項目%1_%2").arg(i).arg(c));
            a->SetColumnName(QStringLiteral("COL_%1_%2").arg(i).arg(c));
            a->SetDataType(c == 0 ? types[1] : types[rnd(4)]);
            int length = c == 0 ? 10 : 1 + rnd(200);
            // The open-source targets refuse a DATE length and a precision above 65.
            if (type != dtOracle && a->DataType() == u"DATE")
                length = 0;
            else if (type != dtOracle && c > 0 && a->DataType() == types[1])
                length = 1 + length % 30;
            a->SetDataLength(length);
            if (opt.dateDefaults && a->DataType() == u"DATE")
                a->SetDefaultValue(QStringLiteral("SYSDATE"));
            a->SetDefinition(QStringLiteral("column %1 of table %2").arg(c).arg(i));
            if (opt.longTexts && c % 3 == 1)
                a->SetDefinition(QStringLiteral("項目%1_%2の説明。画面と帳票の両方に表示され、値が空のときは既定値を使う。"
                                                "締め処理の後は変更できず、訂正は赤黒の二行で行う。")
                                     .arg(i)
                                     .arg(c));
            if (c == 0)
                a->SetIsPrimaryKey(true);
            else if (c < 3)
                a->SetNotNull(true);
        }
        auto *x = new TkrIndex(e, m.MaxID());
        x->SetName(QStringLiteral("索引%1").arg(i));
        x->SetPhysicalName(QStringLiteral("IX_TABLE_%1").arg(i));
        x->SetIndexType(itNonUnique);
        x->Columns().Add(e->Attributes()[2]);
        x->Columns().Add(e->Attributes()[3]);
        for (int k = 1; k < opt.indexes; ++k) {
            auto *y = new TkrIndex(e, m.MaxID());
            y->SetName(QStringLiteral("索引%1_%2").arg(i).arg(k));
            y->SetPhysicalName(QStringLiteral("IX_TABLE_%1_%2").arg(i).arg(k));
            y->SetIndexType(itNonUnique);
            y->Columns().Add(e->Attributes()[3 + k]);
            y->Columns().Add(e->Attributes()[4 + k]);
        }
        entities << e;
    }
    // One wide table, as a designer's central master table.
    if (opt.wideAttrs > 0 || opt.wideChildren > 0) {
        TkrEntityInstance *e = entities[0];
        for (int c = int(e->Attributes().Count()); c < opt.wideAttrs; ++c) {
            auto *a = new TkrAttribute(e, m.MaxID());
            a->SetName(QStringLiteral("項目0_%1").arg(c));
            a->SetColumnName(QStringLiteral("COL_0_%1").arg(c));
            a->SetDataType(types[0]);
            a->SetDataLength(1 + rnd(200));
        }
        for (int r = 0; r < opt.wideChildren && n > 1; ++r) {
            auto *rel = new TkrRelationInstance(&m, m.MaxID(), e, entities[1 + r % (n - 1)]);
            rel->SetPhysicalName(QStringLiteral("FK_W_%1").arg(r));
            rel->SetRelationType(rtNonIdentifying);
        }
    }
    const int relations = n + n / 4;
    for (int r = 0; r < relations && n > 1; ++r) {
        const int child = 1 + (r < n - 1 ? r : rnd(n - 1));
        TkrEntityInstance *c = entities[child];
        TkrEntityInstance *p = entities[rnd(child)];
        const bool identifying = !p->Dependent() && !c->Dependent() && rnd(3) == 0;
        auto *rel = new TkrRelationInstance(&m, m.MaxID(), p, c);
        rel->SetPhysicalName(QStringLiteral("FK_%1").arg(r));
        rel->SetRelationType(identifying ? rtIdentifying : rtNonIdentifying);
    }
    for (int i = 0; i < n; i += 10) {
        TkrEntityInstance *e = entities[i];
        auto *v = new TkrViewInstance(&m, m.MaxID());
        v->SetName(QStringLiteral("ビュー%1").arg(i));
        v->SetPhysicalName(QStringLiteral("V_TABLE_%1").arg(i));
        v->Tables().Add(e, QString(), QStringLiteral("T"), e->ID());
        for (int c = 0; c < 5; ++c) {
            const QString col = e->Attributes()[c]->ColumnName();
            v->Columns().Add(col, QStringLiteral("T.") + col, col, QString());
        }
        // The SELECT text the view editor would build from the lists.
        v->CreateDDL();
        // A text of many lines, as a designer's hand-written view: taller
        // than a row can be, it goes on in rows below.
        if (opt.longTexts) {
            QStringList lines{QStringLiteral("CREATE VIEW V_TABLE_%1 AS").arg(i), QStringLiteral("SELECT T.COL_%1_0,").arg(i)};
            for (int c = 1; c <= 40; ++c)
                lines << QStringLiteral("       coalesce(T.COL_%1_%2, T.COL_%1_0, '既定値') AS EXTRA_%2,").arg(i).arg(c % 20);
            lines << QStringLiteral("       T.COL_%1_1").arg(i) << QStringLiteral("  FROM TABLE_%1 T").arg(i)
                  << QStringLiteral(" WHERE T.COL_%1_2 IS NOT NULL").arg(i);
            v->SetDDL(lines.join(QStringLiteral("\r\n")));
            v->SetDefinition(QStringLiteral("表%1の行を画面に見せる。\n価格表と在庫表の元になり、毎朝の集計が読む。").arg(i));
        }
    }
    // The same model with tables changed, to compare against a database made
    // from the plain one: a column added at the end, one widened, an index
    // added, and in every tenth a column in the middle, which rebuilds it.
    for (int k = 0; k < opt.vary && k < n; ++k) {
        TkrEntityInstance *e = entities[int(qint64(k) * n / opt.vary)];
        const int i = int(entities.indexOf(e));
        auto *a = new TkrAttribute(e, m.MaxID());
        a->SetName(QStringLiteral("追加%1").arg(i));
        a->SetColumnName(QStringLiteral("ADDED_%1").arg(i));
        a->SetDataType(types[0]);
        a->SetDataLength(20);
        TkrAttribute *wide = e->Attributes()[e->Attributes().Count() - 2];
        if (wide->DataType() == types[0])
            wide->SetDataLength(wide->DataLength() + 10);
        auto *x = new TkrIndex(e, m.MaxID());
        x->SetName(QStringLiteral("追加索引%1").arg(i));
        x->SetPhysicalName(QStringLiteral("IX_ADDED_%1").arg(i));
        x->SetIndexType(itNonUnique);
        x->Columns().Add(a);
        if (k % 10 == 0) {
            auto *mid = new TkrAttribute(e, m.MaxID());
            mid->SetName(QStringLiteral("中間%1").arg(i));
            mid->SetColumnName(QStringLiteral("MIDDLE_%1").arg(i));
            mid->SetDataType(types[0]);
            mid->SetDataLength(10);
            e->Attributes().Move(e->Attributes().Count() - 1, 2);
        }
    }
    GenerateStorage(m, entities, opt.tablespaces, opt.partitions);
    GenerateDefinitions(m, opt.definitions);
    std::unique_ptr<TkrDiagram> diagram = BuildBoxPage(doc);
    AddRelationLines(diagram->MainModel());
    for (int p = 1; p < opt.pages; ++p) {
        auto *page = new TkrModelView(diagram.get());
        page->SetCaption(QStringLiteral("ページ%1").arg(p));
        page->SetShowLevel(slKey_FK);
        page->SetAjustGrid(false);
        QList<TkrRectObject *> boxes;
        for (int i = p - 1; i < n; i += opt.pages - 1)
            boxes << new TkrEntity(page, entities[i]);
        LayoutBoxes(boxes);
    }
    StoreDiagram(*diagram, doc);
    diagram.reset(); // the page goes before the model
    SaveModelDocument(doc, out);
    Report("gen", t.nsecsElapsed() / 1e9, CountItems(m));
    return 0;
}

int Load(const QString &file)
{
    QElapsedTimer t;
    t.start();
    const TkrModelDocumentData doc = LoadModelDocument(file);
    const double seconds = t.nsecsElapsed() / 1e9;
    for (const QString &w : doc.Warnings)
        std::fprintf(stderr, "%s\n", qPrintable(w));
    Report("load", seconds, CountItems(*doc.Model));
    return 0;
}

// Times the save alone; the load before it is the load job's.
int Save(const QString &file, const QString &out)
{
    const TkrModelDocumentData doc = LoadModelDocument(file);
    QElapsedTimer t;
    t.start();
    SaveModelDocument(doc, out);
    Report("save", t.nsecsElapsed() / 1e9, CountItems(*doc.Model));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // KRBENCH_HEAP sets the heap apart from the program's settings, so that
    // they can be weighed side by side: "plain" leaves the allocator as it
    // comes, "small-pages" takes the reserve without large pages.
    const QByteArray heap = qgetenv("KRBENCH_HEAP");
    if (heap == "small-pages")
        prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    if (heap != "plain")
        krTuneAllocator();
    QElapsedTimer started; // the start-up job counts from here
    started.start();
    // Boxes measure and paint text: fonts need the GUI side of Qt, offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets only for the jobs that open windows: the others run as before.
    const bool windows = argc > 1 && (qstrcmp(argv[1], "startup") == 0 || qstrcmp(argv[1], "close") == 0 || qstrcmp(argv[1], "storage") == 0 ||
                                      qstrcmp(argv[1], "preview") == 0 || qstrcmp(argv[1], "entity") == 0 ||
                                      qstrcmp(argv[1], "defs") == 0 || qstrcmp(argv[1], "reportsetup") == 0);
    // A job that only moves rows between a server and a file neither measures
    // nor paints text: it starts as a command-line program does, without the
    // platform plugin and its fonts, which cost more than a small table's rows.
    const bool plain = argc > 1 && (qstrcmp(argv[1], "insert-export") == 0 || qstrcmp(argv[1], "migrate") == 0 ||
                                    qstrcmp(argv[1], "datagen") == 0);
    std::unique_ptr<QCoreApplication> app;
    if (windows)
        app = std::make_unique<QApplication>(argc, argv);
    else if (plain)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QGuiApplication>(argc, argv);
    if (!plain)
        InstallFontSubstitutions();
    const QStringList args = app->arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(
            stderr,
            "usage: krbench JOB [ARGS...]\n"
            "  gen N OUT.zev [TYPE] [--indexes K] [--pages P] [--tablespaces T] [--partitions P] [--date-defaults] [--vary K]\n"
            "      [--wide A:C] [--definitions K] [--long-texts]\n"
            "  tree FILE.zev [TEXT] | storage FILE.zev | entity FILE.zev NAME | lists FILE.zev\n"
            "  load FILE.zev | save FILE.zev OUT.zev | ddl FILE.zev TYPE OUT.sql\n"
            "  paint FILE.zev | route FILE.zev | reverse TYPE CONNINFO [OUT.zev] [--triggers]\n"
            "  reverse-run TYPE CONNINFO [OUT.zev] | dbcomp TYPE CONNINFO MODEL.zev [--script OUT.sql [--run]]\n"
            "  zevcomp A.zev B.zev | zevmerge A.zev B.zev OUT.zev\n"
            "  datagen CONNINFO TABLE ROWS [--seed N] [--mysql] | dbsize FILE.zev [OUT.xlsx]\n"
            "  migrate MODEL.zev FROMTYPE FROMCONNINFO TOCONNINFO [--commit N] [--delete-first] [--no-fk]\n"
            "  insert-export TYPE CONNINFO SCHEMA TABLE OUT.sql [--out TYPE]\n"
            "  xlsx-write FORM.xlsx N OUT.xlsx | xlsx-read FILE.xlsx | import FILE.sql TYPE [OUT.zev]\n"
            "  excel-import TYPE ENTITIES.xlsx [INDEXES.xlsx [VIEWS.xlsx]]\n"
            "  open FILE.zev | place FILE.zev | move FILE.zev N | paste FILE.zev N\n"
            "  arrange FILE.zev [OUT.zev] | links FILE.zev | showtype FILE.zev | print FILE.zev [ZOOM [OUT.pdf]] | startup FILE.zev\n"
            "  close FILE.zev\n"
            "  convert FILE.zev TYPE [OUT.zev] | dictfiles FILE.zev DIR | defs FILE.zev | domains FILE.zev\n"
            "  submodel FILE.zev | properties FILE.zev TYPE | reportsetup\n"
            "  report FILE.zev REPORTNAME OUTDIR [--type 0|1]\n"
            "  run FILE.sql TYPE [CONNINFO] | validate FILE.zev | rename FILE.zev | preview FILE.zev TYPE\n");
        return 2;
    }
    const QString job = args.first();
    try {
        if (job == u"gen") {
            // gen N OUT.zev [TYPE] [--indexes K] [--pages P] [--tablespaces T] [--partitions P] [--date-defaults]
            //   [--vary K] [--long-texts]
            GenOptions opt;
            QStringList plain;
            for (qsizetype i = 1; i < args.size(); ++i) {
                if ((args[i] == u"--tablespaces" || args[i] == u"--partitions") && i + 1 < args.size()) {
                    bool ok = false;
                    const int v = args[i + 1].toInt(&ok);
                    if (!ok || v < 0 || v > 100000) {
                        std::fprintf(stderr, "krbench gen: %s takes 0 to 100000\n", qPrintable(args[i]));
                        return 2;
                    }
                    (args[i] == u"--tablespaces" ? opt.tablespaces : opt.partitions) = v;
                    ++i;
                } else if ((args[i] == u"--indexes" || args[i] == u"--pages") && i + 1 < args.size()) {
                    bool ok = false;
                    const int v = args[i + 1].toInt(&ok);
                    const int most = args[i] == u"--indexes" ? 15 : 100;
                    if (!ok || v < 1 || v > most) {
                        std::fprintf(stderr, "krbench gen: %s takes 1 to %d\n", qPrintable(args[i]), most);
                        return 2;
                    }
                    (args[i] == u"--indexes" ? opt.indexes : opt.pages) = v;
                    ++i;
                } else if (args[i] == u"--definitions" && i + 1 < args.size()) {
                    bool ok = false;
                    opt.definitions = args[i + 1].toInt(&ok);
                    if (!ok || opt.definitions < 0 || opt.definitions > 100000) {
                        std::fprintf(stderr, "krbench gen: --definitions takes 0 to 100000\n");
                        return 2;
                    }
                    ++i;
                } else if (args[i] == u"--vary" && i + 1 < args.size()) {
                    bool ok = false;
                    opt.vary = args[i + 1].toInt(&ok);
                    if (!ok || opt.vary < 0 || opt.vary > 100000) {
                        std::fprintf(stderr, "krbench gen: --vary takes 0 to 100000\n");
                        return 2;
                    }
                    ++i;
                } else if (args[i] == u"--long-texts") {
                    opt.longTexts = true;
                } else if (args[i] == u"--date-defaults") {
                    opt.dateDefaults = true;
                } else if (args[i] == u"--wide" && i + 1 < args.size()) {
                    const QStringList ac = args[i + 1].split(u':');
                    bool okA = false, okC = false;
                    opt.wideAttrs = ac.value(0).toInt(&okA);
                    opt.wideChildren = ac.value(1).toInt(&okC);
                    if (ac.size() != 2 || !okA || !okC || opt.wideAttrs < 0 || opt.wideChildren < 0) {
                        std::fprintf(stderr, "krbench gen: --wide takes A:C\n");
                        return 2;
                    }
                    ++i;
                } else
                    plain << args[i];
            }
            if (plain.size() == 2 || plain.size() == 3) {
                if (plain.size() == 3 && !TypeFromName(plain[2], opt.type)) {
                    std::fprintf(stderr, "krbench gen: unknown target type '%s'\n", qPrintable(plain[2]));
                    return 2;
                }
                bool ok = false;
                const int n = plain[0].toInt(&ok);
                if (!ok || n < 1) {
                    std::fprintf(stderr, "krbench gen: N must be a positive number\n");
                    return 2;
                }
                return Generate(n, plain[1], opt);
            }
        }
        if (job == u"submodel" && args.size() == 2)
            return RunSubModelJob(args[1]);
        if (job == u"properties" && args.size() == 3)
            return RunPropertiesJob(args[1], args[2]);
        if (job == u"convert" && (args.size() == 3 || args.size() == 4))
            return RunConvertJob(args[1], args[2], args.value(3));
        if (job == u"defs" && args.size() == 2)
            return RunDefsJob(args[1]);
        if (job == u"reportsetup" && args.size() == 1)
            return RunReportSetupJob();
        if (job == u"dbcomp")
            return RunDbCompJob(args.mid(1));
        if (job == u"zevcomp")
            return RunZevCompJob(args.mid(1));
        if (job == u"zevmerge")
            return RunZevMergeJob(args.mid(1));
        if (job == u"dictfiles" && args.size() == 3)
            return RunDictFilesJob(args[1], args[2]);
        if (job == u"domains" && args.size() == 2)
            return RunDomainJob(args[1]);
        if (job == u"tree" && (args.size() == 2 || args.size() == 3))
            return RunTreeJob(args[1], args.size() == 3 ? args[2] : QString());
        if (job == u"load" && args.size() == 2)
            return Load(args[1]);
        if (job == u"save" && args.size() == 3)
            return Save(args[1], args[2]);
        if (job == u"route" && args.size() == 2)
            return RunRouteJob(args[1]);
        if (job == u"ddl" && args.size() == 4)
            return RunDDLJob(args[1], args[2], args[3]);
        if (job == u"paint" && args.size() == 2)
            return RunPaintJob(args[1]);
        if (job == u"reverse")
            return RunReverseJob(args.mid(1));
        if (job == u"reverse-run")
            return RunReverseRunJob(args.mid(1));
        if (job == u"datagen")
            return RunDataGenJob(args.mid(1));
        if (job == u"insert-export")
            return RunInsertExportJob(args.mid(1));
        if (job == u"migrate")
            return RunMigrateJob(args.mid(1));
        if (job == u"dbsize")
            return RunDBSizeJob(args.mid(1));
        if (job == u"report")
            return RunReportOutputJob(args);
        if (job == u"xlsx-write" && args.size() == 4)
            return RunXlsxWriteJob(args[1], args[2], args[3]);
        if (job == u"xlsx-read" && args.size() == 2)
            return RunXlsxReadJob(args[1]);
        if (job == u"import")
            return RunImportJob(args.mid(1));
        if (job == u"excel-import")
            return RunExcelImportJob(args.mid(1));
        if (job == u"arrange" && (args.size() == 2 || args.size() == 3))
            return RunArrangeJob(args[1], args.value(2));
        if (job == u"links" && args.size() == 2)
            return RunLinksJob(args[1]);
        if (job == u"showtype" && args.size() == 2)
            return RunShowTypeJob(args[1]);
        if (job == u"print" && args.size() >= 2 && args.size() <= 4) {
            const int zoom = args.size() >= 3 ? args[2].toInt() : 0;
            if (args.size() >= 3 && (zoom < 1 || zoom > 400)) {
                std::fprintf(stderr, "krbench print: ZOOM takes 1 to 400\n");
                return 2;
            }
            return RunPrintJob(args[1], zoom, args.size() == 4 ? args[3] : QString());
        }
        if (job == u"entity" && args.size() == 3)
            return RunEntityJob(args[1], args[2]);
        if (job == u"storage" && args.size() == 2)
            return RunStorageJob(args[1]);
        if (job == u"lists" && args.size() == 2)
            return RunListsJob(args[1]);
        if (job == u"run")
            return RunScriptJob(args.mid(1));
        if (job == u"validate" && args.size() == 2)
            return RunValidateJob(args[1]);
        if (job == u"rename" && args.size() == 2)
            return RunRenameJob(args[1]);
        if (job == u"preview" && args.size() == 3)
            return RunPreviewJob(args[1], args[2]);
        if (job == u"startup" && args.size() == 2)
            return RunStartupJob(args[1], started);
        if (job == u"close" && args.size() == 2)
            return RunCloseJob(args[1], started);
        if (job == u"open" || job == u"place" || job == u"move" || job == u"paste") {
            const int rc = RunDocJob(job, args.mid(1));
            if (rc >= 0)
                return rc;
        }
    } catch (const EkrError &e) {
        std::fprintf(stderr, "krbench %s: %s\n", qPrintable(job), e.what());
        return 1;
    }
    std::fprintf(stderr, "krbench: unknown job or wrong arguments '%s'\n", qPrintable(args.join(u' ')));
    return 2;
}
