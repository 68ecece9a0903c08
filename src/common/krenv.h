#pragma once
// Process-wide objects and folders of the program, and the recent-file list.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "common/krmacro.h"

// Full paths of recently used model files, newest first.
extern QStringList gRecentFiles;
// The keyboard-macro list every SQL memo is given.
extern TkrMacroList gMacroList;
// Folder of the running program, ending with "/".
extern QString gProgramFolder;
// The machine's application-data folder + "KRER20/", ending with "/"; the
// program folder when the system names none.
extern QString gDataFolder;
// The document version in force; set and read by the model document.
extern double gDocVersion;
// Extension (".xlsx" or ".xls") and file-dialog filter of Excel files; set by the main window.
extern QString gExcelExt;
extern QString gExcelFilter;
// The save and open dialogs' filter of workbooks: gExcelFilter, then all files.
QString ExcelFileFilter();
// Settles both: workbooks are written as .xlsx only, whatever the option
// ExcelExt names.
void SettleExcelExtension();

constexpr int kMaxRecentFiles = 10;

// Gives the heap its reserve at once, in large pages, with buffers up to
// 32 MB taken from it: a model of thousands of tables is tens of thousands
// of small objects, and each first touch of a small page costs microseconds
// on a virtual machine. Call first thing in main().
void krTuneAllocator();
// Gives what the heap holds free back to the system and takes a fresh,
// untouched reserve: called when a model window closes.
void krTrimHeap();

// Creates gRegistry, clears the lists and settles the folders. Once, before any window.
void InitCommonServices();
// Frees gRegistry and clears the globals. Once, after the last window.
void DoneCommonServices();

// Replaces gRecentFiles by the stored list (ordered by value name).
void LoadRecentFiles();
// Replaces the stored list by gRecentFiles (values "0" .. n-1, nothing else);
// false when the settings store could not be written.
bool SaveRecentFiles();

// Puts fileName (trimmed) at the top of list: an entry equal to it ignoring
// letter case is removed first, otherwise the list is cut to make room, so at
// most kMaxRecentFiles entries remain. An empty name changes nothing.
void AddRecentFile(QStringList &list, const QString &fileName);
