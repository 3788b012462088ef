#pragma once

#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPrinter;
class ReportPages;

// Paints built pages onto paper: a printer or a PDF file. The pages keep the layout they were built
// with, whatever the device: each is scaled from the report's units to the device's resolution.
namespace ReportOutput {
// Pages from..to (1-based, inclusive; 0 and 0 for all). Throws DatabaseError when the device fails.
void paint(ReportPages& pages, QPagedPaintDevice& device, int from = 0, int to = 0);
// Prepares the printer for the pages' paper and the job's name, then prints its page range.
void print(ReportPages& pages, QPrinter& printer, const QString& jobName);
// Writes a PDF file (title in its properties). Throws DatabaseError. The file is opened once every page
// is laid out; check, when given, is called then and may throw to refuse: the file is left as it was.
using Check = std::function<void(const ReportPages&)>;
void exportPdf(ReportPages& pages, const QString& fileName, const QString& title, const Check& check = {});
// The paper of the pages with no printer margins: the pages draw their own margins.
void preparePrinter(ReportPages& pages, QPrinter& printer, const QString& jobName);
} // namespace ReportOutput
