// The pages of a printer device as they are drawn (`PageRecord`): each page
// a display list of texts, lines, boxes, pictures and clips in pixels of the
// printable area, replayed 1:1 to the preview, to a printer and to a PDF
// file, and readable back by the tests.
//
// A list of a million records makes tens of thousands of pages, far more
// than memory should hold. The finished pages of a device are therefore
// kept by a PageSpool: each page is encoded to a private temporary file as
// soon as it ends and decoded again when it is shown, printed or written to
// a PDF; only a few recently used pages stay in memory. When no spool file
// can be made the pages stay in memory, as a last resort.
//
// Thread-safety: none; used from the GUI thread only.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

class QPainter;

namespace kit {

// One recorded page: drawing operations in the pixels of the device's
// printable area (origin at its top left), in the order they were drawn.
class PageRecord {
public:
    // The encoded form a spool file keeps (see PageSpool).
    void encode(QByteArray& out) const;
    // The page `encode` wrote; an empty page for bytes it did not write.
    static PageRecord decode(const char* data, qsizetype size);

    struct Text {
        QPointF pos; // top left of the text's line box
        qreal ascent; // from the top of the line box to the baseline
        QString text;
        int font; // index in the device's font table (TPrinter::font)
        QColor colour;
    };
    struct Line {
        QLineF line;
        QPen pen;
    };
    struct Box {
        QRectF rect;
        QPen pen; // Qt::NoPen for a filled rectangle
        QColor fill; // invalid for an outline
    };
    struct Picture {
        QRectF target;
        QImage image;
    };
    // Clipping for the operations that follow; an empty rectangle ends it.
    struct Clip {
        QRectF rect;
    };
    using Op = std::variant<Text, Line, Box, Picture, Clip>;

    template <class T> void add(T&& op) { ops_.emplace_back(std::in_place_type<std::decay_t<T>>, std::forward<T>(op)); }
    const std::vector<Op>& ops() const { return ops_; }
    bool isEmpty() const { return ops_.empty(); }

    // The text operations, in drawing order.
    std::vector<Text> texts() const;

    // Another way of putting down the page's texts (the PDF writer's glyph
    // runs). `draw` is offered each text once the painter holds its font and
    // colour, and returns false to have it drawn as usual; `settle` runs
    // before the painter's font or pen changes, before anything else is
    // drawn, and at the end of the page.
    struct TextWriter {
        std::function<bool(QPainter&, const QPointF& at, const Text&)> draw;
        std::function<void(QPainter&)> settle;
    };

    // Draws the page with the painter's current transform, which maps page
    // pixels to the target device; `fonts` is the device's font table.
    void replay(QPainter& painter, const std::vector<QFont>& fonts, const TextWriter& writer = {}) const;

private:
    std::vector<Op> ops_;
};

// The finished pages of a device, in page order, on a spool file; the few
// pages last added or read are kept decoded.
class PageSpool {
public:
    PageSpool();
    ~PageSpool();
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;

    int size() const { return static_cast<int>(offsets_.size()); }
    void append(std::shared_ptr<const PageRecord> page);
    // Page `index` (0-based); nullptr out of range, or when the spool could
    // not be read back.
    std::shared_ptr<const PageRecord> at(int index) const;
    void clear();
    // Pages kept decoded in memory at most.
    static constexpr size_t kCachedPages = 8;

private:
    void remember(int index, std::shared_ptr<const PageRecord> page) const;
    bool flush() const;

    struct Spool;
    std::unique_ptr<Spool> file_; // nullptr: the pages stay in memory
    std::vector<qint64> offsets_; // where each page starts in the file
    qint64 end_ = 0; // where the next page goes
    std::vector<std::shared_ptr<const PageRecord>> memory_; // without a file
    mutable std::vector<std::pair<int, std::shared_ptr<const PageRecord>>> cache_;
};

} // namespace kit
