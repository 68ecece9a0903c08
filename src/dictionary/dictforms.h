#pragma once
// What the conversion-table editors share: the file filters, the export
// command's flow and how a file operation tells its outcome.

#include <QString>

#include <functional>

class QWidget;

namespace dictforms {

// The import dialog's filters; the export dialog's lack the model file.
QString ImportFilters();
QString ExportFilters();

// 書出: with pending edits asks first (OK registers them through store,
// Cancel ends), then the save dialog, then write with the path.
void ExportCommand(bool changed, const std::function<void()> &store, const std::function<QString()> &dialog,
                   const std::function<void(const QString &)> &write);

// Runs a file operation: a failure is shown with its text and ends in the
// silent abort; success shows done followed by what step answers, if anything.
void RunFileStep(const std::function<QString()> &step, const QString &done);

} // namespace dictforms
