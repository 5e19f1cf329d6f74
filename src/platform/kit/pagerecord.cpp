// The recorded pages: replay, the spool file's encoding, and the spool.
#include "platform/kit/pagerecord.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryFile>
#include <cstring>

namespace kit {

// ---------------------------------------------------------------- PageRecord

std::vector<PageRecord::Text> PageRecord::texts() const
{
    // Copies each Text alternative out of the variant list and skips lines, boxes, pictures and
    // clips, so the result keeps the order the texts were drawn in.
    std::vector<Text> out;
    for (const Op& op : ops_)
        if (const auto* t = std::get_if<Text>(&op))
            out.push_back(*t);
    return out;
}

void PageRecord::replay(QPainter& painter, const std::vector<QFont>& fonts, const TextWriter& writer) const
{
    // Guards against an unset `settle`, so replay also works with the default, empty TextWriter.
    const auto settle = [&] {
        if (writer.settle)
            writer.settle(painter);
    };
    // Fonts and pens change rarely along a page; setting them only on a
    // change keeps a long list cheap to draw.
    int lastFont = -1;
    // lastColour starts invalid and textPen false, so the first text always sets the pen, even
    // when its own colour is invalid and would compare equal.
    QColor lastColour;
    bool textPen = false;
    for (const Op& op : ops_) {
        if (const auto* t = std::get_if<Text>(&op)) {
            // A font index outside the table is not a change: the painter keeps its last font, and
            // lastFont stays as it was.
            const bool fontChange = t->font != lastFont && t->font >= 0 && size_t(t->font) < fonts.size();
            const bool penChange = !textPen || lastColour != t->colour;
            // The writer settles before the painter's font or pen changes, so anything it has
            // gathered is put down with the state it was gathered under.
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
            // drawText takes the baseline, not the top of the line box: a text at (10, 20) with
            // ascent 12 is drawn at (10, 32).
            const QPointF at(t->pos.x(), t->pos.y() + t->ascent);
            // Without a `draw`, or when it declines the text, the writer is settled first so its
            // earlier output lands before this text.
            if (!writer.draw || !writer.draw(painter, at, *t)) {
                settle();
                painter.drawText(at, t->text);
            }
            continue;
        }
        // Every non-text operation settles the writer before drawing, as the TextWriter contract
        // promises.
        settle();
        if (const auto* l = std::get_if<Line>(&op)) {
            painter.setPen(l->pen);
            // A line sets its own pen, so the next text must set its pen again even if its colour
            // equals lastColour.
            textPen = false;
            painter.drawLine(l->line);
        } else if (const auto* b = std::get_if<Box>(&op)) {
            textPen = false;
            // A fill with no outline goes through fillRect, which touches neither pen nor brush;
            // otherwise the brush is reset after drawRect so it does not carry over to later
            // drawing.
            if (b->fill.isValid() && b->pen.style() == Qt::NoPen) {
                painter.fillRect(b->rect, b->fill);
            } else {
                painter.setPen(b->pen);
                painter.setBrush(b->fill.isValid() ? QBrush(b->fill) : QBrush());
                painter.drawRect(b->rect);
                painter.setBrush(Qt::NoBrush);
            }
        } else if (const auto* p = std::get_if<Picture>(&op)) {
            // The image is scaled to fill the target rectangle.
            painter.drawImage(p->target, p->image);
        } else if (const auto* c = std::get_if<Clip>(&op)) {
            // setClipRect replaces the clip left by an earlier Clip rather than narrowing it.
            if (c->rect.isEmpty())
                painter.setClipping(false);
            else
                painter.setClipRect(c->rect);
        }
    }
    // The final settle closes the page for the writer, even when the page ended with a text.
    settle();
}

// ------------------------------------------------------- page encoding

namespace {

// The spool's encoding: native byte order (the file never leaves this
// process), positions as 32-bit floats (pages are drawn at whole pixels),
// texts in Latin-1 when every letter fits, else in UTF-16.
enum class OpTag : quint8 { Text = 1, Line, Box, Picture, Clip };

// Appends the raw bytes of `value` in native byte order; T must be trivially copyable.
template <class T> void put(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Four floats in the order x, y, width, height: 16 bytes, read back by Reader::rect.
void putRect(QByteArray& out, const QRectF& r)
{
    put(out, float(r.x()));
    put(out, float(r.y()));
    put(out, float(r.width()));
    put(out, float(r.height()));
}

// Five bytes: a validity flag, then the RGBA value or zero, so an invalid colour decodes as an
// invalid QColor rather than as transparent black.
void putColour(QByteArray& out, const QColor& c)
{
    put(out, quint8(c.isValid()));
    put(out, quint32(c.isValid() ? c.rgba() : 0));
}

// Qt's cap styles are multiples of 0x10 and its join styles multiples of 0x40, so shifting them
// down fits each in one byte; Reader::pen shifts them back. A pen takes 12 bytes in all.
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
    // The reader never owns the bytes; they must outlive it.
    Reader(const char* data, qsizetype size)
        : p_(data)
        , end_(data + size)
    {
    }
    bool ok() const { return ok_; }
    // The value starts zeroed so a failed read returns zero; memcpy is used because the bytes in
    // the buffer need not be aligned for T.
    template <class T> T get()
    {
        T value {};
        if (!take(sizeof value))
            return value;
        std::memcpy(&value, p_ - sizeof value, sizeof value);
        return value;
    }
    // Each of the four reads may fail on its own; the rectangle then carries zeros for what was
    // missing.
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
    // Reads in putPen's order and shifts cap and join back up to Qt's values.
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
    // The high bit of the header flags Latin-1, and the low 31 bits give the letter count: "Abc"
    // in Latin-1 is 0x80000003 followed by 3 bytes; in UTF-16 it would be 3 followed by 6 bytes.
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
    // A negative length, which only corrupt data can give, fails without moving the read position.
    QByteArray bytes(qsizetype n)
    {
        if (n < 0 || !take(n))
            return {};
        return QByteArray(p_ - n, n);
    }

private:
    // Comparing n with the bytes left, instead of forming p_ + n, never makes a pointer past the
    // end; a failure is sticky, so every later read also fails.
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
    // UTF-16 surrogates are above 0x100, so any text with letters outside the Basic Multilingual
    // Plane goes as UTF-16.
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
        // The UTF-16 code units are copied as they are, in native order, which Reader::text copies
        // back directly.
        std::memcpy(p, t.text.utf16(), size_t(t.text.size()) * sizeof(char16_t));
    }
}

} // namespace

// Appends to `out` without clearing it, so the spool can add page after page to one buffer; the
// layout is a 32-bit op count followed by each op's tag and fields.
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
            // Converting to ARGB32 gives decode a known format, so the width, height and byte
            // count written here are enough to rebuild the image.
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

// Reads as far as the bytes allow; a truncated last Text, Line, Box or Clip is still added, with
// zero or empty values for what could not be read.
PageRecord PageRecord::decode(const char* data, qsizetype size)
{
    PageRecord page;
    Reader in(data, size);
    const quint32 count = in.get<quint32>();
    // The reservation is capped at 65536 so a corrupt count cannot ask for a huge allocation
    // before any op is read.
    page.ops_.reserve(std::min<quint32>(count, 1u << 16));
    // The loop stops as soon as a read fails; the ops read so far stay in the page.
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
            // A picture is added only when every read succeeded and the byte count matches the
            // image made from the width and height; otherwise that op is dropped and decoding goes
            // on.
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
        // An unknown tag also covers the zero a failed tag read gives.
        default:
            return page; // not ours: keep what was read
        }
    }
    return page;
}

// ------------------------------------------------------------- PageSpool

struct PageSpool::Spool {
    // QTemporaryFile removes its file when it is destroyed, so resetting file_ also deletes the
    // spool.
    QTemporaryFile file;
    mutable QByteArray pending; // written after the last flush
    // A page's offset minus `flushed` is its position in `pending` whenever the offset is at or
    // past `flushed`.
    qint64 flushed = 0; // bytes in the file
};

namespace {
// Bytes gathered before they are written to the spool file.
constexpr qsizetype kSpoolChunk = 4 << 20;
} // namespace

PageSpool::PageSpool() = default;

// Defined here because Spool is complete only in this file, and unique_ptr needs the complete type
// where it is destroyed.
PageSpool::~PageSpool() = default;

// A null page is replaced by an empty one, so every index has a page.
void PageSpool::append(std::shared_ptr<const PageRecord> page)
{
    if (!page)
        page = std::make_shared<const PageRecord>();
    // The file is opened only on the first append after construction or clear; if it cannot be
    // opened, `offsets_` and `memory_` are no longer empty, so later appends use memory without
    // trying again.
    if (offsets_.empty() && !file_ && memory_.empty()) {
        auto spool = std::make_unique<Spool>();
        spool->file.setFileTemplate(QDir::tempPath() + QStringLiteral("/kestrova-pages-XXXXXX"));
        if (spool->file.open())
            file_ = std::move(spool);
    }
    // The index is taken before offsets_ grows, so it names the page being added.
    const int index = size();
    // In memory, offsets_ gets a placeholder so size() counts pages the same way in both modes.
    if (!file_) {
        memory_.push_back(page);
        offsets_.push_back(0);
        return;
    }
    // Offsets are logical positions counting both the flushed and the pending bytes; end_ grows by
    // exactly what encode appended.
    offsets_.push_back(end_);
    const qsizetype before = file_->pending.size();
    page->encode(file_->pending);
    end_ += file_->pending.size() - before;
    // A disk that refuses the spool loses nothing: what it did not take
    // stays in memory, and is offered to it again with the next chunk.
    if (file_->pending.size() >= kSpoolChunk)
        flush();
    // The page just added is cached, so reading it back soon after costs no decode.
    remember(index, std::move(page));
}

// A short write removes only the written prefix from pending; the rest waits for the next try.
// QFile::write returns -1 on error, which the check on written ignores. The result is true when
// nothing is left pending.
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
    // In memory mode the pages are taken straight from memory_.
    if (!file_)
        return index < static_cast<int>(memory_.size()) ? memory_[size_t(index)] : nullptr;
    // The cache is kept least recently used first: a hit moves to the back, and remember evicts
    // from the front.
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
    // A page runs from its own offset to the next page's, or to end_ for the last page.
    const qint64 from = offsets_[size_t(index)];
    const qint64 to = size_t(index) + 1 < offsets_.size() ? offsets_[size_t(index) + 1] : end_;
    QByteArray bytes;
    // Wholly pending: with 1000 bytes flushed, a page from 1200 to 1300 is pending.mid(200, 100).
    if (from >= file_->flushed) {
        bytes = file_->pending.mid(from - file_->flushed, to - from);
    } else {
        // The file is seeked back to `flushed` after the read, because the next flush writes at
        // the current position.
        if (!file_->file.seek(from))
            return nullptr;
        bytes = file_->file.read(to - from);
        file_->file.seek(file_->flushed);
        // A page straddling the flushed boundary, say from 900 to 1100 with 1000 flushed, gets 100
        // bytes from the file and the other 100 from pending.
        if (bytes.size() != to - from) {
            // The part still pending lies in memory.
            if (to > file_->flushed && bytes.size() == file_->flushed - from)
                bytes += file_->pending.left(to - file_->flushed);
            else
                return nullptr;
        }
    }
    // A page decoded here is cached, so the next read of it needs no disk access.
    auto page = std::make_shared<const PageRecord>(PageRecord::decode(bytes.constData(), bytes.size()));
    remember(index, page);
    return page;
}

// Only the file mode caches; when kCachedPages pages are held, the least recently used one is
// dropped before adding.
void PageSpool::remember(int index, std::shared_ptr<const PageRecord> page) const
{
    if (!file_)
        return;
    if (cache_.size() >= kCachedPages)
        cache_.erase(cache_.begin());
    cache_.emplace_back(index, std::move(page));
}

// Resetting file_ deletes the spool file; the next append opens a new one.
void PageSpool::clear()
{
    file_.reset();
    offsets_.clear();
    memory_.clear();
    cache_.clear();
    end_ = 0;
}

} // namespace kit
