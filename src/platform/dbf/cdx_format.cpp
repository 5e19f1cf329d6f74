// Page images of the compact CDX format to and from memory (see the format
// notes in cdx_format.h). Every decoder checks each field against the page
// before using it: a damaged file gives a corrupt status, never a read outside
// the page.
#include "platform/dbf/cdx_format.h"

#include "platform/dbf/codepage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace dbf::cdx {

namespace {

// Offsets inside a header.
constexpr std::size_t kHdrRoot = 0;
constexpr std::size_t kHdrFree = 4;
constexpr std::size_t kHdrChanges = 8;
constexpr std::size_t kHdrKeyLength = 12;
constexpr std::size_t kHdrOptions = 14;
constexpr std::size_t kHdrSignature = 15;
constexpr std::size_t kHdrHeaderLength = 16;
constexpr std::size_t kHdrPageLength = 18;
constexpr std::size_t kHdrDescending = 502;
constexpr std::size_t kHdrForPos = 504;
constexpr std::size_t kHdrForLen = 506;
constexpr std::size_t kHdrKeyPos = 508;
constexpr std::size_t kHdrKeyLen = 510;
constexpr std::size_t kHdrPool = 512;
constexpr std::size_t kPoolSize = 512;

// Offsets inside a leaf header.
constexpr std::size_t kLeafFree = 12;
constexpr std::size_t kLeafRecMask = 14;
constexpr std::size_t kLeafDupMask = 18;
constexpr std::size_t kLeafTrailMask = 19;
constexpr std::size_t kLeafRecBits = 20;
constexpr std::size_t kLeafDupBits = 21;
constexpr std::size_t kLeafTrailBits = 22;
constexpr std::size_t kLeafBytes = 23;

Status corrupt(const std::string& what) { return Status::corruption(what); }

bool validPage(std::uint32_t offset, std::uint64_t fileSize)
{
    return offset % kPageSize == 0 && offset >= kPageSize && offset + static_cast<std::uint64_t>(kPageSize) <= fileSize;
}

bool validLink(std::uint32_t offset, std::uint64_t fileSize)
{
    return offset == kNoPage || validPage(offset, fileSize);
}

int bitsFor(std::uint32_t value)
{
    int bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits == 0 ? 1 : bits;
}

// Trailing fill bytes of a key (sort form and raw form agree on the fill).
std::size_t trailingFill(const std::uint8_t* key, std::size_t length, std::uint8_t fill)
{
    // Eight bytes at a time while they are all fill (long keys are mostly
    // fill at their end).
    const std::uint64_t fills = 0x0101010101010101ull * fill;
    std::size_t n = 0;
    for (; n + 8 <= length; n += 8) {
        std::uint64_t x = 0;
        std::memcpy(&x, key + length - n - 8, 8);
        if (x != fills)
            break;
    }
    while (n < length && key[length - 1 - n] == fill)
        ++n;
    return n;
}

std::size_t commonPrefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t length)
{
    // Eight bytes at a time while they agree (keys share long beginnings).
    std::size_t n = 0;
    for (; n + 8 <= length; n += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
            break;
    }
    while (n < length && a[n] == b[n])
        ++n;
    return n;
}

// How a leaf packs one key after previous (null for a leaf's first key):
// the bytes it shares with previous and the fill bytes it drops, each
// capped by its field's width, never overlapping.
struct EntryCounts {
    std::size_t dup = 0, trail = 0;
};
EntryCounts entryCounts(const std::uint8_t* previous, const std::uint8_t* key, const KeyFormat& f, const LeafLayout& l)
{
    const std::size_t dupCap = (1u << l.dupBits) - 1, trailCap = (1u << l.trailBits) - 1;
    const std::size_t kl = f.length;
    const std::size_t trail = std::min(trailingFill(key, kl, f.fill), trailCap);
    const std::size_t dup = previous ? std::min({ commonPrefix(previous, key, kl), dupCap, kl - trail }) : 0;
    return { dup, trail };
}

// One leaf entry's packed bits, little-endian over bytes bytes.
std::uint64_t readEntry(const std::uint8_t* e, std::size_t bytes)
{
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < bytes; ++k)
        v |= static_cast<std::uint64_t>(e[k]) << (8 * k);
    return v;
}

void writeEntry(std::uint8_t* e, std::size_t bytes, std::uint64_t v)
{
    for (std::size_t k = 0; k < bytes; ++k)
        e[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

std::uint64_t packEntry(const LeafLayout& l, std::uint32_t recno, const EntryCounts& c)
{
    return static_cast<std::uint64_t>(recno) | static_cast<std::uint64_t>(c.dup) << l.recBits
        | static_cast<std::uint64_t>(c.trail) << (l.recBits + l.dupBits);
}

// Puts stored key bytes (sort form) into a page: the collation maps byte by
// byte, so only the stored bytes are converted.
void storeKeyBytes(const KeyFormat& f, const std::uint8_t* sortForm, std::size_t n, std::uint8_t* out)
{
    if (f.collated)
        fromCollationWeights(sortForm, n, out);
    else
        std::memcpy(out, sortForm, n);
}

// Whether a leaf page's header holds exactly the packing l.
bool hasLayout(const std::uint8_t* p, const LeafLayout& l)
{
    return p[kLeafBytes] == l.bytes && p[kLeafRecBits] == l.recBits && p[kLeafDupBits] == l.dupBits
        && p[kLeafTrailBits] == l.trailBits && p[kLeafDupMask] == (1u << l.dupBits) - 1
        && p[kLeafTrailMask] == (1u << l.trailBits) - 1
        && getU32(p + kLeafRecMask) == (l.recBits >= 32 ? 0xFFFFFFFFu : (1u << l.recBits) - 1);
}

std::string expressionText(const std::uint8_t* pool, std::size_t pos, std::size_t len)
{
    const char* start = reinterpret_cast<const char*>(pool + pos);
    return std::string(start, strnlen(start, len));
}

} // namespace

Result<Header> decodeHeader(const std::uint8_t* b, std::uint64_t fileSize)
{
    Header h;
    h.root = getU32(b + kHdrRoot);
    h.freeList = getU32(b + kHdrFree);
    h.changes = getU32(b + kHdrChanges);
    h.keyLength = getU16(b + kHdrKeyLength);
    h.options = b[kHdrOptions];
    h.descending = getU16(b + kHdrDescending) != 0;
    if (h.keyLength == 0 || h.keyLength > kMaxKeyLength)
        return corrupt("key length " + std::to_string(h.keyLength) + " out of range");
    if (!(h.options & kOptCompact))
        return corrupt("not a compact index header (options " + std::to_string(h.options) + ")");
    if (!validPage(h.root, fileSize))
        return corrupt("root node offset " + std::to_string(h.root) + " outside the file");
    const std::size_t forPos = getU16(b + kHdrForPos), forLen = getU16(b + kHdrForLen);
    const std::size_t keyPos = getU16(b + kHdrKeyPos), keyLen = getU16(b + kHdrKeyLen);
    if (keyPos + keyLen > kPoolSize || forPos + forLen > kPoolSize)
        return corrupt("expression texts outside the header");
    h.keyExpression = expressionText(b + kHdrPool, keyPos, keyLen);
    h.forExpression = expressionText(b + kHdrPool, forPos, forLen);
    return h;
}

void encodeHeader(const Header& h, std::uint8_t* b)
{
    std::memset(b, 0, kHeaderSize);
    putU32(b + kHdrRoot, h.root);
    putU32(b + kHdrFree, h.freeList);
    putU32(b + kHdrChanges, h.changes);
    putU16(b + kHdrKeyLength, h.keyLength);
    b[kHdrOptions] = h.options;
    b[kHdrSignature] = 1;
    putU16(b + kHdrHeaderLength, static_cast<std::uint16_t>(kHeaderSize));
    putU16(b + kHdrPageLength, static_cast<std::uint16_t>(kPageSize));
    putU16(b + kHdrDescending, h.descending ? 1 : 0);
    // The pool holds the key text then the FOR text, each NUL-terminated;
    // texts that would not fit are cut (the caller checks lengths first).
    const std::size_t keyLen = std::min(h.keyExpression.size(), kPoolSize / 2 - 1) + 1;
    const std::size_t forLen = std::min(h.forExpression.size(), kPoolSize - keyLen - 1) + 1;
    std::memcpy(b + kHdrPool, h.keyExpression.data(), keyLen - 1);
    std::memcpy(b + kHdrPool + keyLen, h.forExpression.data(), forLen - 1);
    putU16(b + kHdrForPos, static_cast<std::uint16_t>(keyLen));
    putU16(b + kHdrForLen, static_cast<std::uint16_t>(forLen));
    putU16(b + kHdrKeyPos, 0);
    putU16(b + kHdrKeyLen, static_cast<std::uint16_t>(keyLen));
}

namespace {
std::atomic<LeafLayoutRule> layoutRule { nullptr };
}

LeafLayout formatLeafLayout(std::uint16_t keyLength, std::uint32_t maxRecno)
{
    // The duplicate and trailing counts can each reach the key length; the
    // record number takes what is left of three bytes, or of as many more
    // as it needs.
    const int countBits = bitsFor(keyLength);
    const int recBits = bitsFor(maxRecno);
    int bytes = 3;
    while (bytes * 8 - 2 * countBits < recBits)
        ++bytes;
    LeafLayout l;
    l.bytes = static_cast<std::uint8_t>(bytes);
    l.dupBits = l.trailBits = static_cast<std::uint8_t>(countBits);
    // The record-number mask is four bytes: bits beyond 32 stay unused.
    l.recBits = static_cast<std::uint8_t>(std::min(32, bytes * 8 - 2 * countBits));
    return l;
}

LeafLayout leafLayout(std::uint16_t keyLength, std::uint32_t maxRecno)
{
    if (const LeafLayoutRule rule = layoutRule.load(std::memory_order_relaxed))
        return rule(keyLength, maxRecno);
    return formatLeafLayout(keyLength, maxRecno);
}

LeafLayoutRule setLeafLayoutRule(LeafLayoutRule rule) { return layoutRule.exchange(rule); }

namespace {
std::atomic<std::uint32_t> leafSpaceBuilt { kLeafSpace - kLeafSpace / 10 };
}

std::uint32_t builtLeafSpace() { return leafSpaceBuilt.load(std::memory_order_relaxed); }

std::uint32_t setBuiltLeafSpace(std::uint32_t bytes) { return leafSpaceBuilt.exchange(bytes); }

void toSortForm(const KeyFormat& f, const std::uint8_t* raw, std::uint8_t* out)
{
    if (f.collated)
        toCollationWeights(raw, f.length, out);
    else if (out != raw)
        std::memcpy(out, raw, f.length);
}

void toRawForm(const KeyFormat& f, const std::uint8_t* sortForm, std::uint8_t* out)
{
    if (f.collated)
        fromCollationWeights(sortForm, f.length, out);
    else if (out != sortForm)
        std::memcpy(out, sortForm, f.length);
}

namespace {

// Reads the entries of a checked leaf page, keys in sort form: the page's
// packing is read once, and a key is built from the one before it.
class LeafReader {
public:
    struct Entry {
        std::uint32_t recno = 0;
        std::size_t dup = 0, trail = 0, stored = 0;
    };

    LeafReader(const std::uint8_t* p, const KeyFormat& f)
        : p_(p)
        , kl_(f.length)
        , bytes_(p[kLeafBytes])
        , recBits_(p[kLeafRecBits])
        , dupBits_(p[kLeafDupBits])
        , recMask_(getU32(p + kLeafRecMask))
        , dupMask_(p[kLeafDupMask])
        , trailMask_(p[kLeafTrailMask])
        , weights_(f.collated ? collationTable() : nullptr)
        , fill_(f.collated ? collationWeight(f.fill) : f.fill)
    {
    }

    // Entry i's fields; keyEnd moves down past its stored bytes.
    Entry entry(std::size_t i, std::size_t& keyEnd) const
    {
        const std::uint64_t v = readEntry(p_ + kLeafDataStart + i * bytes_, bytes_);
        Entry e;
        e.recno = static_cast<std::uint32_t>(v & recMask_);
        e.dup = static_cast<std::size_t>((v >> recBits_) & dupMask_);
        e.trail = static_cast<std::size_t>((v >> (recBits_ + dupBits_)) & trailMask_);
        e.stored = kl_ - e.dup - e.trail;
        keyEnd -= e.stored;
        return e;
    }
    // Builds the entry's key in key, which holds the first e.dup bytes of
    // the previous one; its stored bytes begin at keyEnd.
    void build(const Entry& e, std::size_t keyEnd, std::uint8_t* key) const
    {
        const std::uint8_t* stored = p_ + keyEnd;
        if (weights_)
            for (std::size_t k = 0; k < e.stored; ++k)
                key[e.dup + k] = weights_[stored[k]];
        else
            std::memcpy(key + e.dup, stored, e.stored);
        std::memset(key + e.dup + e.stored, fill_, e.trail);
    }

private:
    const std::uint8_t* p_;
    std::size_t kl_, bytes_;
    unsigned recBits_, dupBits_;
    std::uint32_t recMask_, dupMask_, trailMask_;
    const unsigned char* weights_;
    std::uint8_t fill_;
};

// decodeNode, and checkNode when withKeys is false (every check, no key
// built).
Status decode(
    const std::uint8_t* p, std::uint32_t offset, const KeyFormat& f, std::uint64_t fileSize, Node& n, bool withKeys)
{
    // Built only when something is wrong: decoding is on every cache miss.
    const auto where = [offset]() { return "node at " + std::to_string(offset) + ": "; };
    n.offset = offset;
    n.attributes = getU16(p);
    const std::size_t count = getU16(p + 2);
    n.left = getU32(p + 4);
    n.right = getU32(p + 8);
    n.keys.clear();
    n.recnos.clear();
    n.children.clear();
    n.packedBytes = Node::kUnknownSize;
    if (n.attributes > (kAttrRoot | kAttrLeaf))
        return corrupt(where() + "unknown node attributes " + std::to_string(n.attributes));
    if (!validLink(n.left, fileSize) || !validLink(n.right, fileSize) || n.left == offset || n.right == offset)
        return corrupt(where() + "sibling pointer outside the file");
    const std::size_t kl = f.length;
    if (!n.leaf()) {
        if (count == 0 || count > interiorCapacity(f.length))
            return corrupt(where() + "key count " + std::to_string(count) + " beyond the node");
        if (withKeys) {
            n.keys.reserve((count + 1) * kl); // room for an entry more, without moving
            n.keys.resize(count * kl);
            n.recnos.resize(count);
            n.children.resize(count);
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = p + kInteriorDataStart + i * (kl + 8);
            const std::uint32_t child = getU32BE(e + kl + 4);
            if (!validPage(child, fileSize) || child == offset)
                return corrupt(where() + "child pointer outside the file");
            if (withKeys) {
                toSortForm(f, e, n.keys.data() + i * kl);
                n.recnos[i] = getU32BE(e + kl);
                n.children[i] = child;
            }
        }
        return {};
    }
    const std::uint32_t recMask = getU32(p + kLeafRecMask);
    const std::uint32_t dupMask = p[kLeafDupMask];
    const std::uint32_t trailMask = p[kLeafTrailMask];
    const unsigned recBits = p[kLeafRecBits], dupBits = p[kLeafDupBits], trailBits = p[kLeafTrailBits];
    const std::size_t bytes = p[kLeafBytes];
    if (count == 0) {
        return {};
    }
    if (bytes == 0 || bytes > 8 || recBits > 32 || dupBits > 8 || trailBits > 8
        || recBits + dupBits + trailBits > bytes * 8)
        return corrupt(where() + "bad leaf entry layout");
    if (count * bytes > kLeafSpace)
        return corrupt(where() + "key count " + std::to_string(count) + " beyond the node");
    if (withKeys) {
        n.keys.reserve((count + 1) * kl); // room for an entry more, without moving
        n.keys.resize(count * kl);
        n.recnos.resize(count);
    }
    std::uint32_t maxRecno = 0;
    std::size_t storedTotal = 0;
    // Keys are rebuilt in sort form directly: the shared beginning comes
    // from the previous key (already converted) and only the stored bytes
    // need converting, since the collation maps byte by byte.
    const LeafReader reader(p, f);
    std::size_t keyEnd = kPageSize; // stored key bytes run backwards from here
    const std::size_t entriesEnd = kLeafDataStart + count * bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t v = readEntry(p + kLeafDataStart + i * bytes, bytes);
        const std::uint32_t recno = static_cast<std::uint32_t>(v & recMask);
        const std::size_t dup = static_cast<std::size_t>((v >> recBits) & dupMask);
        const std::size_t trail = static_cast<std::size_t>((v >> (recBits + dupBits)) & trailMask);
        if (dup + trail > kl || (i == 0 && dup != 0))
            return corrupt(where() + "wrong key length in entry " + std::to_string(i));
        const std::size_t stored = kl - dup - trail;
        if (keyEnd < entriesEnd + stored)
            return corrupt(where() + "key bytes overlap the entries");
        keyEnd -= stored;
        maxRecno = std::max(maxRecno, recno);
        storedTotal += stored;
        if (!withKeys)
            continue;
        std::uint8_t* out = n.keys.data() + i * kl;
        if (dup > 0)
            std::memcpy(out, out - kl, dup);
        reader.build({ recno, dup, trail, stored }, keyEnd, out);
        n.recnos[i] = recno;
    }
    // The page's own size bounds what the entries need when it is packed as
    // this engine packs (its keys share no more than they have in common and
    // drop no more than their fill); kept so that an insert need not go over
    // the keys again.
    if (withKeys && hasLayout(p, leafLayout(f.length, maxRecno))) {
        n.packedBytes = count * bytes + storedTotal;
        n.maxRecno = maxRecno;
    }
    return {};
}

} // namespace

Status decodeNode(const std::uint8_t* p, std::uint32_t offset, const KeyFormat& f, std::uint64_t fileSize, Node& n)
{
    return decode(p, offset, f, fileSize, n, true);
}

Status checkNode(const std::uint8_t* p, std::uint32_t offset, const KeyFormat& f, std::uint64_t fileSize, Node& outline)
{
    return decode(p, offset, f, fileSize, outline, false);
}

void leafPageEntry(const std::uint8_t* p, const KeyFormat& f, std::size_t i, std::uint8_t* key, std::size_t& keyEnd,
    std::uint32_t& recno)
{
    const LeafReader reader(p, f);
    const LeafReader::Entry e = reader.entry(i, keyEnd);
    reader.build(e, keyEnd, key);
    recno = e.recno;
}

std::size_t searchLeafPage(const std::uint8_t* p, const KeyFormat& f, const std::uint8_t* key, std::size_t length,
    std::uint32_t recno, std::uint8_t* out, std::uint32_t& outRecno, std::size_t& keyEnd)
{
    const std::size_t count = getU16(p + 2);
    const std::size_t kl = f.length;
    keyEnd = kPageSize;
    // How far the previous entry's key (below the one sought) agrees with
    // it: an entry sharing more than that with the previous one is below it
    // too, and one sharing less or as much is compared from there on only.
    std::size_t matched = 0;
    const LeafReader reader(p, f);
    for (std::size_t i = 0; i < count; ++i) {
        const LeafReader::Entry e = reader.entry(i, keyEnd);
        reader.build(e, keyEnd, out);
        const std::uint32_t r = e.recno;
        const std::size_t dup = e.dup;
        if (i > 0 && dup > matched && matched < length)
            continue;
        const std::size_t from = std::min(dup, length);
        const std::size_t same = from + commonPrefix(out + from, key + from, length - from);
        int c = same == length ? 0 : (out[same] < key[same] ? -1 : 1);
        if (c == 0)
            c = length < kl ? (recno == 0 ? 0 : -1) : (r < recno ? -1 : (r > recno ? 1 : 0));
        if (c >= 0) {
            outRecno = r;
            return i;
        }
        matched = same;
    }
    return count;
}

std::size_t searchInteriorPage(
    const std::uint8_t* p, const KeyFormat& f, const std::uint8_t* key, std::size_t length, std::uint32_t recno)
{
    const std::size_t kl = f.length, count = getU16(p + 2);
    std::array<std::uint8_t, kMaxKeyLength> sortForm;
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const std::uint8_t* e = p + kInteriorDataStart + mid * (kl + 8);
        toSortForm(f, e, sortForm.data());
        int c = std::memcmp(sortForm.data(), key, length);
        if (c == 0 && length < kl)
            c = recno == 0 ? 0 : -1;
        else if (c == 0) {
            const std::uint32_t r = getU32BE(e + kl);
            c = r < recno ? -1 : (r > recno ? 1 : 0);
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::size_t storedKeyBytes(
    const std::uint8_t* previous, const std::uint8_t* key, const KeyFormat& f, const LeafLayout& l)
{
    const EntryCounts c = entryCounts(previous, key, f, l);
    return f.length - c.dup - c.trail;
}

std::size_t leafBytes(const Node& n, const KeyFormat& f)
{
    if (n.count() == 0)
        return 0;
    std::uint32_t maxRecno = 0;
    for (std::uint32_t r : n.recnos)
        maxRecno = std::max(maxRecno, r);
    const LeafLayout l = leafLayout(f.length, maxRecno);
    const std::size_t kl = f.length;
    std::size_t total = n.count() * l.bytes;
    for (std::size_t i = 0; i < n.count(); ++i) {
        const std::uint8_t* key = n.keys.data() + i * kl;
        total += storedKeyBytes(i == 0 ? nullptr : key - kl, key, f, l);
    }
    return total;
}

bool encodeNode(const Node& n, const KeyFormat& f, std::uint8_t* p)
{
    std::memset(p, 0, kPageSize);
    putU16(p, n.attributes);
    putU16(p + 2, static_cast<std::uint16_t>(n.count()));
    putU32(p + 4, n.left);
    putU32(p + 8, n.right);
    const std::size_t kl = f.length;
    if (!n.leaf()) {
        if (n.count() > interiorCapacity(f.length))
            return false;
        for (std::size_t i = 0; i < n.count(); ++i) {
            std::uint8_t* e = p + kInteriorDataStart + i * (kl + 8);
            toRawForm(f, n.keys.data() + i * kl, e);
            putU32BE(e + kl, n.recnos[i]);
            putU32BE(e + kl + 4, n.children[i]);
        }
        return true;
    }
    std::uint32_t maxRecno = 0;
    for (std::uint32_t r : n.recnos)
        maxRecno = std::max(maxRecno, r);
    const LeafLayout l = leafLayout(f.length, maxRecno);
    putU32(p + kLeafRecMask, l.recBits >= 32 ? 0xFFFFFFFFu : (1u << l.recBits) - 1);
    p[kLeafDupMask] = static_cast<std::uint8_t>((1u << l.dupBits) - 1);
    p[kLeafTrailMask] = static_cast<std::uint8_t>((1u << l.trailBits) - 1);
    p[kLeafRecBits] = l.recBits;
    p[kLeafDupBits] = l.dupBits;
    p[kLeafTrailBits] = l.trailBits;
    p[kLeafBytes] = l.bytes;
    std::size_t keyEnd = kPageSize;
    const std::size_t entriesEnd = kLeafDataStart + n.count() * l.bytes;
    if (entriesEnd > kPageSize)
        return false;
    for (std::size_t i = 0; i < n.count(); ++i) {
        const std::uint8_t* key = n.keys.data() + i * kl;
        const EntryCounts c = entryCounts(i == 0 ? nullptr : key - kl, key, f, l);
        const std::size_t stored = kl - c.dup - c.trail;
        if (keyEnd < entriesEnd + stored)
            return false;
        keyEnd -= stored;
        storeKeyBytes(f, key + c.dup, stored, p + keyEnd);
        writeEntry(p + kLeafDataStart + i * l.bytes, l.bytes, packEntry(l, n.recnos[i], c));
    }
    putU16(p + kLeafFree, static_cast<std::uint16_t>(keyEnd - entriesEnd));
    return true;
}

LeafPageInsert insertIntoLeafPage(std::uint8_t* p, const KeyFormat& f, const std::uint8_t* key, std::uint32_t recno)
{
    const std::size_t count = getU16(p + 2);
    if (count == 0)
        return LeafPageInsert::refused;
    const std::size_t kl = f.length;
    const std::size_t bytes = p[kLeafBytes];
    const LeafReader reader(p, f);
    // Walk the entries: keys are built (two buffers, the previous one and
    // the current one) only up to the place of the new entry; past it only
    // the record numbers and the stored lengths are read.
    std::array<std::uint8_t, kMaxKeyLength> first, second;
    std::uint8_t* previous = first.data();
    std::uint8_t* current = second.data();
    std::size_t at = count, atEnd = kPageSize, keyEnd = kPageSize;
    EntryCounts atCounts;
    std::uint32_t atRecno = 0, maxRecno = recno;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = keyEnd;
        const LeafReader::Entry e = reader.entry(i, keyEnd);
        const std::uint32_t r = e.recno;
        maxRecno = std::max(maxRecno, r);
        if (at != count)
            continue;
        std::memcpy(current, previous, e.dup);
        reader.build(e, keyEnd, current);
        int c = std::memcmp(current, key, kl);
        if (c == 0)
            c = r < recno ? -1 : (r > recno ? 1 : 0);
        if (c == 0)
            return LeafPageInsert::present;
        if (c > 0) {
            at = i;
            atEnd = end;
            atCounts = { e.dup, e.trail };
            atRecno = r;
        } else {
            std::swap(previous, current);
        }
    }
    if (at == count)
        return LeafPageInsert::refused;
    // The page must already be packed as the leaf with the new entry packs.
    const LeafLayout l = leafLayout(f.length, maxRecno);
    if (!hasLayout(p, l))
        return LeafPageInsert::refused;
    const EntryCounts fresh = entryCounts(at > 0 ? previous : nullptr, key, f, l);
    // The entry now after the new one shares at least as much with it as
    // with its old neighbour (the keys are in order): it loses the first
    // drop bytes of what it stores. A page packed otherwise is left to a
    // full repacking.
    const EntryCounts next = entryCounts(key, current, f, l);
    if (next.trail != atCounts.trail || next.dup < atCounts.dup)
        return LeafPageInsert::refused;
    const std::size_t freshStored = kl - fresh.dup - fresh.trail;
    const std::size_t drop = next.dup - atCounts.dup;
    const std::size_t entriesEnd = kLeafDataStart + count * bytes;
    if (keyEnd < entriesEnd || bytes + freshStored > keyEnd - entriesEnd + drop)
        return LeafPageInsert::refused;
    // Stored keys, from the new entry's place down: the new key's bytes,
    // then those of the entries after it as they were, less the dropped
    // ones.
    const std::size_t atStart = atEnd - (kl - atCounts.dup - atCounts.trail);
    std::array<std::uint8_t, kPageSize> moved;
    const std::size_t below = atStart - keyEnd;
    std::memcpy(moved.data(), p + keyEnd, below);
    std::memcpy(moved.data() + below, p + atStart + drop, atEnd - atStart - drop);
    const std::size_t movedBytes = atEnd - keyEnd - drop;
    const std::size_t newKeyEnd = atEnd - freshStored - movedBytes;
    std::memcpy(p + newKeyEnd, moved.data(), movedBytes);
    storeKeyBytes(f, key + fresh.dup, freshStored, p + atEnd - freshStored);
    // Entries: one more slot at the place.
    std::uint8_t* e = p + kLeafDataStart + at * bytes;
    std::memmove(e + bytes, e, (count - at) * bytes);
    writeEntry(e, bytes, packEntry(l, recno, fresh));
    writeEntry(e + bytes, bytes, packEntry(l, atRecno, next));
    const std::size_t newEntriesEnd = entriesEnd + bytes;
    std::memset(p + newEntriesEnd, 0, newKeyEnd - newEntriesEnd);
    putU16(p + 2, static_cast<std::uint16_t>(count + 1));
    putU16(p + kLeafFree, static_cast<std::uint16_t>(newKeyEnd - newEntriesEnd));
    return LeafPageInsert::inserted;
}

LeafPageErase eraseFromLeafPage(std::uint8_t* p, const KeyFormat& f, const std::uint8_t* key, std::uint32_t recno)
{
    const std::size_t count = getU16(p + 2);
    if (count < 2)
        return LeafPageErase::refused;
    const std::size_t kl = f.length;
    const std::size_t bytes = p[kLeafBytes];
    const LeafReader reader(p, f);
    // Every key is built (in turn in two buffers), so that the page's
    // packing can be checked against the one encodeNode() gives; the keys
    // before and after the entry are kept aside.
    std::array<std::array<std::uint8_t, kMaxKeyLength>, 2> keys;
    std::array<std::uint8_t, kMaxKeyLength> before, after;
    std::size_t at = count, atEnd = 0, keyEnd = kPageSize;
    LeafReader::Entry atEntry, next;
    std::uint32_t maxRecno = 0;
    const LeafLayout now = leafLayout(f.length, [&] {
        std::uint32_t m = 0;
        for (std::size_t i = 0, end = kPageSize; i < count; ++i)
            m = std::max(m, reader.entry(i, end).recno);
        return m;
    }());
    if (!hasLayout(p, now))
        return LeafPageErase::refused;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = keyEnd;
        const LeafReader::Entry e = reader.entry(i, keyEnd);
        std::uint8_t* current = keys[i % 2].data();
        const std::uint8_t* previous = i > 0 ? keys[(i + 1) % 2].data() : nullptr;
        if (previous)
            std::memcpy(current, previous, e.dup);
        reader.build(e, keyEnd, current);
        const EntryCounts c = entryCounts(previous, current, f, now);
        if (c.dup != e.dup || c.trail != e.trail)
            return LeafPageErase::refused; // packed otherwise: leave it to a full repacking
        if (at == count) {
            int order = std::memcmp(current, key, kl);
            if (order == 0)
                order = e.recno < recno ? -1 : (e.recno > recno ? 1 : 0);
            if (order > 0)
                return LeafPageErase::absent;
            if (order == 0) {
                if (previous)
                    std::memcpy(before.data(), previous, kl);
                at = i;
                atEnd = end;
                atEntry = e;
                continue;
            }
        } else if (i == at + 1) {
            next = e;
            std::memcpy(after.data(), current, kl);
        }
        maxRecno = std::max(maxRecno, e.recno);
    }
    if (at == count)
        return LeafPageErase::absent;
    if (at + 1 == count)
        return LeafPageErase::refused;
    const LeafLayout l = leafLayout(f.length, maxRecno);
    if (l.bytes != now.bytes || l.recBits != now.recBits || l.dupBits != now.dupBits || l.trailBits != now.trailBits)
        return LeafPageErase::refused;
    // The entry after the one taken out now follows the one before it: it
    // shares no more with it, so it stores grow bytes more.
    const EntryCounts fresh = entryCounts(at > 0 ? before.data() : nullptr, after.data(), f, l);
    if (fresh.trail != next.trail || fresh.dup > next.dup)
        return LeafPageErase::refused;
    const std::size_t grow = next.dup - fresh.dup;
    const std::size_t newStored = next.stored + grow;
    const std::size_t atStart = atEnd - atEntry.stored;
    const std::size_t nextStart = atStart - next.stored;
    const std::size_t below = nextStart - keyEnd; // stored bytes of the entries after those two
    const std::size_t entriesEnd = kLeafDataStart + count * bytes;
    const std::size_t newEntriesEnd = entriesEnd - bytes;
    if (atEnd < newStored + below + newEntriesEnd)
        return LeafPageErase::refused;
    const std::size_t newKeyEnd = atEnd - newStored - below;
    // As encodeNode() would pack it, and not small enough to join a
    // neighbour (see Tree::mergeIfSmall).
    const std::size_t used = kLeafSpace - (newKeyEnd - newEntriesEnd);
    if (used * 3 <= kLeafSpace)
        return LeafPageErase::refused;
    // The entries first: the stored keys may grow down into the slot the
    // entries give up.
    std::uint8_t* e = p + kLeafDataStart + at * bytes;
    std::memmove(e, e + bytes, (count - at - 1) * bytes);
    writeEntry(e, bytes, packEntry(l, next.recno, fresh));
    std::memmove(p + newKeyEnd, p + keyEnd, below);
    storeKeyBytes(f, after.data() + fresh.dup, newStored, p + atEnd - newStored);
    std::memset(p + newEntriesEnd, 0, newKeyEnd - newEntriesEnd);
    putU16(p + 2, static_cast<std::uint16_t>(count - 1));
    putU16(p + kLeafFree, static_cast<std::uint16_t>(newKeyEnd - newEntriesEnd));
    return LeafPageErase::erased;
}

std::array<std::uint8_t, 8> encodeNumber(double value)
{
    if (value == 0)
        value = 0.0; // one key for both zeros
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if (bits & (std::uint64_t { 1 } << 63))
        bits = ~bits;
    else
        bits |= std::uint64_t { 1 } << 63;
    std::array<std::uint8_t, 8> out {};
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * (7 - i)));
    return out;
}

double decodeNumber(const std::uint8_t* key)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | key[i];
    if (bits & (std::uint64_t { 1 } << 63))
        bits &= ~(std::uint64_t { 1 } << 63);
    else
        bits = ~bits;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double julianDay(const char* d)
{
    int y = 0, m = 0, day = 0;
    for (int i = 0; i < 8; ++i) {
        if (d[i] < '0' || d[i] > '9')
            return 0;
        const int digit = d[i] - '0';
        if (i < 4)
            y = y * 10 + digit;
        else if (i < 6)
            m = m * 10 + digit;
        else
            day = day * 10 + digit;
    }
    if (m < 1 || m > 12 || day < 1 || day > 31)
        return 0;
    // Gregorian calendar date to Julian day number.
    const int a = (14 - m) / 12;
    const int yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return day + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

} // namespace dbf::cdx
