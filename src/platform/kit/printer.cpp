// The printer device: geometry from Qt's page layouts, the open page being
// recorded, replay onto any painter, and the document's end: printing (on a
// CUPS queue through printjob.h) or the character-cell text file
// (textfile.h).
#include "platform/kit/printer.h"
#include "platform/kit/printerchoice.h"
#include "platform/kit/printjob.h"
#include "platform/kit/textfile.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QtMath>

namespace kit {

namespace {

// The virtual page used when the system has no printer: A4 at a laser
// printer's resolution, with the sixth of an inch such printers cannot reach.
constexpr int kVirtualDpi = 600;
// One sixth of an inch in millimetres, about 4.233 mm; at 600 dpi that is 100 pixels on each side
// of the page.
constexpr double kVirtualMarginMm = 25.4 / 6.0;

// A text file counts ten characters to the inch and six lines to the inch,
// as line printers did; a page is 66 lines (11 inches).
constexpr int kTextCpi = 10;
constexpr int kTextLpi = 6;
constexpr int kTextPageLines = 66;
// Eighty columns at ten to the inch make an eight-inch line; setTextPageWidth can widen or narrow
// it for text files.
constexpr int kTextPageColumns = 80;

// The factory lives in a function-local static, so setPrinterFactory and openDefaultPrinter share
// one instance; until one is set it stays empty and the user's chosen printer is used.
PrinterFactory& factoryStore()
{
    static PrinterFactory factory;
    return factory;
}

// Millimetres keep the paper sizes exact (Qt rounds A4 to whole points).
QRect mmToPixels(const QRectF& mm, int dpiX, int dpiY)
{
    // Each edge is converted on its own and rounded, so adjoining rectangles meet without gaps:
    // A4's 210 mm at 600 dpi gives 4960.6, rounded to 4961.
    const int left = qRound(mm.left() * dpiX / 25.4);
    const int top = qRound(mm.top() * dpiY / 25.4);
    const int right = qRound(mm.right() * dpiX / 25.4);
    const int bottom = qRound(mm.bottom() * dpiY / 25.4);
    // QRect's corners are inclusive, so one is taken off the right and bottom; size() then equals
    // the rounded difference, e.g. 0 to 4961 is 4961 wide.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

// ----------------------------------------------------------- printer choice

PrinterFactory setPrinterFactory(PrinterFactory factory)
{
    // The old factory is handed back so a caller can put it back when done.
    PrinterFactory previous = std::move(factoryStore());
    factoryStore() = std::move(factory);
    return previous;
}

std::unique_ptr<QPrinter> openDefaultPrinter()
{
    // An installed factory takes over the whole choice; the if-initializer tests whether one is
    // set.
    if (const PrinterFactory& f = factoryStore())
        return f();
    // Without a system default, the printer the user picked.
    const QPrinterInfo info = chosenPrinter();
    if (info.isNull())
        return nullptr;
    // HighResolution makes the QPrinter report the device's own resolution, which open() uses as
    // pixels per inch.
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
    // A text file needs a path, which only textFile() takes, so a text request here prints
    // instead.
    if (output == Output::TextFile)
        output = Output::Printer;
    std::unique_ptr<QPrinter> printer = openDefaultPrinter();
    if (!printer) {
        // A preview still draws on the virtual A4 with a device context; any other output keeps
        // the geometry but clears dc_, so printPages reports that there is no printer.
        if (output == Output::Preview)
            return virtualA4(output, document);
        // Nothing to print on: keep a geometry so nothing divides by zero,
        // but no device context.
        auto dev = virtualA4(output, document);
        dev->dc_ = false;
        return dev;
    }
    std::shared_ptr<TPrinter> dev(new TPrinter(output, document));
    // QPrinter gives one resolution, used for both axes.
    const int dpi = printer->resolution();
    dev->adoptLayout(printer->pageLayout(), dpi, dpi);
    dev->printer_ = std::move(printer);
    // Drawing is allowed only with a positive resolution and a printable area that is not empty.
    dev->dc_ = dpi > 0 && dev->printable_.width() > 0 && dev->printable_.height() > 0;
    return dev;
}

// A4 portrait at 600 dpi gives paper of 4961 by 7016 pixels and a printable area starting at
// 100,100.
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

// A text page is measured in character cells: one unit is a column across and a line down, and the
// page is 80 by 66 with no margins; without a path there is no device context.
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

// The layout is kept even when the resolution is unusable, so setOrientation can still turn it;
// paper and printable area then stay empty.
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
    // Text files have no orientation, and asking for the current one changes nothing.
    if (output_ == Output::TextFile || landscape == landscape_)
        return;
    const auto o = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    // With a real printer the orientation is set on it and its layout read back, so the geometry
    // matches what the printer holds.
    if (printer_) {
        printer_->setPageOrientation(o);
        adoptLayout(printer_->pageLayout(), dpiX_, dpiY_);
    } else {
        QPageLayout l = layout_;
        l.setOrientation(o);
        adoptLayout(l, dpiX_, dpiY_);
    }
}

// Millimetres of the printable width: 4761 pixels at 600 dpi are 201.5, rounded to 202.
int TPrinter::nHorzSize() const { return dpiX_ > 0 ? qRound(printable_.width() * 25.4 / dpiX_) : 0; }

int TPrinter::nVertSize() const { return dpiY_ > 0 ? qRound(printable_.height() * 25.4 / dpiY_) : 0; }

void TPrinter::setTextPageWidth(int characters)
{
    if (output_ != Output::TextFile || characters <= 0)
        return;
    paper_.setWidth(characters);
    printable_.setWidth(characters);
}

// Turns a point size into device pixels: 10 pt at 600 dpi is 83 pixels (83.3 truncated), at least
// 1.
QFont TPrinter::deviceFont(const QFont& pointFont) const
{
    QFont f(pointFont);
    double points = pointFont.pointSizeF();
    // A font sized in pixels has no point size, so its pixel size is taken as points.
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

// Fonts are kept in the order first used and only appended, so an index stays valid for the
// recorded texts; the last index found is tried first because runs of text usually share one font.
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
    // Height and ascent are rounded up to whole pixels; the widest glyph is kept for surelyFits.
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
    // In a text file every character is one column.
    if (output_ == Output::TextFile)
        return static_cast<int>(text.size());
    return qCeil(fonts_[size_t(fontIndex(font))].metrics.horizontalAdvance(text));
}

bool TPrinter::surelyFits(const QString& text, const QFont& font, int width) const
{
    if (output_ == Output::TextFile)
        return text.size() <= width;
    // The widest glyph times the length bounds the real width, so true means the text fits without
    // measuring; false proves nothing.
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
    // A width of zero or less leaves nothing to show.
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
        // Rounding mid up keeps the loop moving when lo and hi are one apart; it relies on a
        // longer prefix never being narrower.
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
    // After End no page can be started; an open page is closed and spooled first.
    if (ended_)
        return;
    if (pageOpen_)
        endPage();
    open_ = std::make_shared<PageRecord>();
    pageOpen_ = true;
}

void TPrinter::endPage()
{
    if (!pageOpen_)
        return;
    pageOpen_ = false;
    // The finished page moves into the spool.
    spool_.append(std::move(open_));
    open_.reset();
}

std::shared_ptr<const PageRecord> TPrinter::page(int index) const
{
    // The page still being drawn counts as the one just after the spooled pages, so a preview can
    // show it.
    if (pageOpen_ && index == spool_.size())
        return open_;
    auto page = spool_.at(index);
    // A missing spooled page is replayed as an empty record.
    return page ? page : std::make_shared<const PageRecord>();
}

void TPrinter::say(
    int row, int col, const QString& text, const QFont& font, const QColor& colour, int width, Align align)
{
    if (!pageOpen_ || text.isEmpty())
        return;
    int x = col;
    if (align != Left && width > 0) {
        const int w = textWidth(text, font);
        // Alignment works within the given width: width 100 and text 40 wide give col + 60 on the
        // right or col + 30 centred.
        x = align == Right ? col + width - w : col + (width - w) / 2;
    }
    const int index = fontIndex(font);
    open_->add(PageRecord::Text { QPointF(x, row), qreal(textAscent(font)), text, index, colour });
}

void TPrinter::line(int top, int left, int bottom, int right, const QPen& pen)
{
    if (pageOpen_)
        open_->add(PageRecord::Line { QLineF(left, top, right, bottom), pen });
}

void TPrinter::box(int top, int left, int bottom, int right, const QPen& pen)
{
    if (pageOpen_)
        open_->add(PageRecord::Box { QRectF(QPointF(left, top), QPointF(right, bottom)), pen, QColor() });
}

void TPrinter::fillRect(const QRect& rect, const QColor& colour)
{
    if (pageOpen_)
        open_->add(PageRecord::Box { QRectF(rect), QPen(Qt::NoPen), colour });
}

void TPrinter::image(const QRect& target, const QImage& img)
{
    if (pageOpen_ && !img.isNull())
        open_->add(PageRecord::Picture { QRectF(target), img });
}

void TPrinter::setClip(const QRect& rect)
{
    if (pageOpen_)
        open_->add(PageRecord::Clip { QRectF(rect) });
}

void TPrinter::clearClip()
{
    // An empty rectangle is recorded to end the clipping set by setClip.
    if (pageOpen_)
        open_->add(PageRecord::Clip { QRectF() });
}

// Runs once; later calls return true and do nothing. Printers get every page, numbered from 1,
// text files are written, and a preview outputs nothing; the spool is emptied in every case.
bool TPrinter::End()
{
    if (ended_)
        return true;
    ended_ = true;
    endPage();
    bool ok = true;
    if (pageCount() > 0) {
        if (output_ == Output::Printer) {
            std::vector<int> all;
            for (int i = 1; i <= pageCount(); ++i)
                all.push_back(i);
            ok = printPages(all);
        } else if (output_ == Output::TextFile) {
            ok = writeTextFile();
        }
    }
    spool_.clear();
    return ok;
}

bool TPrinter::printPages(const std::vector<int>& pages) const
{
    printError_.clear();
    // printError_ is cleared on each call and says why the last one failed.
    if (!printer_ || !dc_) {
        printError_ = QStringLiteral("there is no printer");
        return false;
    }
    std::vector<int> valid;
    // Page numbers outside 1 to pageCount are dropped; if none is left nothing prints.
    for (int n : pages)
        if (n >= 1 && n <= pageCount())
            valid.push_back(n);
    if (valid.empty()) {
        printError_ = QStringLiteral("there are no pages to print");
        return false;
    }
    // A named system queue goes through CUPS; any other output, such as a PDF file, is painted on
    // here.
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
        // A new page is started only between pages, never before the first.
        if (!first && !device.newPage())
            return false;
        first = false;
        replay(n - 1, painter, target);
    }
    return true;
}

bool TPrinter::printThroughCups(const std::vector<int>& pages) const
{
    // The same painting is used for the queue's device; failures are reported in printError_.
    return printOnCupsQueue(
        printer_->printerName(), document_, printer_->pageLayout(), printer_->resolution(),
        [this, &pages](QPainter& painter, QPagedPaintDevice& device) { return paintPages(painter, device, pages); },
        kJobFollowMs, printError_);
}

void TPrinter::replay(int index, QPainter& painter, const QRectF& target) const
{
    // Layout units are scaled to the target: a printable width of 4761 drawn 1000 wide scales by
    // about 0.21. Save and restore leave the painter as it came.
    if (index < 0 || index >= pageCount() || printable_.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / printable_.width(), target.height() / printable_.height());
    page(index)->replay(painter, fontTable());
    painter.restore();
}

bool TPrinter::writeTextFile() const
{
    // The printable height, 66 lines unless changed, is the number of lines on each page, and each
    // page's texts are fetched by index as the file is written.
    return writeTextPages(
        textPath_, pageCount(), printable_.height(), [this](int index) { return page(index)->texts(); });
}

} // namespace kit
