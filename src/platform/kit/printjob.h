// A print job on a CUPS queue, followed until its outcome is known. Qt's own
// CUPS engine hands a job over without telling whether the spooler took it,
// so the pages are written as a PDF file of the printer's page layout and
// resolution, handed to the spooler here, and the job is watched: a queue
// that is stopped or refuses jobs, a job the spooler does not take, and a
// job that is stopped, cancelled or aborted all count as not printed.
//
// Thread-safety: none; used from the GUI thread only.
#pragma once

#include <QPageLayout>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace kit {

// Draws the job's pages on a painter already begun on the device; false
// when the device refused a page.
using JobPainter = std::function<bool(QPainter& painter, QPagedPaintDevice& device)>;

// Prints on the CUPS destination `queueId` ("queue" or "queue/instance") a
// job named `document` of the pages `paint` draws, on pages of `layout` at
// `resolution` pixels per inch. True when the spooler took the job and,
// within `followMs`, finished it or still holds it pending on a running
// queue; false, with `error` saying why in English, when nothing will come
// out (a job left waiting on a queue that stopped is cancelled). While it
// follows the job it lets window messages through, but not the user's input.
bool printOnCupsQueue(const QString& queueId, const QString& document, const QPageLayout& layout, int resolution,
    const JobPainter& paint, int followMs, QString& error);

} // namespace kit
