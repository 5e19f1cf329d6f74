// PDF output on Qt's PDF writer, written through a save file.
#include "reports/pdf.h"

#include "platform/kit/printer.h"
#include "reports/environment.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace reports {

namespace {

// Qt's PDF writer allocates and frees a large buffer for every page it
// compresses. With glibc's defaults each free hands the top of the heap back
// to the system and the next page faults it in again, which costs more than
// writing the page (half the time of a long list). Keeping some freed heap
// in hand avoids that; it is set once, for the whole program.
void keepHeapForPages()
{
#ifdef __GLIBC__
    static const bool done = [] { return mallopt(M_TOP_PAD, 64 << 20) == 1; }();
    (void)done;
#endif
}

} // namespace

bool writePdf(const kit::TPrinter& device, const QString& path, QString* error)
{
    keepHeapForPages();
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (device.pageCount() == 0)
        return fail(QStringLiteral("no pages"));
    const int dpiX = device.nLogPixX();
    const int dpiY = device.nLogPixY();
    if (dpiX <= 0 || dpiY <= 0 || device.paperSize().isEmpty())
        return fail(QStringLiteral("no page geometry"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setResolution(dpiX);
        writer.setTitle(device.cDocument());
        writer.setCreator(productTitle());
        // The sheet in points, named in portrait; the orientation turns it.
        const QSizeF sheet(device.paperSize().width() * 72.0 / dpiX, device.paperSize().height() * 72.0 / dpiY);
        const bool landscape = sheet.width() > sheet.height();
        const QSizeF portrait = landscape ? sheet.transposed() : sheet;
        const QPageLayout layout(QPageSize(portrait, QPageSize::Point),
                                 landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
        if (!writer.setPageLayout(layout))
            return fail(QStringLiteral("page layout refused"));

        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("cannot start the PDF"));
        painter.setRenderHint(QPainter::Antialiasing);
        // The writer counts in the device's horizontal pixels; the printable
        // area sits at its place on the sheet.
        const double ky = double(dpiX) / dpiY;
        const QRect area = device.printableRect();
        const QRectF target(area.x(), area.y() * ky, area.width(), area.height() * ky);
        for (int i = 0; i < device.pageCount(); ++i) {
            if (i > 0 && !writer.newPage()) {
                painter.end();
                return fail(QStringLiteral("cannot add a page"));
            }
            device.replay(i, painter, target);
        }
        if (!painter.end())
            return fail(QStringLiteral("cannot finish the PDF"));
    }
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

QString pdfTarget(const QString& folder, const QString& name)
{
    QString n = name;
    while (!n.isEmpty() && n.back().isSpace())
        n.chop(1);
    if (n.trimmed().isEmpty() || n == u"." || n == u".." || n.contains(u'/') || n.contains(u'\\'))
        return {};
    QString dir = folder;
    dir.replace(u'\\', u'/');
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    if (dir.isEmpty())
        return {};
    return dir == u"/" ? dir + n : dir + u'/' + n;
}

bool SAVEASPDF(const QString& fileName, const kit::TPrinter& device)
{
    const QString target = pdfTarget(pdfFolder(), fileName);
    if (target.isEmpty()) {
        msgStop(QStringLiteral("El nombre del fichero PDF no es válido."));
        return false;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!writePdf(device, target)) {
        msgStop(QStringLiteral("Error al crear el archivo."));
        return false;
    }
    if (msgYesNo(QStringLiteral("El fichero PDF se ha generado correctamente.\n¿ Desea visualizarlo ahora ?")))
        openDocument(target);
    return true;
}

} // namespace reports
