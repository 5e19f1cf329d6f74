// PDF output on Qt's PDF writer, written through a save file.
#include "reports/pdf.h"

#include "platform/kit/printer.h"
#include "reports/environment.h"
#include "reports/pdfpages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QRawFont>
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

// Draws a recorded page into the PDF. The same display list as the preview
// and the printer draw, with one difference in how the text is handed over:
// the report's texts are short runs of plain letters in a handful of fonts,
// so their glyphs and advances are looked up once per font and letter and
// given to the writer as glyph runs, instead of laying out every text again
// (which took most of the time of a long list). A text holding a letter the
// font has no glyph of is drawn as the preview draws it, so the system's
// font fallback still applies to it.
class PageWriter {
public:
    explicit PageWriter(const kit::TPrinter& device)
        : device_(device)
        , fontTable_(device.fontTable())
    {
    }

    void replay(QPainter& painter, const kit::PageRecord& page)
    {
        kit::PageRecord::TextWriter writer;
        writer.draw = [this](QPainter& p, const QPointF& at, const kit::PageRecord::Text& t) {
            return addGlyphs(p, at, t.text, t.font);
        };
        writer.settle = [this](QPainter& p) { flush(p); };
        page.replay(painter, fontTable_, writer);
    }

private:
    struct Glyph {
        quint32 index = 0; // 0: the font has none
        qreal advance = 0;
    };
    struct FontGlyphs {
        QRawFont raw;
        QHash<char16_t, Glyph> glyphs;
    };

    FontGlyphs& glyphsOf(int font)
    {
        auto it = fonts_.find(font);
        if (it == fonts_.end()) {
            // A font that draws more than its glyphs (an underline...) is
            // left to the painter: an invalid raw font says so.
            QRawFont raw = QRawFont::fromFont(device_.font(font));
            if (!PdfPages::drawsPlainGlyphs(device_.font(font), raw))
                raw = QRawFont();
            it = fonts_.insert(font, FontGlyphs { raw, {} });
        }
        return *it;
    }

    // Adds a text's glyphs to the run being gathered: the texts that follow
    // one another on one baseline in one font and colour (the cells of a
    // report line) go to the writer as one run. False, adding nothing, when
    // the font lacks one of its letters.
    bool addGlyphs(QPainter& painter, const QPointF& at, const QString& text, int font)
    {
        FontGlyphs& f = glyphsOf(font);
        if (!f.raw.isValid())
            return false;
        if (text.isEmpty())
            return true;
        glyphs_.clear();
        for (QChar c : text) {
            if (c.isSurrogate() || c.category() == QChar::Mark_NonSpacing)
                return false;
            auto g = f.glyphs.find(c.unicode());
            if (g == f.glyphs.end()) {
                Glyph glyph;
                const QList<quint32> index = f.raw.glyphIndexesForString(QString(c));
                if (index.size() == 1 && index.front() != 0) {
                    glyph.index = index.front();
                    glyph.advance = f.raw.advancesForGlyphIndexes(index).value(0).x();
                }
                g = f.glyphs.insert(c.unicode(), glyph);
            }
            if (g->index == 0)
                return false;
            glyphs_.append(*g);
        }
        if (!indexes_.isEmpty() && (runFont_ != font || at.y() != origin_.y()))
            flush(painter);
        if (indexes_.isEmpty()) {
            origin_ = at;
            runFont_ = font;
        }
        qreal x = at.x() - origin_.x();
        for (const Glyph& g : glyphs_) {
            indexes_.append(g.index);
            positions_.append(QPointF(x, 0));
            x += g.advance;
        }
        return true;
    }

    void flush(QPainter& painter)
    {
        if (indexes_.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(glyphsOf(runFont_).raw);
        run.setGlyphIndexes(indexes_);
        run.setPositions(positions_);
        painter.drawGlyphRun(origin_, run);
        indexes_.clear();
        positions_.clear();
    }

    const kit::TPrinter& device_;
    const std::vector<QFont> fontTable_;
    QHash<int, FontGlyphs> fonts_;
    QList<Glyph> glyphs_;
    // The run being gathered: its glyphs, their places from its origin.
    QList<quint32> indexes_;
    QList<QPointF> positions_;
    QPointF origin_;
    int runFont_ = -1;
};

} // namespace

bool writePdf(const kit::TPrinter& device, const QString& path, QString* error, const PdfFeed& feed)
{
    keepHeapForPages();
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The first page, laid out when it is still missing.
    while (device.pagesDone() == 0 && feed.more && feed.more()) { }
    if (device.pagesDone() == 0)
        return fail(QStringLiteral("no pages"));
    const int dpiX = device.nLogPixX();
    const int dpiY = device.nLogPixY();
    if (dpiX <= 0 || dpiY <= 0 || device.paperSize().isEmpty())
        return fail(QStringLiteral("no page geometry"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());

    // Goes through the pages as they are read back (or laid out), giving
    // each to `write`; false when the progress stopped it.
    auto eachPage = [&device, &feed](const std::function<void(int)>& write) {
        bool complete = !feed.more;
        for (int i = 0;; ++i) {
            // Pages are written as they are laid out.
            while (!complete && i >= device.pagesDone())
                complete = !feed.more();
            if (i >= device.pagesDone())
                return true;
            if (feed.progress && !feed.progress(i, complete ? device.pagesDone() : 0))
                return false;
            write(i);
        }
    };
    auto cancelled = [&file, &fail] {
        file.cancelWriting();
        return fail(QStringLiteral("cancelled"));
    };

    if (PdfPages::canEmbed(device)) {
        bool whole = false;
        bool ok = true;
        {
            PdfPages pdf(file, device, device.cDocument(), productTitle());
            whole = eachPage([&](int i) { ok = pdf.addPage(*device.page(i)) && ok; });
            ok = whole && ok && pdf.finish();
        } // the file is no longer written to
        if (!whole)
            return cancelled();
        if (!ok)
            return fail(file.errorString());
    } else {
        // Fonts this file cannot embed are left to Qt's PDF writer.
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
        PageWriter pages(device);
        bool added = true;
        const bool whole = eachPage([&](int i) {
            if (i > 0 && !writer.newPage())
                added = false;
            painter.save();
            painter.translate(target.topLeft());
            painter.scale(target.width() / area.width(), target.height() / area.height());
            pages.replay(painter, *device.page(i));
            painter.restore();
        });
        if (!whole) {
            painter.end();
            return cancelled();
        }
        if (!added) {
            painter.end();
            return fail(QStringLiteral("cannot add a page"));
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

bool SAVEASPDF(const QString& fileName, const kit::TPrinter& device, const std::function<bool()>& more)
{
    const QString target = pdfTarget(pdfFolder(), fileName);
    if (target.isEmpty()) {
        msgStop(QStringLiteral("El nombre del fichero PDF no es válido."));
        return false;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    // A long write shows how far it has got and can be cancelled; a short
    // one never shows the box (it appears after half a second).
    QProgressDialog box(QStringLiteral("Generando el fichero PDF..."), QStringLiteral("&Cancelar"), 0, 0, mainWindow());
    box.setWindowTitle(QStringLiteral("Generar PDF"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumDuration(500);
    box.setAutoReset(false);
    box.setAutoClose(false);
    QElapsedTimer shown;
    shown.start();
    PdfFeed feed;
    feed.more = more;
    feed.progress = [&box, &shown](int written, int total) {
        // The box is refreshed a few times a second, not per page.
        if (written > 0 && shown.elapsed() < 100)
            return !box.wasCanceled();
        shown.restart();
        if (box.maximum() != total)
            box.setMaximum(total);
        box.setLabelText(total > 0
                ? QStringLiteral("Generando el fichero PDF: página %1 de %2").arg(written + 1).arg(total)
                : QStringLiteral("Generando el fichero PDF: página %1").arg(written + 1));
        box.setValue(total > 0 ? written : 0);
        QCoreApplication::processEvents();
        return !box.wasCanceled();
    };
    QString error;
    const bool written = writePdf(device, target, &error, feed);
    box.close();
    if (!written) {
        if (error != u"cancelled")
            msgStop(QStringLiteral("Error al crear el archivo."));
        return false;
    }
    if (msgYesNo(QStringLiteral("El fichero PDF se ha generado correctamente.\n¿ Desea visualizarlo ahora ?")))
        openDocument(target);
    return true;
}

} // namespace reports
