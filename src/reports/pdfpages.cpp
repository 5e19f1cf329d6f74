// PDF objects written straight to the file: pages as they come, then the
// fonts (subsets of their TrueType outlines) and the cross-reference table.
#include "reports/pdfpages.h"

#include "platform/kit/printer.h"

#include <QFontMetricsF>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace reports {

namespace {

// ------------------------------------------------------------ formatting

// A number as PDF writes it: at most two decimals, no trailing zeros.
void num(QByteArray& out, double v)
{
    // Digits are written backwards from the end of the buffer, starting with the separating space.
    // For example, 1.5 gives "1.5 ", 1.05 gives "1.05 ", and -0.004 rounds to "0 ".
    char buf[32];
    char* const end = buf + sizeof buf;
    char* p = end;
    *--p = ' ';
    // Rounding to hundredths first makes the integer and fraction digits agree; -0.3 becomes 30
    // hundredths with a minus sign.
    long long n = std::llround(v * 100);
    const bool negative = n < 0;
    if (negative)
        n = -n;
    const int cents = static_cast<int>(n % 100);
    n /= 100;
    if (cents != 0) {
        // A zero last decimal is dropped, so 50 hundredths print as ".5".
        if (cents % 10 != 0)
            *--p = static_cast<char>('0' + cents % 10);
        *--p = static_cast<char>('0' + cents / 10);
        *--p = '.';
    }
    // The do loop writes at least one digit, so values below one get their leading "0".
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    if (negative)
        *--p = '-';
    out.append(p, end - p);
}

void hex4(QByteArray& out, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    // Only the low 16 bits count, as four upper-case hex digits; 0x1F4 gives "01F4".
    const char s[4] = { digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15] };
    out.append(s, 4);
}

// A two-byte glyph code in a literal string: the bytes a string cannot
// hold as they are escaped (a line end in a string would be read as "\n").
// Writes at `p`, which has room for four bytes; returns the end.
char* code(char* p, quint32 glyph)
{
    // The high byte goes first. Each byte takes at most two characters, hence the four bytes of
    // room; glyph 0x0A28 becomes the four characters \n\(.
    for (const char b : { char(glyph >> 8), char(glyph & 0xff) }) {
        switch (b) {
        case '(':
        case ')':
        case '\\':
            *p++ = '\\';
            *p++ = b;
            break;
        case '\r':
            *p++ = '\\';
            *p++ = 'r';
            break;
        case '\n':
            *p++ = '\\';
            *p++ = 'n';
            break;
        default:
            *p++ = b;
        }
    }
    return p;
}

// This rounds the same way num writes, so positions tracked from it match the numbers in the
// content.
double rounded(double v) { return double(std::llround(v * 100)) / 100; }

void colour(QByteArray& out, const QColor& c, const char* op)
{
    // Each component is written to two decimals; 128 of 255 gives 0.5.
    num(out, c.redF());
    num(out, c.greenF());
    num(out, c.blueF());
    out.append(op);
    out.append('\n');
}

// A name without the characters a PDF name may not hold.
QByteArray pdfName(const QString& s)
{
    QByteArray out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // Only printable ASCII is kept, without PDF's delimiters, '%' and '#'.
        if (u > 32 && u < 127 && !QByteArrayView("()<>[]{}/%#").contains(char(u)))
            out += char(u);
    }
    // A name with nothing left becomes "Font", so the font's name is never empty.
    return out.isEmpty() ? QByteArray("Font") : out;
}

// A text string in PDF's UTF-16 form.
QByteArray pdfText(const QString& s)
{
    // The FEFF mark makes the string UTF-16. Each code unit becomes four hex digits, so a
    // surrogate pair is written as two units.
    QByteArray out("<FEFF");
    for (QChar c : s)
        hex4(out, c.unicode());
    out += '>';
    return out;
}

// Level 1 is zlib's fastest setting, chosen over size because every page stream goes through here.
QByteArray deflated(const QByteArray& data)
{
    // qCompress puts the length in front of a zlib stream, which is what
    // FlateDecode reads.
    return qCompress(data, 1).mid(4);
}

// ------------------------------------------------------------ TrueType

quint16 be16(const QByteArray& b, qsizetype at)
{
    // Reading past the end gives 0, so a truncated table reads as zeros and never out of range.
    return at + 2 <= b.size() ? qFromBigEndian<quint16>(b.constData() + at) : 0;
}

quint32 be32(const QByteArray& b, qsizetype at)
{
    return at + 4 <= b.size() ? qFromBigEndian<quint32>(b.constData() + at) : 0;
}

void put16(QByteArray& b, quint16 v)
{
    char s[2];
    qToBigEndian(v, s);
    b.append(s, 2);
}

void put32(QByteArray& b, quint32 v)
{
    char s[4];
    qToBigEndian(v, s);
    b.append(s, 4);
}

// A font of TrueType outlines, cut down to the glyphs a document used (and
// the glyphs those are made of); the other glyphs keep their numbers with
// no outline, so the glyph numbers of the pages stay valid.
QByteArray subsetFont(const QRawFont& raw, const std::set<quint32>& used)
{
    // head is a copy, since its index format and checksum adjustment are rewritten below.
    QByteArray head = raw.fontTable("head");
    const QByteArray maxp = raw.fontTable("maxp");
    const QByteArray loca = raw.fontTable("loca");
    const QByteArray glyf = raw.fontTable("glyf");
    if (head.size() < 54 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty())
        return {};
    // These are TrueType fields: maxp offset 4 holds the glyph count, and head offset 50 tells
    // whether loca holds 32-bit offsets or halved 16-bit ones.
    const int glyphs = be16(maxp, 4);
    const bool longLoca = be16(head, 50) != 0;
    auto offset = [&](int g) -> qint64 { return longLoca ? be32(loca, g * 4) : qint64(be16(loca, g * 2)) * 2; };
    // loca needs one entry past the last glyph, since a glyph's end is the next glyph's start.
    if (loca.size() < (glyphs + 1) * (longLoca ? 4 : 2))
        return {};

    // The glyphs kept: those used, the missing-glyph box, and the parts of
    // composite glyphs.
    std::vector<bool> keep(size_t(glyphs), false);
    std::vector<quint32> pending(used.begin(), used.end());
    // Glyph 0, the missing-glyph box, is always kept.
    pending.push_back(0);
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        // Numbers past the glyph count are dropped. Glyphs already kept are skipped, which also
        // ends loops between composites.
        if (g >= quint32(glyphs) || keep[g])
            continue;
        keep[g] = true;
        const qint64 from = offset(int(g));
        const qint64 to = offset(int(g) + 1);
        // An empty glyph, one running past glyf, or one with a non-negative contour count (a
        // simple glyph) has no parts to follow.
        if (to - from < 10 || to > glyf.size() || qint16(be16(glyf, from)) >= 0)
            continue;
        // Components start after the 10-byte glyph header.
        qint64 at = from + 10;
        for (;;) {
            const quint16 flags = be16(glyf, at);
            pending.push_back(be16(glyf, at + 2));
            // 4 bytes of flags and glyph number come first, then the two arguments as words (flag
            // 0x1) or bytes. After them comes an optional scale of one, two or four values.
            at += 4 + ((flags & 0x1) ? 4 : 2);
            if (flags & 0x8)
                at += 2;
            else if (flags & 0x40)
                at += 4;
            else if (flags & 0x80)
                at += 8;
            // Flag 0x20 means another component follows; reaching the glyph's end also stops the
            // scan.
            if (!(flags & 0x20) || at >= to)
                break;
        }
    }
    QByteArray newGlyf;
    QByteArray newLoca;
    for (int g = 0; g < glyphs; ++g) {
        // Every glyph gets a loca entry. A dropped glyph gets the same offset as the next one, so
        // its length is zero and it keeps its number.
        put32(newLoca, quint32(newGlyf.size()));
        if (!keep[size_t(g)])
            continue;
        const qint64 from = offset(g);
        const qint64 to = std::min<qint64>(offset(g + 1), glyf.size());
        if (to > from)
            newGlyf.append(glyf.constData() + from, to - from);
        // Kept glyphs are padded to four bytes, so every offset in the new loca stays aligned.
        while (newGlyf.size() % 4)
            newGlyf.append('\0');
    }
    put32(newLoca, quint32(newGlyf.size()));
    // The new loca is always written with put32, hence the long-format flag.
    qToBigEndian<quint16>(1, head.data() + 50); // the new loca holds long offsets
    qToBigEndian<quint32>(0, head.data() + 8); // the whole-file checksum is not kept

    // std::map sorts the tables by tag, the order a TrueType table directory is expected to list
    // them in.
    std::map<QByteArray, QByteArray> tables = { { "head", head }, { "loca", newLoca }, { "glyf", newGlyf } };
    for (const char* tag : { "hhea", "hmtx", "maxp", "cvt ", "fpgm", "prep" }) {
        const QByteArray t = raw.fontTable(tag);
        if (!t.isEmpty())
            tables[QByteArray(tag)] = t;
    }
    // Without horizontal metrics the glyphs would have no advances, so the subset is given up.
    if (!tables.count("hhea") || !tables.count("hmtx"))
        return {};
    QByteArray out;
    const quint16 count = quint16(tables.size());
    // These are the directory's binary-search fields. With 9 tables, power is 8 and log is 3, so
    // the search range is 128 and the range shift is 16.
    quint16 power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    put32(out, 0x00010000);
    put16(out, count);
    put16(out, quint16(power * 16));
    put16(out, log);
    put16(out, quint16(count * 16 - power * 16));
    // Table data starts after the 12-byte header and 16 bytes per directory entry, at 156 for 9
    // tables.
    quint32 at = 12 + 16 * count;
    for (const auto& [tag, data] : tables) {
        quint32 sum = 0;
        // The checksum is a sum of big-endian 32-bit words, taken over the table padded with zeros
        // to a multiple of four.
        QByteArray padded = data;
        while (padded.size() % 4)
            padded.append('\0');
        for (qsizetype i = 0; i < padded.size(); i += 4)
            sum += be32(padded, i);
        out.append(tag.constData(), 4);
        put32(out, sum);
        put32(out, at);
        put32(out, quint32(data.size()));
        at += quint32(padded.size());
    }
    // The data goes in the same sorted order as the directory, each table padded to four bytes as
    // the offsets counted.
    for (const auto& [tag, data] : tables) {
        out.append(data);
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}

bool hasOutlines(const QRawFont& raw)
{
    // Only fonts with TrueType outlines (glyf and loca) can go through subsetFont; other outline
    // formats fail here.
    return raw.isValid() && raw.unitsPerEm() > 0 && !raw.fontTable("glyf").isEmpty() && !raw.fontTable("loca").isEmpty()
        && !raw.fontTable("head").isEmpty() && !raw.fontTable("hmtx").isEmpty();
}

// True when `font` can be written as its embedded glyphs.
// True when `font` can be written as its embedded glyphs; the lines drawn
// with a text (underline, strike-out, overline) are drawn here too.
bool embeddable(const QFont& font, const QRawFont& raw)
{
    // Underline, strike-out and overline are cleared because Impl draws those lines itself as
    // filled rectangles. Only the other differences between the font and its raw face decide.
    QFont glyphs(font);
    glyphs.setUnderline(false);
    glyphs.setStrikeOut(false);
    glyphs.setOverline(false);
    return hasOutlines(raw) && PdfPages::drawsPlainGlyphs(glyphs, raw);
}

// ---------------------------------------------------------------- output

// Writes the file's objects in the order given, on a thread of its own, so
// that deflating the pages and writing them to the disk go on beside the
// layout and the drawing of the next pages. The queue is short: memory does
// not grow when the disk is slower than the pages.
class Output {
public:
    // Raw bytes get no object number and no offset. The other kinds are numbered objects, and a
    // stream gets its Length, plus Flate when deflated.
    enum class Kind { Raw, Object, Stream, DeflatedStream };
    struct Item {
        Kind kind = Kind::Raw;
        int object = 0;
        QByteArray dict; // of a stream
        QByteArray data;
    };

    explicit Output(QIODevice& out)
        : out_(out)
        , thread_([this] { run(); })
    {
    }
    // Items still queued are discarded, so anything that must reach the file needs drain before
    // the destructor runs.
    ~Output()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            queue_.clear();
        }
        changed_.notify_all();
        thread_.join();
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void put(Item item)
    {
        std::unique_lock lock(mutex_);
        // put blocks once kQueued items wait, which holds back the drawing thread while the disk
        // catches up.
        changed_.wait(lock, [this] { return queue_.size() < kQueued; });
        queue_.push_back(std::move(item));
        lock.unlock();
        changed_.notify_all();
    }
    // Waits until every item put is written; the figures below hold then.
    void drain()
    {
        std::unique_lock lock(mutex_);
        // busy_ covers the item taken off the queue but still being written, so an empty queue
        // alone does not end the wait.
        changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }
    // ok_ is atomic because it is read while the writer thread may still be setting it. written
    // and offsets are plain and are only read after drain.
    bool ok() const { return ok_; }
    qint64 written() const { return written_; }
    // Where each object starts in the file; 0 for one never written.
    const std::vector<qint64>& offsets() const { return offsets_; }

private:
    static constexpr size_t kQueued = 32;

    void run()
    {
        for (;;) {
            std::unique_lock lock(mutex_);
            // stop_ is checked before the queue, so the destructor ends the thread without writing
            // what remains.
            changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            Item item = std::move(queue_.front());
            queue_.pop_front();
            // The lock is released while writing, so put can queue further items during slow disk
            // writes.
            busy_ = true;
            lock.unlock();
            changed_.notify_all();
            writeItem(item);
            lock.lock();
            busy_ = false;
            lock.unlock();
            changed_.notify_all();
        }
    }

    void write(const QByteArray& bytes)
    {
        // After the first failed write nothing more is written, and ok stays false.
        if (!ok_)
            return;
        if (out_.write(bytes) != bytes.size())
            ok_ = false;
        written_ += bytes.size();
    }

    void writeItem(const Item& item)
    {
        if (item.kind != Kind::Raw) {
            if (size_t(item.object) >= offsets_.size())
                offsets_.resize(size_t(item.object) + 1, 0);
            // The offset is taken before the "N 0 obj" line, which is where the cross-reference
            // table must point.
            offsets_[size_t(item.object)] = written_;
            write(QByteArray::number(item.object) + " 0 obj\n");
        }
        switch (item.kind) {
        case Kind::Raw:
            write(item.data);
            break;
        case Kind::Object:
            write(item.data);
            write("\nendobj\n");
            break;
        case Kind::Stream:
        case Kind::DeflatedStream: {
            const bool deflate = item.kind == Kind::DeflatedStream;
            // Deflating happens here, on the writer thread, so the Length can only be known and
            // written at this point.
            const QByteArray bytes = deflate ? deflated(item.data) : item.data;
            write("<< " + item.dict + (deflate ? " /Filter /FlateDecode" : "") + " /Length "
                + QByteArray::number(bytes.size()) + " >>\nstream\n");
            write(bytes);
            write("\nendstream\nendobj\n");
            break;
        }
        }
    }

    QIODevice& out_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    bool busy_ = false;
    bool stop_ = false;
    // ok_ holds false from the first short write on.
    std::atomic<bool> ok_ { true };
    qint64 written_ = 0;
    std::vector<qint64> offsets_;
    std::thread thread_; // last: it starts once the rest is made
};

} // namespace

// ----------------------------------------------------------------- state

struct PdfPages::Impl {
    // One embedded face, shared by every size the pages use it at.
    struct Face {
        // This number is reserved at first use, so pages can refer to the font before writeFace
        // writes it in finish.
        int object = 0; // the Type0 font
        QByteArray resource; // its name in a page's resources
        // With the pixel size set to units per em, advances come back in font units at any size.
        QRawFont raw; // at its design size: advances are in font units
        QByteArray baseName;
        struct Glyph {
            quint32 index = 0; // 0: the face has none
            bool looked = false;
            bool used = false;
            double advance = 0; // in font units
        };
        // Letters below 256 go in a flat table; the rest go through the hash.
        Glyph latin[256];
        QHash<char16_t, Glyph> other;
        // The map is sorted by glyph number, the order in which the subset, the widths and the
        // ToUnicode map are built. A glyph keeps the first letter seen with it.
        std::map<quint32, char16_t> used; // glyph -> the letter it shows
    };
    // What a device font draws with: its face (nullptr when it has none to
    // embed) and its size in page pixels.
    struct FontUse {
        // Set on first lookup, so a font whose face cannot be embedded is not examined again.
        bool known = false;
        Face* face = nullptr;
        double size = 0;
        // The lines drawn with its texts: their offsets below the baseline
        // (negative above it) and their thickness.
        std::vector<double> lines;
        double lineWidth = 0;
    };

    Output out;
    const kit::TPrinter& device;
    // Numbers start at 1 because object 0 is the free head of the cross-reference table.
    int objects = 0; // numbers given so far
    int catalog = 0, pageTree = 0, info = 0;
    std::vector<int> pages;
    std::vector<std::unique_ptr<Face>> faces;
    std::vector<FontUse> uses; // by device font index
    // This is the "q ... cm" prefix of every page; drawPage closes it with the final Q.
    QByteArray matrix; // page pixels to points, y downwards
    double sheetW = 0, sheetH = 0;
    QByteArray content; // the page being written
    QByteArray codes; // the glyph codes of a text
    // This is the sum of the glyph advances from the last glyphsOf call, used for line widths.
    double advance_ = 0; // and its advance, in font units

    // Page drawing state, reset with the graphics state.
    struct State {
        bool inText = false;
        // These are the rounded positions actually written, so each Td is relative to exactly what
        // the reader computes.
        double lineX = 0, lineY = 0; // where the text before started
        const Face* face = nullptr;
        // The -1 values and the invalid colours differ from any real setting, so the first use on
        // a page or after a reset always writes its operator.
        double size = -1;
        QColor fill;
        QColor stroke;
        double width = -1;
        int cap = -1, join = -1;
        Qt::PenStyle dash = Qt::SolidLine;
        bool clipped = false;
    } st;
    std::set<const Face*> pageFaces;
    QByteArray pageImages;

    Impl(QIODevice& file, const kit::TPrinter& d)
        : out(file)
        , device(d)
    {
    }

    int reserve() { return ++objects; }
    void write(const QByteArray& bytes) { out.put({ Output::Kind::Raw, 0, {}, bytes }); }
    void object(int object, const QByteArray& body) { out.put({ Output::Kind::Object, object, {}, body }); }
    void stream(int object, const QByteArray& dict, const QByteArray& data, bool compress = true)
    {
        out.put({ compress ? Output::Kind::DeflatedStream : Output::Kind::Stream, object, dict, data });
    }

    FontUse& use(int index)
    {
        // A negative font index is treated as font 0, as the fallback path in text does.
        if (index < 0)
            index = 0;
        if (size_t(index) >= uses.size())
            uses.resize(size_t(index) + 1);
        FontUse& u = uses[size_t(index)];
        if (u.known)
            return u;
        u.known = true;
        const QFont& font = device.font(index);
        const QRawFont raw = QRawFont::fromFont(font);
        // A font sized in points has no pixel size, so the raw font's pixel size is used.
        u.size = font.pixelSize() > 0 ? font.pixelSize() : raw.pixelSize();
        // A font that cannot be embedded keeps a null face, and its texts are drawn as outlines.
        if (!embeddable(font, raw))
            return u;
        const QFontMetricsF metrics(font);
        u.lineWidth = metrics.lineWidth();
        if (font.underline())
            u.lines.push_back(metrics.underlinePos());
        // Underline position is below the baseline and positive in y-down page space. Strike-out
        // and overline positions are above it, hence negated.
        if (font.strikeOut())
            u.lines.push_back(-metrics.strikeOutPos());
        if (font.overline())
            u.lines.push_back(-metrics.overlinePos());
        const QByteArray name = pdfName(raw.familyName() + u'-' + raw.styleName());
        // Faces are shared by family and style name, so every size of one face uses one subset and
        // one resource.
        for (auto& f : faces)
            if (f->baseName == name)
                u.face = f.get();
        if (!u.face) {
            auto f = std::make_unique<Face>();
            // Resource names follow the order faces are first met: /F1, /F2 and so on.
            f->object = reserve();
            f->resource = "/F" + QByteArray::number(faces.size() + 1);
            f->raw = raw;
            f->raw.setPixelSize(raw.unitsPerEm());
            f->baseName = name;
            u.face = f.get();
            faces.push_back(std::move(f));
        }
        return u;
    }

    void endText()
    {
        if (st.inText)
            content += "ET\n";
        st.inText = false;
    }

    void setFill(const QColor& c)
    {
        if (st.fill != c) {
            colour(content, c, "rg");
            st.fill = c;
        }
    }

    // The glyphs of `text` in `face`; false when it lacks one.
    bool glyphsOf(Face& face, const QString& text, QByteArray& out)
    {
        advance_ = 0;
        // Four bytes per letter is the most code can write for one glyph; the array is cut to the
        // used length at the end.
        out.resize(text.size() * 4); // the longest the codes can be
        char* p = out.data();
        for (QChar c : text) {
            const char16_t u = c.unicode();
            // Below U+0300 no letter is a combining mark or surrogate, so the category lookup is
            // skipped. Marks and surrogates need shaping, so the text falls back to outlines.
            if (u >= 0x300 && (c.isSurrogate() || c.category() == QChar::Mark_NonSpacing))
                return false;
            Face::Glyph& g = u < 256 ? face.latin[u] : face.other[u];
            // Misses are remembered too (looked with index 0), so each letter is looked up once
            // per face.
            if (!g.looked) {
                g.looked = true;
                const QList<quint32> index = face.raw.glyphIndexesForString(QString(c));
                if (index.size() == 1)
                    g.index = index.front();
                if (g.index != 0)
                    g.advance = face.raw.advancesForGlyphIndexes(index).value(0).x();
            }
            if (g.index == 0)
                return false;
            p = code(p, g.index);
            advance_ += g.advance;
            // A glyph is added to the used map once, with the letter first seen for it, for the
            // subset and the ToUnicode map.
            if (!g.used) {
                g.used = true;
                face.used.emplace(g.index, u);
            }
        }
        out.truncate(p - out.constData());
        return true;
    }

    void text(const kit::PageRecord::Text& t)
    {
        if (t.text.isEmpty())
            return;
        FontUse& u = use(t.font);
        // pos is the text's top-left, so the ascent is added to reach the baseline.
        const double baseline = t.pos.y() + t.ascent;
        if (u.face && glyphsOf(*u.face, t.text, codes)) {
            if (!st.inText) {
                // The -1 in the text matrix flips y back, so glyphs stand upright inside the page
                // matrix whose y axis points down.
                content += "BT\n1 0 0 -1 ";
                num(content, t.pos.x());
                num(content, baseline);
                content += "Tm\n";
                st.inText = true;
                st.face = nullptr;
                st.lineX = rounded(t.pos.x());
                st.lineY = rounded(baseline);
            } else {
                // From the start of the text before, in text space (whose
                // y axis points up).
                const double dx = rounded(t.pos.x() - st.lineX);
                const double dy = rounded(baseline - st.lineY);
                num(content, dx);
                num(content, -dy);
                content += "Td\n";
                // Adding the rounded steps keeps lineX and lineY equal to the reader's position,
                // so rounding never builds up along a line.
                st.lineX += dx;
                st.lineY += dy;
            }
            setFill(t.colour);
            // Tf is written only when face or size change; st.face is cleared at each BT, so the
            // first text of a text object always sets it.
            if (st.face != u.face || st.size != u.size) {
                content += u.face->resource;
                content += ' ';
                num(content, u.size);
                content += "Tf\n";
                st.face = u.face;
                st.size = u.size;
            }
            // Only faces used on this page go into its font resources.
            pageFaces.insert(u.face);
            content += '(';
            content += codes;
            content += ") Tj\n";
            if (!u.lines.empty()) {
                const double width = advance_ * u.size / u.face->raw.unitsPerEm();
                // Rectangles cannot be drawn inside a text object, so the text object ends first.
                endText();
                for (double offset : u.lines) {
                    rect(QRectF(t.pos.x(), baseline + offset - u.lineWidth / 2, width, u.lineWidth));
                    content += "f\n";
                }
            }
            return;
        }
        // A letter the font lacks: the outlines of the font the system
        // falls back on.
        endText();
        setFill(t.colour);
        QPainterPath path;
        // addText places the text by its baseline, the same point the glyph branch uses.
        path.addText(QPointF(t.pos.x(), baseline), device.font(t.font < 0 ? 0 : t.font), t.text);
        pathOps(path);
        // The path's own fill rule decides between nonzero (f) and even-odd (f*) filling.
        content += path.fillRule() == Qt::WindingFill ? "f\n" : "f*\n";
    }

    void pathOps(const QPainterPath& path)
    {
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.isMoveTo()) {
                num(content, e.x);
                num(content, e.y);
                content += "m\n";
            } else if (e.isLineTo()) {
                num(content, e.x);
                num(content, e.y);
                content += "l\n";
            } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                for (int k = 0; k < 3; ++k) {
                    const QPainterPath::Element c = path.elementAt(i + k);
                    num(content, c.x);
                    num(content, c.y);
                }
                content += "c\n";
                i += 2;
            }
        }
    }

    // Sets the stroke to `pen`; false for no pen.
    bool setPen(const QPen& pen)
    {
        if (pen.style() == Qt::NoPen)
            return false;
        if (st.stroke != pen.color()) {
            colour(content, pen.color(), "RG");
            st.stroke = pen.color();
        }
        const double w = pen.widthF();
        if (st.width != w) {
            num(content, w);
            content += "w\n";
            st.width = w;
        }
        // PDF cap codes: 0 butt, 1 round, 2 projecting square, which is taken for any other Qt
        // cap.
        const int cap = pen.capStyle() == Qt::FlatCap ? 0 : pen.capStyle() == Qt::RoundCap ? 1 : 2;
        if (st.cap != cap) {
            content += QByteArray::number(cap) + " J\n";
            st.cap = cap;
        }
        // PDF join codes: 0 miter, 1 round, 2 bevel, which is taken for any other Qt join.
        const int join = pen.joinStyle() == Qt::MiterJoin ? 0 : pen.joinStyle() == Qt::RoundJoin ? 1 : 2;
        if (st.join != join) {
            content += QByteArray::number(join) + " j\n";
            st.join = join;
        }
        if (st.dash != pen.style()) {
            // Qt's dash patterns, in pen widths.
            std::vector<double> dashes;
            switch (pen.style()) {
            case Qt::DashLine:
                dashes = { 4, 2 };
                break;
            case Qt::DotLine:
                dashes = { 1, 2 };
                break;
            case Qt::DashDotLine:
                dashes = { 4, 2, 1, 2 };
                break;
            case Qt::DashDotDotLine:
                dashes = { 4, 2, 1, 2, 1, 2 };
                break;
            case Qt::CustomDashLine:
                for (qreal d : pen.dashPattern())
                    dashes.push_back(d);
                break;
            default:
                break;
            }
            // A solid pen writes an empty array, which clears any earlier dash.
            content += '[';
            for (double d : dashes)
                num(content, d * std::max(1.0, w));
            content += "] 0 d\n";
            st.dash = pen.style();
        }
        return true;
    }

    void rect(const QRectF& r)
    {
        num(content, r.x());
        num(content, r.y());
        num(content, r.width());
        num(content, r.height());
        content += "re ";
    }

    void picture(const kit::PageRecord::Picture& p)
    {
        endText();
        // RGB888 rows are copied without their line padding, so the stream holds width x height x
        // 3 bytes.
        const QImage rgb = p.image.convertToFormat(QImage::Format_RGB888);
        QByteArray pixels;
        pixels.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
        for (int y = 0; y < rgb.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
        const QByteArray size = " /Width " + QByteArray::number(rgb.width()) + " /Height "
            + QByteArray::number(rgb.height()) + " /BitsPerComponent 8";
        QByteArray mask;
        // Alpha goes into a separate grey image used as soft mask, reserved before the image so
        // the image's dictionary can refer to it.
        if (p.image.hasAlphaChannel()) {
            const QImage alpha = p.image.convertToFormat(QImage::Format_ARGB32);
            QByteArray a;
            a.reserve(qsizetype(alpha.width()) * alpha.height());
            for (int y = 0; y < alpha.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
                for (int x = 0; x < alpha.width(); ++x)
                    a += char(qAlpha(line[x]));
            }
            const int m = reserve();
            stream(m, "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray" + size, a);
            mask = " /SMask " + QByteArray::number(m) + " 0 R";
        }
        const int image = reserve();
        stream(image, "/Type /XObject /Subtype /Image /ColorSpace /DeviceRGB" + size + mask, pixels);
        // Named after its object number, so the name is unique across the document.
        const QByteArray name = "/Im" + QByteArray::number(image);
        pageImages += name + ' ' + QByteArray::number(image) + " 0 R ";
        // Images are drawn in the unit square. Width, negative height, and the origin at the
        // target's bottom edge undo the page's flipped y axis, so the image stands upright.
        content += "q ";
        num(content, p.target.width());
        content += "0 0 ";
        num(content, -p.target.height());
        num(content, p.target.x());
        num(content, p.target.y() + p.target.height());
        content += "cm " + name + " Do Q\n";
    }

    void clip(const QRectF& r)
    {
        endText();
        // A clip can only be undone by restoring the saved state, which also restores colours, pen
        // and font. The tracked state is reset so they are written again.
        if (st.clipped) {
            content += "Q\n";
            st = State();
        }
        // An empty rectangle only removes the clip.
        if (r.isEmpty())
            return;
        content += "q ";
        rect(r);
        // W sets the clip, and n ends the path without painting it.
        content += "W n\n";
        st.clipped = true;
    }

    void drawPage(const kit::PageRecord& page)
    {
        content.truncate(0); // keeps its room for the next page
        // Each page content starts from the page matrix, so all coordinates below are in page
        // pixels.
        content += matrix;
        // The tracked state is reset each page, since each content stream starts from PDF's
        // default state.
        st = State();
        pageFaces.clear();
        pageImages.clear();
        for (const kit::PageRecord::Op& op : page.ops()) {
            if (const auto* t = std::get_if<kit::PageRecord::Text>(&op)) {
                text(*t);
            } else if (const auto* l = std::get_if<kit::PageRecord::Line>(&op)) {
                endText();
                if (!setPen(l->pen))
                    continue;
                num(content, l->line.x1());
                num(content, l->line.y1());
                content += "m ";
                num(content, l->line.x2());
                num(content, l->line.y2());
                content += "l S\n";
            } else if (const auto* b = std::get_if<kit::PageRecord::Box>(&op)) {
                endText();
                const bool filled = b->fill.isValid();
                if (filled)
                    setFill(b->fill);
                const bool stroked = setPen(b->pen);
                if (!filled && !stroked)
                    continue;
                rect(b->rect);
                content += filled && stroked ? "B\n" : filled ? "f\n" : "S\n";
            } else if (const auto* p = std::get_if<kit::PageRecord::Picture>(&op)) {
                picture(*p);
            } else if (const auto* c = std::get_if<kit::PageRecord::Clip>(&op)) {
                clip(c->rect);
            }
        }
        // Any open text object and clip are closed before the final Q that ends the page matrix.
        endText();
        if (st.clipped)
            content += "Q\n";
        content += "Q\n";
    }

    void writeFace(const Face& f)
    {
        std::set<quint32> used;
        for (const auto& [glyph, letter] : f.used)
            used.insert(glyph);
        const QByteArray file = subsetFont(f.raw, used);
        // A six-letter tag marks the font as a subset.
        QByteArray tag;
        // The tag is the object number in base 26 as six letters, lowest digit first; object 4
        // gives "EAAAAA".
        for (int i = 0, n = f.object; i < 6; ++i, n /= 26)
            tag += char('A' + n % 26);
        const QByteArray name = "/" + tag + '+' + f.baseName;
        // PDF measures glyph widths and font metrics in thousandths of an em; with 2048 units per
        // em, an advance of 1139 becomes 556.15.
        const double scale = 1000.0 / f.raw.unitsPerEm();
        const QByteArray head = f.raw.fontTable("head");
        const QByteArray hhea = f.raw.fontTable("hhea");
        auto s16 = [](const QByteArray& b, qsizetype at) { return double(qint16(be16(b, at))); };

        // These numbers are reserved only now, in finish, so every face gets its objects after all
        // the pages.
        const int cid = reserve(), descriptor = reserve(), fontFile = reserve(), toUnicode = reserve();
        QByteArray widths;
        // Each used glyph gets its own width entry, in glyph-number order.
        for (const auto& [glyph, letter] : f.used) {
            widths += QByteArray::number(glyph) + " [";
            const QList<quint32> g { glyph };
            num(widths, f.raw.advancesForGlyphIndexes(g).value(0).x() * scale);
            widths += "] ";
        }
        // With Identity-H encoding and an identity CIDToGIDMap, the two-byte codes written by code
        // are the glyph numbers themselves.
        object(f.object,
            "<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding /Identity-H /DescendantFonts ["
                + QByteArray::number(cid) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>");
        object(cid,
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name
                + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                + QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /W [" + widths + "] >>");
        QByteArray d = "<< /Type /FontDescriptor /FontName " + name + " /Flags 32 /FontBBox [";
        // head offsets 36 to 42 are the font's bounding box: xMin, yMin, xMax, yMax.
        for (int at : { 36, 38, 40, 42 })
            num(d, s16(head, at) * scale);
        d += "] /ItalicAngle 0 /Ascent ";
        // hhea offsets 4 and 6 are the ascender and descender.
        num(d, s16(hhea, 4) * scale);
        d += "/Descent ";
        num(d, s16(hhea, 6) * scale);
        d += "/CapHeight ";
        num(d, s16(hhea, 4) * scale);
        d += "/StemV 80 /FontFile2 " + QByteArray::number(fontFile) + " 0 R >>";
        object(descriptor, d);
        // Length1 gives the font file's length before deflating.
        stream(fontFile, "/Length1 " + QByteArray::number(file.size()), file);

        QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                          "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        auto it = f.used.begin();
        while (it != f.used.end()) {
            QByteArray block;
            int n = 0;
            // bfchar blocks hold at most 100 entries, so 250 used glyphs give blocks of 100, 100
            // and 50.
            for (; it != f.used.end() && n < 100; ++it, ++n) {
                block += '<';
                hex4(block, it->first);
                block += "> <";
                hex4(block, it->second);
                block += ">\n";
            }
            cmap += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        stream(toUnicode, {}, cmap);
    }
};

// ------------------------------------------------------------------ API

bool PdfPages::drawsPlainGlyphs(const QFont& font, const QRawFont& raw)
{
    // Decorations, spacing and stretch change what is drawn beyond the glyphs themselves.
    if (font.underline() || font.strikeOut() || font.overline())
        return false;
    if (font.letterSpacing() != 0 || font.wordSpacing() != 0 || (font.stretch() != 0 && font.stretch() != 100))
        return false;
    // A bold font whose face is lighter would be emboldened by the painter; the glyphs alone would
    // look lighter.
    if (font.weight() >= QFont::DemiBold && raw.weight() < QFont::DemiBold)
        return false;
    // An italic or oblique font is accepted only when the face itself is slanted.
    return font.style() == QFont::StyleNormal || raw.style() != QFont::StyleNormal;
}

bool PdfPages::canEmbed(const kit::TPrinter& device)
{
    // One font that cannot be embedded is enough for false, and then the whole document goes
    // through Qt's PDF writer instead.
    for (const QFont& f : device.fontTable())
        if (!embeddable(f, QRawFont::fromFont(f)))
            return false;
    return true;
}

PdfPages::PdfPages(QIODevice& out, const kit::TPrinter& device, const QString& title, const QString& creator)
    : d(std::make_unique<Impl>(out, device))
{
    // kx and ky turn device pixels into points: at 300 dpi kx is 0.24.
    const double kx = 72.0 / device.nLogPixX();
    const double ky = 72.0 / device.nLogPixY();
    d->sheetW = device.paperSize().width() * kx;
    d->sheetH = device.paperSize().height() * ky;
    const QRect area = device.printableRect();
    // The matrix flips y and puts the printable area's top-left at its place on the sheet. For A4
    // at 300 dpi (2480x3508 pixels) with the area at (50, 60), the sheet is 595.2x841.92 points
    // and the origin is at 12, 827.52.
    d->matrix = "q ";
    num(d->matrix, kx);
    d->matrix += "0 0 ";
    num(d->matrix, -ky);
    num(d->matrix, area.x() * kx);
    num(d->matrix, d->sheetH - area.y() * ky);
    d->matrix += "cm\n";

    // Catalog and page tree are reserved first but written only by finish, once every page is
    // known.
    d->catalog = d->reserve();
    d->pageTree = d->reserve();
    d->info = d->reserve();
    // The header is queued first, so it is the first thing in the file.
    d->write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    d->object(d->info,
        "<< /Title " + pdfText(title) + " /Creator " + pdfText(creator) + " /Producer " + pdfText(creator) + " >>");
}

PdfPages::~PdfPages() = default;

bool PdfPages::addPage(const kit::PageRecord& page)
{
    d->drawPage(page);
    // Numbers are reserved after drawing, because pictures take their own object numbers while the
    // page is drawn.
    const int contents = d->reserve();
    d->stream(contents, {}, d->content);
    const int object = d->reserve();
    QByteArray fonts;
    // Only the faces this page used are listed, and each one once.
    for (const Impl::Face* f : d->pageFaces)
        fonts += f->resource + ' ' + QByteArray::number(f->object) + " 0 R ";
    QByteArray body = "<< /Type /Page /Parent " + QByteArray::number(d->pageTree) + " 0 R /MediaBox [0 0 ";
    num(body, d->sheetW);
    num(body, d->sheetH);
    body += "] /Resources << /Font << " + fonts + ">> /XObject << " + d->pageImages + ">> >> /Contents "
        + QByteArray::number(contents) + " 0 R >>";
    d->object(object, body);
    d->pages.push_back(object);
    // This reports only the writes done so far; pages still queued are checked by finish.
    return d->out.ok();
}

bool PdfPages::finish()
{
    // Faces come last because only now is every glyph the pages used known.
    for (const auto& f : d->faces)
        d->writeFace(*f);
    QByteArray kids;
    kids.reserve(qsizetype(d->pages.size()) * 10);
    for (int p : d->pages)
        kids += QByteArray::number(p) + " 0 R\n";
    d->object(d->pageTree,
        "<< /Type /Pages /Count " + QByteArray::number(qsizetype(d->pages.size())) + " /Kids [\n" + kids + "] >>");
    d->object(d->catalog, "<< /Type /Catalog /Pages " + QByteArray::number(d->pageTree) + " 0 R >>");
    // After draining, the byte count is the position of the table and every object's offset is
    // known.
    d->out.drain();
    const qint64 xref = d->out.written();
    const std::vector<qint64>& offsets = d->out.offsets();
    const int size = d->objects + 1;
    // The table covers objects 0 up to the last reserved number.
    QByteArray table = "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    for (int i = 1; i < size; ++i) {
        // An object that was reserved but never written gets a free entry.
        const qint64 at = size_t(i) < offsets.size() ? offsets[size_t(i)] : 0;
        table += at == 0 ? QByteArray("0000000000 65535 f \n")
                         : QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    }
    table += "trailer\n<< /Size " + QByteArray::number(size) + " /Root " + QByteArray::number(d->catalog)
        + " 0 R /Info " + QByteArray::number(d->info) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    d->write(table);
    d->out.drain();
    // ok is read after the second drain, so it covers the table and trailer too.
    return d->out.ok();
}

} // namespace reports
