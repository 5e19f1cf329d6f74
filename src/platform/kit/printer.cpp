// The printer device: geometry from Qt's page layouts, pages kept as display
// lists, replay onto any painter, printing on the system's printer (a CUPS
// queue, followed until the job's outcome is known) and the character-cell
// text file.
#include "platform/kit/printer.h"
#include "platform/kit/printerchoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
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

// ------------------------------------------------------- page encoding

namespace {

// The spool's encoding: native byte order (the file never leaves this
// process), positions as 32-bit floats (pages are drawn at whole pixels),
// texts in Latin-1 when every letter fits, else in UTF-16.
enum class OpTag : quint8 { Text = 1, Line, Box, Picture, Clip };

template <class T> void put(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putRect(QByteArray& out, const QRectF& r)
{
    put(out, float(r.x()));
    put(out, float(r.y()));
    put(out, float(r.width()));
    put(out, float(r.height()));
}

void putColour(QByteArray& out, const QColor& c)
{
    put(out, quint8(c.isValid()));
    put(out, quint32(c.isValid() ? c.rgba() : 0));
}

void putPen(QByteArray& out, const QPen& pen)
{
    put(out, quint8(pen.style()));
    put(out, quint8(pen.capStyle() >> 4));
    put(out, quint8(pen.joinStyle() >> 6));
    put(out, float(pen.widthF()));
    putColour(out, pen.color());
}

// Reads what the put functions wrote; once past the end, every read gives
// zero and ok() is false.
class Reader {
public:
    Reader(const char* data, qsizetype size)
        : p_(data)
        , end_(data + size)
    {
    }
    bool ok() const { return ok_; }
    template <class T> T get()
    {
        T value {};
        if (!take(sizeof value))
            return value;
        std::memcpy(&value, p_ - sizeof value, sizeof value);
        return value;
    }
    QRectF rect()
    {
        const float x = get<float>(), y = get<float>(), w = get<float>(), h = get<float>();
        return QRectF(x, y, w, h);
    }
    QColor colour()
    {
        const bool valid = get<quint8>() != 0;
        const quint32 rgba = get<quint32>();
        return valid ? QColor::fromRgba(rgba) : QColor();
    }
    QPen pen()
    {
        const auto style = static_cast<Qt::PenStyle>(get<quint8>());
        const auto cap = static_cast<Qt::PenCapStyle>(get<quint8>() << 4);
        const auto join = static_cast<Qt::PenJoinStyle>(get<quint8>() << 6);
        const float width = get<float>();
        QPen pen(style);
        pen.setCapStyle(cap);
        pen.setJoinStyle(join);
        pen.setWidthF(width);
        pen.setColor(colour());
        return pen;
    }
    QString text()
    {
        const quint32 head = get<quint32>();
        const qsizetype n = head & 0x7fffffffu;
        if (head & 0x80000000u) {
            if (!take(n))
                return {};
            return QString::fromLatin1(p_ - n, n);
        }
        if (!take(n * 2))
            return {};
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), p_ - n * 2, size_t(n) * 2);
        return s;
    }
    QByteArray bytes(qsizetype n)
    {
        if (n < 0 || !take(n))
            return {};
        return QByteArray(p_ - n, n);
    }

private:
    bool take(qsizetype n)
    {
        if (!ok_ || n > end_ - p_) {
            ok_ = false;
            return false;
        }
        p_ += n;
        return true;
    }
    const char* p_;
    const char* end_;
    bool ok_ = true;
};

// Writes `value` at `p` and returns where the next value goes.
template <class T> char* poke(char* p, T value)
{
    std::memcpy(p, &value, sizeof value);
    return p + sizeof value;
}

// A text operation, as the put functions would write it, in room made once:
// a long list's pages are almost all texts.
void putTextOp(QByteArray& out, const PageRecord::Text& t)
{
    bool latin1 = true;
    for (QChar c : t.text)
        latin1 = latin1 && c.unicode() < 0x100;
    const qsizetype at = out.size();
    out.resize(at + 1 + 3 * 4 + 4 + 5 + 4 + t.text.size() * (latin1 ? 1 : 2));
    char* p = out.data() + at;
    p = poke(p, OpTag::Text);
    p = poke(p, float(t.pos.x()));
    p = poke(p, float(t.pos.y()));
    p = poke(p, float(t.ascent));
    p = poke(p, qint32(t.font));
    p = poke(p, quint8(t.colour.isValid()));
    p = poke(p, quint32(t.colour.isValid() ? t.colour.rgba() : 0));
    p = poke(p, quint32(t.text.size()) | (latin1 ? 0x80000000u : 0u));
    if (latin1) {
        for (QChar c : t.text)
            *p++ = static_cast<char>(c.unicode());
    } else {
        std::memcpy(p, t.text.utf16(), size_t(t.text.size()) * sizeof(char16_t));
    }
}

} // namespace

void PageRecord::encode(QByteArray& out) const
{
    put(out, quint32(ops_.size()));
    for (const Op& op : ops_) {
        if (const auto* t = std::get_if<Text>(&op)) {
            putTextOp(out, *t);
        } else if (const auto* l = std::get_if<Line>(&op)) {
            put(out, OpTag::Line);
            put(out, float(l->line.x1()));
            put(out, float(l->line.y1()));
            put(out, float(l->line.x2()));
            put(out, float(l->line.y2()));
            putPen(out, l->pen);
        } else if (const auto* b = std::get_if<Box>(&op)) {
            put(out, OpTag::Box);
            putRect(out, b->rect);
            putPen(out, b->pen);
            putColour(out, b->fill);
        } else if (const auto* p = std::get_if<Picture>(&op)) {
            put(out, OpTag::Picture);
            putRect(out, p->target);
            const QImage img = p->image.convertToFormat(QImage::Format_ARGB32);
            put(out, qint32(img.width()));
            put(out, qint32(img.height()));
            put(out, qint64(img.sizeInBytes()));
            out.append(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
        } else if (const auto* c = std::get_if<Clip>(&op)) {
            put(out, OpTag::Clip);
            putRect(out, c->rect);
        }
    }
}

PageRecord PageRecord::decode(const char* data, qsizetype size)
{
    PageRecord page;
    Reader in(data, size);
    const quint32 count = in.get<quint32>();
    page.ops_.reserve(std::min<quint32>(count, 1u << 16));
    for (quint32 i = 0; i < count && in.ok(); ++i) {
        switch (in.get<OpTag>()) {
        case OpTag::Text: {
            Text t;
            const float x = in.get<float>();
            const float y = in.get<float>();
            t.pos = QPointF(x, y);
            t.ascent = in.get<float>();
            t.font = in.get<qint32>();
            t.colour = in.colour();
            t.text = in.text();
            page.add(std::move(t));
            break;
        }
        case OpTag::Line: {
            const float x1 = in.get<float>(), y1 = in.get<float>(), x2 = in.get<float>(), y2 = in.get<float>();
            page.add(Line { QLineF(x1, y1, x2, y2), in.pen() });
            break;
        }
        case OpTag::Box: {
            Box b;
            b.rect = in.rect();
            b.pen = in.pen();
            b.fill = in.colour();
            page.add(std::move(b));
            break;
        }
        case OpTag::Picture: {
            Picture p;
            p.target = in.rect();
            const qint32 w = in.get<qint32>();
            const qint32 h = in.get<qint32>();
            const QByteArray bits = in.bytes(in.get<qint64>());
            QImage img(w, h, QImage::Format_ARGB32);
            if (in.ok() && !img.isNull() && img.sizeInBytes() == bits.size()) {
                std::memcpy(img.bits(), bits.constData(), size_t(bits.size()));
                p.image = img;
                page.add(std::move(p));
            }
            break;
        }
        case OpTag::Clip:
            page.add(Clip { in.rect() });
            break;
        default:
            return page; // not ours: keep what was read
        }
    }
    return page;
}

// ------------------------------------------------------------- PageSpool

struct PageSpool::Spool {
    QTemporaryFile file;
    mutable QByteArray pending; // written after the last flush
    qint64 flushed = 0; // bytes in the file
};

namespace {
// Bytes gathered before they are written to the spool file.
constexpr qsizetype kSpoolChunk = 4 << 20;
} // namespace

PageSpool::PageSpool() = default;

PageSpool::~PageSpool() = default;

void PageSpool::append(std::shared_ptr<const PageRecord> page)
{
    if (!page)
        page = std::make_shared<const PageRecord>();
    if (offsets_.empty() && !file_ && memory_.empty()) {
        auto spool = std::make_unique<Spool>();
        spool->file.setFileTemplate(QDir::tempPath() + QStringLiteral("/kestrova-pages-XXXXXX"));
        if (spool->file.open())
            file_ = std::move(spool);
    }
    const int index = size();
    if (!file_) {
        memory_.push_back(page);
        offsets_.push_back(0);
        return;
    }
    offsets_.push_back(end_);
    const qsizetype before = file_->pending.size();
    page->encode(file_->pending);
    end_ += file_->pending.size() - before;
    // A disk that refuses the spool loses nothing: what it did not take
    // stays in memory, and is offered to it again with the next chunk.
    if (file_->pending.size() >= kSpoolChunk)
        flush();
    remember(index, std::move(page));
}

bool PageSpool::flush() const
{
    if (!file_ || file_->pending.isEmpty())
        return true;
    const qint64 written = file_->file.write(file_->pending);
    if (written > 0) {
        file_->flushed += written;
        file_->pending.remove(0, written);
    }
    return file_->pending.isEmpty();
}

std::shared_ptr<const PageRecord> PageSpool::at(int index) const
{
    if (index < 0 || index >= size())
        return nullptr;
    if (!file_)
        return index < static_cast<int>(memory_.size()) ? memory_[size_t(index)] : nullptr;
    for (size_t i = 0; i < cache_.size(); ++i) {
        if (cache_[i].first == index) {
            auto page = cache_[i].second;
            if (i + 1 < cache_.size()) { // most recent last
                cache_.erase(cache_.begin() + static_cast<std::ptrdiff_t>(i));
                cache_.emplace_back(index, page);
            }
            return page;
        }
    }
    const qint64 from = offsets_[size_t(index)];
    const qint64 to = size_t(index) + 1 < offsets_.size() ? offsets_[size_t(index) + 1] : end_;
    QByteArray bytes;
    if (from >= file_->flushed) {
        bytes = file_->pending.mid(from - file_->flushed, to - from);
    } else {
        if (!file_->file.seek(from))
            return nullptr;
        bytes = file_->file.read(to - from);
        file_->file.seek(file_->flushed);
        if (bytes.size() != to - from) {
            // The part still pending lies in memory.
            if (to > file_->flushed && bytes.size() == file_->flushed - from)
                bytes += file_->pending.left(to - file_->flushed);
            else
                return nullptr;
        }
    }
    auto page = std::make_shared<const PageRecord>(PageRecord::decode(bytes.constData(), bytes.size()));
    remember(index, page);
    return page;
}

void PageSpool::remember(int index, std::shared_ptr<const PageRecord> page) const
{
    if (!file_)
        return;
    if (cache_.size() >= kCachedPages)
        cache_.erase(cache_.begin());
    cache_.emplace_back(index, std::move(page));
}

void PageSpool::clear()
{
    file_.reset();
    offsets_.clear();
    memory_.clear();
    cache_.clear();
    end_ = 0;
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
    open_ = std::make_shared<PageRecord>();
    pageOpen_ = true;
}

void TPrinter::endPage()
{
    if (!pageOpen_)
        return;
    pageOpen_ = false;
    spool_.append(std::move(open_));
    open_.reset();
}

std::shared_ptr<const PageRecord> TPrinter::page(int index) const
{
    if (pageOpen_ && index == spool_.size())
        return open_;
    auto page = spool_.at(index);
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
    if (pageOpen_)
        open_->add(PageRecord::Clip { QRectF() });
}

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
    page(index)->replay(painter, fontTable());
    painter.restore();
}

bool TPrinter::writeTextFile() const
{
    QByteArray out;
    for (int p = 0; p < pageCount(); ++p) {
        std::vector<QString> lines(static_cast<size_t>(std::max(0, printable_.height())));
        for (const PageRecord::Text& t : page(p)->texts()) {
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
