// PDF output of a recorded report (`SAVEASPDF`): every page of the device
// becomes one PDF page of the same paper size and orientation, drawn from
// the same display list the preview shows, with vector text in embedded
// fonts (so the text can be searched and copied).
//
// The file is written to a temporary file in the PDF folder and renamed over
// the target only when complete: a failure leaves any earlier file of that
// name as it was, and success means the new file is in place — never merely
// that a file of that name exists.
#pragma once

#include <QString>
#include <functional>

namespace kit {
class TPrinter;
}

namespace reports {

// How a long write goes: `progress` is told the pages written and the
// pages in all (0 while the report is still being laid out) and gives false
// to stop the write; `more` lays out more of a report still being laid out
// and gives false once it is complete. Both may be left empty.
struct PdfFeed {
    std::function<bool(int written, int total)> progress;
    std::function<bool()> more;
};

// Writes all recorded pages of `device` to `path`, page by page as they are
// read back from the device (or laid out, through `feed.more`), so a report
// of any length takes little memory. Returns true when the complete file is
// in place; false (with the reason in `error`, when given) when there are no
// pages, the file could not be written, or the progress stopped it (then
// `error` is "cancelled" and any earlier file of that name is untouched).
bool writePdf(const kit::TPrinter& device, const QString& path, QString* error = nullptr, const PdfFeed& feed = {});

// The full path of a PDF file name in `folder`: trailing blanks of the name
// are ignored, and folder and name are joined with exactly one separator
// ('\' and '/' both count as separators in the folder). Empty when the name
// is refused: empty, "." or "..", or holding a folder part.
QString pdfTarget(const QString& folder, const QString& name);

// The preview's "Generar PDF": writes the pages into the PDF folder under
// `fileName`, then asks whether to open the file. A long write shows its
// progress with "Cancelar"; cancelling leaves any earlier file of that name
// as it was, and says nothing more. A refused name and a failed write are
// reported in a box. Returns true when the file was written. The preview
// stays open whatever the outcome. `more` lays out more of a report still
// being laid out (see PdfFeed).
bool SAVEASPDF(const QString& fileName, const kit::TPrinter& device, const std::function<bool()>& more = {});

} // namespace reports
