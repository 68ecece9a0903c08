#pragma once
// The import of definition workbooks without its window: the cell templates,
// the readers of entity definition, index list and view definition sheets,
// the run over the three lists of workbooks and the completion steps. The
// window fills the options and shows the log, the progress and the messages.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "model/modelinstance.h"

class TkrEntityInstance;
class TkrViewInstance;
class TkrNameTable;
class TkrWorksheet;
// The report items (report/repdata.h), named here without their values.
enum TkrRepData : quint8;

// One cell of a template: the item it holds and where.
struct TkrExcelCell
{
    TkrRepData Item;
    int Row = 0;
    int Col = 0;
};

// Where the cells of one kind of sheet stand, from its template (".epd").
struct TkrExcelLayout
{
    int BodyTop = 1;    // sheet row of the first record
    int BodyHeight = 1; // rows of one record: the largest body row, at least 1
    QList<TkrExcelCell> Header; // absolute cells, read once per sheet
    QList<TkrExcelCell> Body;   // rows within a record
    // An entity sheet's index block: one row each under a heading row, one
    // empty row below the records.
    QList<TkrExcelCell> Body2;
};

// Reads a template; false with the message for the user in *error. The last
// "REPORT" of the file counts; a file without one gives an empty layout.
bool LoadExcelLayout(const QString &path, TkrExcelLayout &layout, QString *error);

enum class TkrExcelKind { Entity, Index, View };

struct TkrExcelImportOptions
{
    QStringList EntityFiles;
    QStringList IndexFiles;
    QStringList ViewFiles;
    // The folder of the templates; empty: the option ReportFolder.
    QString ReportFolder;
    QString EntityTemplate = QStringLiteral("エンティティ定義書.epd");
    QString IndexTemplate = QStringLiteral("インデックス一覧.epd");
    QString ViewTemplate = QStringLiteral("ビュー定義書.epd");
    bool ErrStop = false; // stop at the first error
    // The option frame's choices (names, definitions, inference, add and
    // replace): start from the target model's options and let the frame's
    // SetValues write into them. The run copies those fields into the model's
    // options; its type and other settings stay.
    TkrDBOption Choices;
    // The window's name table: a model being added to keeps its own rows and
    // takes the ones it lacks; a new model takes it whole. None: untouched.
    const TkrNameTable *NameTable = nullptr;
};

struct TkrExcelImportResult
{
    QStringList Log;
    QList<int> ErrorRows; // rows of Log that mark an error ("《エラー》")
    // Per workbook reached, in list order: opened and read to its end
    // without an error. A stop leaves the workbook being read out.
    QList<bool> EntityFilesCompleted;
    QList<bool> IndexFilesCompleted;
    QList<bool> ViewFilesCompleted;
    int ErrorCount = 0;
    int PassedOver = 0; // sheets, rows and values read but not applied (named in Log)
    bool OpenFailed = false;
    QString FailedFile;    // the workbook that could not be opened
    QString OpenError;     // and why
    QString TemplateError; // a template that could not be read ended the run
    bool Stopped = false;  // the stop request or the stop-on-error option ended it
    qint64 CellReads = 0;  // cells asked of the sheets
    QList<TkrEntityInstance *> NewEntities;
    QList<TkrViewInstance *> NewViews;
    // Workbooks of the entity list that are no entity definition document
    // (named in the log): nothing of them was taken.
    QStringList NotDocuments;
    // The message the window shows at the end; the plain end message only
    // for a run that read everything and applied all of it.
    QString EndMessage() const;
    // Whether the run read everything and applied all of it.
    bool Plain() const
    {
        return ErrorCount == 0 && PassedOver == 0 && !OpenFailed && TemplateError.isEmpty() && !Stopped;
    }
};

// Reads the workbooks of the three lists into the model (entities, then
// indexes, then views) and completes it by inference unless the run ended
// early. StopRequested is asked after every sheet; FileStarted(kind, index,
// count) is told before each workbook (index from 0). An entity list holding
// a file that is no workbook by its extension is refused before anything
// changes (EkrError).
TkrExcelImportResult RunExcelImport(TkrModelInstance &model, const TkrExcelImportOptions &options,
                                    const std::function<bool()> &StopRequested = {},
                                    const std::function<void(TkrExcelKind, int, int)> &FileStarted = {});

// Before a run that re-creates entities: one line per table of the model
// that an entity sheet names, with what goes with it (subtype relationships,
// indexes no sheet or list names, checks, triggers, the SQL around its DDL,
// ...). Reads the workbooks only; the model stays as it is.
QStringList ExcelRecreatePreview(TkrModelInstance &model, const TkrExcelImportOptions &options);

// "a.b" gives a and b, "s.t.c" gives t and c, a text without a dot an empty
// qualifier and the whole text.
std::pair<QString, QString> SplitColumnExpr(const QString &text);
