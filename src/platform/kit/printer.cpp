// The printer device: geometry from Qt's page layouts, pages kept as display
// lists, replay onto any painter, printing on the system's printer (a CUPS
// queue, followed until the job's outcome is known) and the character-cell
// text file.
#include "platform/kit/printer.h"
#include "platform/kit/printerchoice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtMath>
#include <array>
#include <cstdlib>
#include <cstring>

#include <cups/cups.h>

namespace kit {

namespace {

// The virtual page used when the system has no printer: A4 at a laser
// printer's resolution, with the sixth of an inch such printers cannot reach.
constexpr int kVirtualDpi = 600;
constexpr double kVirtualMarginMm = 25.4 / 6.0;

// A text file counts ten characters to the inch and six lines to the inch,
// as line printers did; a page is 66 lines (11 inches).
constexpr int kTextCpi = 10;
constexpr int kTextLpi = 6;
constexpr int kTextPageLines = 66;
constexpr int kTextPageColumns = 80;

PrinterFactory& factoryStore()
{
    static PrinterFactory factory;
    return factory;
}

// Millimetres keep the paper sizes exact (Qt rounds A4 to whole points).
QRect mmToPixels(const QRectF& mm, int dpiX, int dpiY)
{
    const int left = qRound(mm.left() * dpiX / 25.4);
    const int top = qRound(mm.top() * dpiY / 25.4);
    const int right = qRound(mm.right() * dpiX / 25.4);
    const int bottom = qRound(mm.bottom() * dpiY / 25.4);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Code page 437 from 0x80 to 0xFF: the text file's rules use its box-drawing
// characters, and its letters cover Spanish text but for a few capitals.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7,
    0x00FC,
    0x00E9,
    0x00E2,
    0x00E4,
    0x00E0,
    0x00E5,
    0x00E7,
    0x00EA,
    0x00EB,
    0x00E8,
    0x00EF,
    0x00EE,
    0x00EC,
    0x00C4,
    0x00C5,
    0x00C9,
    0x00E6,
    0x00C6,
    0x00F4,
    0x00F6,
    0x00F2,
    0x00FB,
    0x00F9,
    0x00FF,
    0x00D6,
    0x00DC,
    0x00A2,
    0x00A3,
    0x00A5,
    0x20A7,
    0x0192,
    0x00E1,
    0x00ED,
    0x00F3,
    0x00FA,
    0x00F1,
    0x00D1,
    0x00AA,
    0x00BA,
    0x00BF,
    0x2310,
    0x00AC,
    0x00BD,
    0x00BC,
    0x00A1,
    0x00AB,
    0x00BB,
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    0x03B1,
    0x00DF,
    0x0393,
    0x03C0,
    0x03A3,
    0x03C3,
    0x00B5,
    0x03C4,
    0x03A6,
    0x0398,
    0x03A9,
    0x03B4,
    0x221E,
    0x03C6,
    0x03B5,
    0x2229,
    0x2261,
    0x00B1,
    0x2265,
    0x2264,
    0x2320,
    0x2321,
    0x00F7,
    0x2248,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x207F,
    0x00B2,
    0x25A0,
    0x00A0,
};

char toCp437(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return static_cast<char>(u);
    for (int i = 0; i < 128; ++i)
        if (kCp437High[i] == u)
            return static_cast<char>(0x80 + i);
    // Capitals the code page lacks (Á, Í, Ó, Ú...) keep their base letter.
    const QString base = c.decomposition();
    if (!base.isEmpty() && base.at(0).unicode() < 0x80)
        return static_cast<char>(base.at(0).unicode());
    return '?';
}

// ---------------------------------------------------------------- CUPS

// A CUPS destination as Qt names it: the queue, or "queue/instance".
struct CupsQueue {
    QByteArray name;
    QByteArray instance;

    explicit CupsQueue(const QString& id)
        : name(id.section(QLatin1Char('/'), 0, 0).toLocal8Bit())
        , instance(id.section(QLatin1Char('/'), 1).toLocal8Bit())
    {
    }
};

QString cupsError() { return QString::fromLocal8Bit(cupsLastErrorString()); }

// Whether the queue can take a job now, straight from the spooler (not from
// a cached list), with why not in words.
struct QueueCheck {
    enum State { Ready, Unknown, Stopped, Rejecting } state = Ready;
    QString why;
};

QueueCheck checkQueue(const CupsQueue& q)
{
    const QString name = QString::fromLocal8Bit(q.name);
    cups_dest_t* dest = cupsGetNamedDest(
        CUPS_HTTP_DEFAULT, q.name.constData(), q.instance.isEmpty() ? nullptr : q.instance.constData());
    if (!dest)
        return { QueueCheck::Unknown,
            QStringLiteral("the spooler does not know the queue %1: %2").arg(name, cupsError()) };
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    QueueCheck check;
    if (state && std::atoi(state) == IPP_PSTATE_STOPPED)
        check = { QueueCheck::Stopped, QStringLiteral("the queue %1 is stopped").arg(name) };
    else if (accepting && std::strcmp(accepting, "true") != 0)
        check = { QueueCheck::Rejecting, QStringLiteral("the queue %1 is not accepting jobs").arg(name) };
    cupsFreeDests(1, dest);
    return check;
}

// The state of a job (IPP_JSTATE_...), asked of the spooler for that job
// alone; 0 when the spooler no longer knows it (its history is not kept),
// -1 when it did not answer.
int jobState(int job)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", job);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"); // frees the request
    if (!response)
        return -1;
    int state = -1;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        state = ippGetInteger(a, 0);
    else if (ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND)
        state = 0;
    ippDelete(response);
    return state;
}

// Time between two looks at a job being followed.
constexpr int kJobPollMs = 100;

} // namespace

// ---------------------------------------------------------------- PageRecord

std::vector<PageRecord::Text> PageRecord::texts() const
{
    std::vector<Text> out;
    for (const Op& op : ops_)
        if (const auto* t = std::get_if<Text>(&op))
            out.push_back(*t);
    return out;
}

void PageRecord::replay(QPainter& painter, const std::vector<QFont>& fonts, const TextWriter& writer) const
{
    const auto settle = [&] {
        if (writer.settle)
            writer.settle(painter);
    };
    // Fonts and pens change rarely along a page; setting them only on a
    // change keeps a long list cheap to draw.
    int lastFont = -1;
    QColor lastColour;
    bool textPen = false;
    for (const Op& op : ops_) {
        if (const auto* t = std::get_if<Text>(&op)) {
            const bool fontChange = t->font != lastFont && t->font >= 0 && size_t(t->font) < fonts.size();
            const bool penChange = !textPen || lastColour != t->colour;
            if (fontChange || penChange)
                settle();
            if (fontChange) {
                painter.setFont(fonts[size_t(t->font)]);
                lastFont = t->font;
            }
            if (penChange) {
                painter.setPen(t->colour);
                lastColour = t->colour;
                textPen = true;
            }
            const QPointF at(t->pos.x(), t->pos.y() + t->ascent);
            if (!writer.draw || !writer.draw(painter, at, *t)) {
                settle();
                painter.drawText(at, t->text);
            }
            continue;
        }
        settle();
        if (const auto* l = std::get_if<Line>(&op)) {
            painter.setPen(l->pen);
            textPen = false;
            painter.drawLine(l->line);
        } else if (const auto* b = std::get_if<Box>(&op)) {
            textPen = false;
            if (b->fill.isValid() && b->pen.style() == Qt::NoPen) {
                painter.fillRect(b->rect, b->fill);
            } else {
                painter.setPen(b->pen);
                painter.setBrush(b->fill.isValid() ? QBrush(b->fill) : QBrush());
                painter.drawRect(b->rect);
                painter.setBrush(Qt::NoBrush);
            }
        } else if (const auto* p = std::get_if<Picture>(&op)) {
            painter.drawImage(p->target, p->image);
        } else if (const auto* c = std::get_if<Clip>(&op)) {
            if (c->rect.isEmpty())
                painter.setClipping(false);
            else
                painter.setClipRect(c->rect);
        }
    }
    settle();
}

// ----------------------------------------------------------- printer choice

PrinterFactory setPrinterFactory(PrinterFactory factory)
{
    PrinterFactory previous = std::move(factoryStore());
    factoryStore() = std::move(factory);
    return previous;
}

std::unique_ptr<QPrinter> openDefaultPrinter()
{
    if (const PrinterFactory& f = factoryStore())
        return f();
    // Without a system default, the printer the user picked.
    const QPrinterInfo info = chosenPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// ------------------------------------------------------------------ TPrinter

TPrinter::TPrinter(Output output, const QString& document)
    : output_(output)
    , document_(document)
{
}

TPrinter::~TPrinter() = default;

std::shared_ptr<TPrinter> TPrinter::open(Output output, const QString& document)
{
    if (output == Output::TextFile)
        output = Output::Printer;
    std::unique_ptr<QPrinter> printer = openDefaultPrinter();
    if (!printer) {
        if (output == Output::Preview)
            return virtualA4(output, document);
        // Nothing to print on: keep a geometry so nothing divides by zero,
        // but no device context.
        auto dev = virtualA4(output, document);
        dev->dc_ = false;
        return dev;
    }
    std::shared_ptr<TPrinter> dev(new TPrinter(output, document));
    const int dpi = printer->resolution();
    dev->adoptLayout(printer->pageLayout(), dpi, dpi);
    dev->printer_ = std::move(printer);
    dev->dc_ = dpi > 0 && dev->printable_.width() > 0 && dev->printable_.height() > 0;
    return dev;
}

std::shared_ptr<TPrinter> TPrinter::virtualA4(Output output, const QString& document)
{
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(kVirtualMarginMm, kVirtualMarginMm, kVirtualMarginMm, kVirtualMarginMm), QPageLayout::Millimeter);
    return withLayout(output, layout, kVirtualDpi, kVirtualDpi, document);
}

std::shared_ptr<TPrinter> TPrinter::withLayout(
    Output output, const QPageLayout& layout, int dpiX, int dpiY, const QString& document)
{
    std::shared_ptr<TPrinter> dev(new TPrinter(output, document));
    dev->adoptLayout(layout, dpiX, dpiY);
    dev->dc_ = dpiX > 0 && dpiY > 0 && dev->printable_.width() > 0 && dev->printable_.height() > 0;
    return dev;
}

std::shared_ptr<TPrinter> TPrinter::textFile(const QString& path, const QString& document)
{
    std::shared_ptr<TPrinter> dev(new TPrinter(Output::TextFile, document));
    dev->textPath_ = path;
    dev->dpiX_ = kTextCpi;
    dev->dpiY_ = kTextLpi;
    dev->paper_ = QSize(kTextPageColumns, kTextPageLines);
    dev->printable_ = QRect(QPoint(0, 0), dev->paper_);
    dev->dc_ = !path.isEmpty();
    return dev;
}

void TPrinter::adoptLayout(const QPageLayout& layout, int dpiX, int dpiY)
{
    layout_ = layout;
    dpiX_ = dpiX;
    dpiY_ = dpiY;
    landscape_ = layout.orientation() == QPageLayout::Landscape;
    if (dpiX <= 0 || dpiY <= 0) {
        paper_ = {};
        printable_ = {};
        return;
    }
    paper_ = mmToPixels(layout.fullRect(QPageLayout::Millimeter), dpiX, dpiY).size();
    printable_ = mmToPixels(layout.paintRect(QPageLayout::Millimeter), dpiX, dpiY);
}

void TPrinter::setOrientation(bool landscape)
{
    if (output_ == Output::TextFile || landscape == landscape_)
        return;
    const auto o = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (printer_) {
        printer_->setPageOrientation(o);
        adoptLayout(printer_->pageLayout(), dpiX_, dpiY_);
    } else {
        QPageLayout l = layout_;
        l.setOrientation(o);
        adoptLayout(l, dpiX_, dpiY_);
    }
}

int TPrinter::nHorzSize() const { return dpiX_ > 0 ? qRound(printable_.width() * 25.4 / dpiX_) : 0; }

int TPrinter::nVertSize() const { return dpiY_ > 0 ? qRound(printable_.height() * 25.4 / dpiY_) : 0; }

void TPrinter::setTextPageWidth(int characters)
{
    if (output_ != Output::TextFile || characters <= 0)
        return;
    paper_.setWidth(characters);
    printable_.setWidth(characters);
}

QFont TPrinter::deviceFont(const QFont& pointFont) const
{
    QFont f(pointFont);
    double points = pointFont.pointSizeF();
    if (points <= 0)
        points = pointFont.pixelSize();
    const int px = std::max(1, static_cast<int>(points * dpiY_ / 72.0));
    f.setPixelSize(px);
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: a printer's filters may turn a ligature glyph into a
    // drawing with no letters behind it, and a job printed to a PDF queue
    // would read "Justicante" for "Justificante" when searched or copied.
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
    return f;
}

int TPrinter::fontIndex(const QFont& font) const
{
    if (lastFont_ >= 0 && fonts_[size_t(lastFont_)].font == font)
        return lastFont_;
    for (size_t i = 0; i < fonts_.size(); ++i) {
        if (fonts_[i].font == font) {
            lastFont_ = static_cast<int>(i);
            return lastFont_;
        }
    }
    QFontMetricsF fm(font);
    fonts_.push_back({ font, fm, qCeil(fm.height()), qCeil(fm.ascent()), fm.maxWidth() });
    lastFont_ = static_cast<int>(fonts_.size()) - 1;
    return lastFont_;
}

std::vector<QFont> TPrinter::fontTable() const
{
    std::vector<QFont> out;
    out.reserve(fonts_.size());
    for (const FontEntry& e : fonts_)
        out.push_back(e.font);
    return out;
}

int TPrinter::textWidth(const QString& text, const QFont& font) const
{
    if (output_ == Output::TextFile)
        return static_cast<int>(text.size());
    return qCeil(fonts_[size_t(fontIndex(font))].metrics.horizontalAdvance(text));
}

bool TPrinter::surelyFits(const QString& text, const QFont& font, int width) const
{
    if (output_ == Output::TextFile)
        return text.size() <= width;
    return text.size() * fonts_[size_t(fontIndex(font))].maxWidth <= width;
}

int TPrinter::textHeight(const QFont& font) const
{
    if (output_ == Output::TextFile)
        return 1;
    return fonts_[size_t(fontIndex(font))].height;
}

int TPrinter::textAscent(const QFont& font) const
{
    if (output_ == Output::TextFile)
        return 0;
    return fonts_[size_t(fontIndex(font))].ascent;
}

QString TPrinter::fitText(const QString& text, const QFont& font, int width) const
{
    if (width <= 0)
        return {};
    if (output_ == Output::TextFile)
        return text.left(width);
    const QFontMetricsF& fm = fonts_[size_t(fontIndex(font))].metrics;
    if (fm.horizontalAdvance(text) <= width)
        return text;
    // The longest prefix that fits, by halving.
    qsizetype lo = 0;
    qsizetype hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid)) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.left(lo);
}

void TPrinter::startPage()
{
    if (ended_)
        return;
    if (pageOpen_)
        endPage();
    pages_.emplace_back();
    pageOpen_ = true;
}

void TPrinter::endPage() { pageOpen_ = false; }

void TPrinter::say(
    int row, int col, const QString& text, const QFont& font, const QColor& colour, int width, Align align)
{
    if (!pageOpen_ || text.isEmpty())
        return;
    int x = col;
    if (align != Left && width > 0) {
        const int w = textWidth(text, font);
        x = align == Right ? col + width - w : col + (width - w) / 2;
    }
    const int index = fontIndex(font);
    pages_.back().add(PageRecord::Text { QPointF(x, row), qreal(textAscent(font)), text, index, colour });
}

void TPrinter::line(int top, int left, int bottom, int right, const QPen& pen)
{
    if (pageOpen_)
        pages_.back().add(PageRecord::Line { QLineF(left, top, right, bottom), pen });
}

void TPrinter::box(int top, int left, int bottom, int right, const QPen& pen)
{
    if (pageOpen_)
        pages_.back().add(PageRecord::Box { QRectF(QPointF(left, top), QPointF(right, bottom)), pen, QColor() });
}

void TPrinter::fillRect(const QRect& rect, const QColor& colour)
{
    if (pageOpen_)
        pages_.back().add(PageRecord::Box { QRectF(rect), QPen(Qt::NoPen), colour });
}

void TPrinter::image(const QRect& target, const QImage& img)
{
    if (pageOpen_ && !img.isNull())
        pages_.back().add(PageRecord::Picture { QRectF(target), img });
}

void TPrinter::setClip(const QRect& rect)
{
    if (pageOpen_)
        pages_.back().add(PageRecord::Clip { QRectF(rect) });
}

void TPrinter::clearClip()
{
    if (pageOpen_)
        pages_.back().add(PageRecord::Clip { QRectF() });
}

bool TPrinter::End()
{
    if (ended_)
        return true;
    ended_ = true;
    pageOpen_ = false;
    bool ok = true;
    if (!pages_.empty()) {
        if (output_ == Output::Printer) {
            std::vector<int> all;
            for (int i = 1; i <= pageCount(); ++i)
                all.push_back(i);
            ok = printPages(all);
        } else if (output_ == Output::TextFile) {
            ok = writeTextFile();
        }
    }
    pages_.clear();
    return ok;
}

bool TPrinter::printPages(const std::vector<int>& pages) const
{
    printError_.clear();
    if (!printer_ || !dc_) {
        printError_ = QStringLiteral("there is no printer");
        return false;
    }
    std::vector<int> valid;
    for (int n : pages)
        if (n >= 1 && n <= pageCount())
            valid.push_back(n);
    if (valid.empty()) {
        printError_ = QStringLiteral("there are no pages to print");
        return false;
    }
    if (printer_->outputFormat() == QPrinter::NativeFormat && !printer_->printerName().isEmpty())
        return printThroughCups(valid);

    // A printer that writes a file (PDF) is painted on directly.
    printer_->setDocName(document_);
    QPainter painter;
    if (!painter.begin(printer_.get())) {
        printError_ = QStringLiteral("the printer could not start the document");
        return false;
    }
    const bool ok = paintPages(painter, *printer_, valid);
    if (!painter.end() || !ok) {
        printError_ = QStringLiteral("the printer could not finish the document");
        return false;
    }
    return true;
}

bool TPrinter::paintPages(QPainter& painter, QPagedPaintDevice& device, const std::vector<int>& pages) const
{
    // The painter's origin on a printer is the top left of its printable
    // area, which is where the pages were laid out.
    const QRectF target(0, 0, device.width(), device.height());
    bool first = true;
    for (int n : pages) {
        if (!first && !device.newPage())
            return false;
        first = false;
        replay(n - 1, painter, target);
    }
    return true;
}

bool TPrinter::printThroughCups(const std::vector<int>& pages) const
{
    // Qt's own CUPS engine hands the job over without telling whether the
    // spooler took it, so the pages are written as a PDF file of the
    // printer's page layout and resolution and handed over here.
    const CupsQueue queue(printer_->printerName());
    if (const QueueCheck check = checkQueue(queue); check.state != QueueCheck::Ready) {
        printError_ = check.why;
        return false;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        printError_ = QStringLiteral("no temporary folder for the job: %1").arg(dir.errorString());
        return false;
    }
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    {
        QPdfWriter writer(path);
        writer.setPageLayout(printer_->pageLayout());
        writer.setResolution(printer_->resolution());
        writer.setTitle(document_);
        writer.setCreator(QCoreApplication::applicationName());
        QPainter painter;
        if (!painter.begin(&writer)) {
            printError_ = QStringLiteral("the job's file could not be written");
            return false;
        }
        const bool ok = paintPages(painter, writer, pages);
        if (!painter.end() || !ok) {
            printError_ = QStringLiteral("the job's file could not be written");
            return false;
        }
    }

    const QByteArray file = QFile::encodeName(path);
    const int job = cupsPrintFile2(
        CUPS_HTTP_DEFAULT, queue.name.constData(), file.constData(), document_.toUtf8().constData(), 0, nullptr);
    if (job <= 0) {
        printError_ = QStringLiteral("the spooler refused the job: %1").arg(cupsError());
        return false;
    }

    // Follow the job until it is done, fails, or the time is up.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int state = jobState(job);
        if (state == IPP_JSTATE_COMPLETED || state == 0)
            return true;
        if (state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
            printError_ = QStringLiteral("job %1 was %2 by the spooler")
                              .arg(job)
                              .arg(state == IPP_JSTATE_STOPPED       ? QStringLiteral("stopped")
                                      : state == IPP_JSTATE_CANCELED ? QStringLiteral("cancelled")
                                                                     : QStringLiteral("aborted"));
            return false;
        }
        if (const QueueCheck check = checkQueue(queue); check.state == QueueCheck::Stopped) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.name.constData(), job, 0);
            printError_ = QStringLiteral("%1 before job %2 was printed; the job was cancelled").arg(check.why).arg(job);
            return false;
        }
        // Still pending or printing on a running queue (or the spooler is
        // slow to answer): it is in the spooler's hands.
        if (clock.elapsed() >= kJobFollowMs)
            return true;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(kJobPollMs);
    }
}

void TPrinter::replay(int index, QPainter& painter, const QRectF& target) const
{
    if (index < 0 || index >= pageCount() || printable_.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / printable_.width(), target.height() / printable_.height());
    pages_[static_cast<size_t>(index)].replay(painter, fontTable());
    painter.restore();
}

bool TPrinter::writeTextFile() const
{
    QByteArray out;
    for (size_t p = 0; p < pages_.size(); ++p) {
        std::vector<QString> lines(static_cast<size_t>(std::max(0, printable_.height())));
        for (const PageRecord::Text& t : pages_[p].texts()) {
            const int y = static_cast<int>(t.pos.y());
            const int x = static_cast<int>(t.pos.x());
            if (y < 0 || x < 0)
                continue;
            if (static_cast<size_t>(y) >= lines.size())
                lines.resize(static_cast<size_t>(y) + 1);
            QString& line = lines[static_cast<size_t>(y)];
            if (line.size() < x + t.text.size())
                line = line.leftJustified(x + t.text.size(), u' ');
            line.replace(x, t.text.size(), t.text);
        }
        while (!lines.empty() && lines.back().trimmed().isEmpty())
            lines.pop_back();
        if (p > 0)
            out += '\f';
        for (QString& line : lines) {
            while (!line.isEmpty() && line.back() == u' ')
                line.chop(1);
            for (QChar c : line)
                out += toCp437(c);
            out += "\r\n";
        }
    }
    QSaveFile file(textPath_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(out) != out.size())
        return false;
    return file.commit();
}

} // namespace kit
