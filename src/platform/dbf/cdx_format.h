// The bytes of a compound CDX index file (FoxPro "compact" format) and their
// translation to and from in-memory nodes. No file access happens here: the
// functions take and fill 512-byte page images, so the same code serves the
// reader, the writer and the fuzz target.
//
// Format notes, as this engine reads and writes them (checked against files
// written by an independent xBase engine with the Spanish code page):
//
//  * The file is a sequence of 512-byte pages. Offsets are byte offsets from
//    the start of the file, always multiples of 512. Integers in headers and
//    node headers are little-endian; inside interior-node entries the record
//    number and child offset are big-endian.
//  * A header takes two pages (1024 bytes):
//      0   root node offset            4  free-page list (0 or -1 when none)
//      8   change counter              12 key length (u16)
//      14  options: 0x01 unique, 0x08 has FOR, 0x20 compact, 0x40 compound,
//          0x80 the tag directory itself
//      15  signature (1)
//      16  u16 header length 1024, u16 page length 512 (written by the
//          other engine; zero in older files, so never required)
//      502 u16 descending flag       504 u16 FOR text position in the pool
//      506 u16 FOR text length       508 u16 key text position in the pool
//      510 u16 key text length       512..1023 the expression pool: the key
//          text, NUL-terminated, then the FOR text, NUL-terminated.
//    Lengths count the terminating NUL.
//  * The header at offset 0 describes the tag directory: a compact index
//    whose keys are the tag names (10 bytes, blank-padded, upper case) and
//    whose "record numbers" are the offsets of the tags' own headers. A tag's
//    place in creation order is the order of those header offsets.
//  * Node header: u16 attributes (1 root, 2 leaf, both may be set), u16 key
//    count, i32 left sibling, i32 right sibling (-1 at the ends).
//  * Interior node: from byte 12, entries of key + record number + child
//    offset (key length + 8 bytes each, as many as fit in 500 bytes). Each
//    entry's key and record number are the greatest of the child's subtree.
//  * Leaf node: u16 free bytes, u32 record-number mask, u8 duplicate-count
//    mask, u8 trailing-count mask, u8 record-number bits, u8 duplicate bits,
//    u8 trailing bits, u8 bytes per entry; from byte 24 one little-endian
//    entry per key packing record number | duplicates << rb | trailing <<
//    (rb + db). The key bytes are stored from the end of the page backwards:
//    each key keeps only what is left after dropping the bytes it shares with
//    the previous key of the same leaf (duplicates, counted over that key's
//    full padded value) and its trailing fill bytes (blanks for character
//    keys, zero bytes for numeric and date keys). The first key of a leaf
//    shares nothing. The format sizes the fields so that a duplicate or
//    trailing count can reach the key length, and uses 3 bytes per entry
//    when the record numbers fit beside the two counts, else 4, 5 or 6
//    (long keys over big tables). This engine writes every leaf so; it reads
//    any packing a leaf's header gives, such as the narrower counts (capped,
//    the key stored longer) that it wrote itself in the past.
//  * Keys are stored ascending, equal keys by ascending record number. A
//    descending tag is stored the same way and walked from its end.
//  * Character keys are the raw Windows-1252 bytes of the key expression (not
//    collation weights); the order among them is the code page's collation.
//    Numeric keys are 8-byte IEEE doubles, big-endian, with the sign bit set
//    for values >= 0 and all bits inverted for negative ones, so the bytes
//    compare as the numbers do. Date keys are the Julian day number encoded
//    the same way. dtos() keys are plain text (YYYYMMDD or 8 blanks).
//  * Files written by the other engine fill leaves and interior nodes as
//    full as they go when a tag is built; its directory header is written
//    with a signature after the page lengths that other engines ignore.
#pragma once

#include "platform/dbf/status.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dbf::cdx {

inline constexpr std::uint32_t kPageSize = 512;
inline constexpr std::uint32_t kHeaderSize = 1024; // a header and its expression pool
inline constexpr std::uint32_t kLeafDataStart = 24; // entries start after the leaf header
inline constexpr std::uint32_t kLeafSpace = kPageSize - kLeafDataStart; // 488
inline constexpr std::uint32_t kInteriorDataStart = 12;
inline constexpr std::uint32_t kInteriorSpace = kPageSize - kInteriorDataStart; // 500
inline constexpr std::uint32_t kMaxKeyLength = 240; // two entries must fit an interior node
inline constexpr std::uint32_t kTagNameLength = 10;
inline constexpr std::uint32_t kNoPage = 0xFFFFFFFFu; // -1: no sibling / no free page
inline constexpr std::uint32_t kMaxRecno = 0x7FFFFFFFu;

inline constexpr std::uint8_t kOptUnique = 0x01;
inline constexpr std::uint8_t kOptFor = 0x08;
inline constexpr std::uint8_t kOptCompact = 0x20;
inline constexpr std::uint8_t kOptCompound = 0x40;
inline constexpr std::uint8_t kOptDirectory = 0x80;

inline constexpr std::uint16_t kAttrRoot = 1;
inline constexpr std::uint16_t kAttrLeaf = 2;

// How the keys of one tag are stored and compared. Keys are kept in memory in
// "sort form": for collated (character) keys each byte is replaced by its
// collation weight, so memcmp gives the tag's order; other keys are raw.
struct KeyFormat {
    std::uint16_t length = 0;
    bool collated = false;
    std::uint8_t fill = ' '; // trailing byte dropped by compression (raw and sort form alike)
};

// One header (tag directory or tag).
struct Header {
    std::uint32_t root = 0;
    std::uint32_t freeList = 0;
    std::uint32_t changes = 0;
    std::uint16_t keyLength = 0;
    std::uint8_t options = kOptCompact | kOptCompound;
    bool descending = false;
    std::string keyExpression;
    std::string forExpression;
};

// Reads a header from 1024 bytes. Fails with corrupt when a field cannot be
// right (key length 0 or above 240, not a compact index, a root that is not a
// page inside fileSize, expression texts outside their pool).
Result<Header> decodeHeader(const std::uint8_t* bytes, std::uint64_t fileSize);

// Writes a header into 1024 bytes (everything not named above is zero).
void encodeHeader(const Header& header, std::uint8_t* bytes);

// A node decoded into memory, keys in sort form.
struct Node {
    std::uint32_t offset = 0;
    std::uint16_t attributes = 0;
    std::uint32_t left = kNoPage;
    std::uint32_t right = kNoPage;
    std::vector<std::uint8_t> keys; // count() keys of the format's length, back to back
    std::vector<std::uint32_t> recnos; // record number of each key
    std::vector<std::uint32_t> children; // interior nodes: child offset of each entry
    // A leaf's leafBytes() (or a bound above it, for a page packed with
    // less sharing than this engine's) and greatest record number, kept by
    // whoever changes the entries (kUnknownSize: not known, work them out).
    static constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);
    mutable std::size_t packedBytes = kUnknownSize;
    mutable std::uint32_t maxRecno = 0;

    bool leaf() const { return (attributes & kAttrLeaf) != 0; }
    bool root() const { return (attributes & kAttrRoot) != 0; }
    std::size_t count() const { return recnos.size(); }
};

// The packing of leaf entries chosen for a key length and the greatest record
// number stored in the leaf: the format's own (formatLeafLayout) unless a
// test has set another rule.
struct LeafLayout {
    std::uint8_t recBits = 0, dupBits = 0, trailBits = 0, bytes = 0;
};
LeafLayout leafLayout(std::uint16_t keyLength, std::uint32_t maxRecno);
// The format's packing: duplicate and trailing counts of the bits that hold
// the key length, and entries of 3 bytes, or more while the record number
// does not fit beside the two counts.
LeafLayout formatLeafLayout(std::uint16_t keyLength, std::uint32_t maxRecno);
// Makes every leaf written from now on (in any thread) take the packing rule
// gives rather than the format's, so that a test can write pages as another
// writer packs them; null brings the format's back. Returns the rule in
// force before. The pages read are decoded by their own headers either way.
using LeafLayoutRule = LeafLayout (*)(std::uint16_t keyLength, std::uint32_t maxRecno);
LeafLayoutRule setLeafLayoutRule(LeafLayoutRule rule);

// The bytes of its page a bulk build fills in a leaf before it starts the
// next one: kLeafSpace less a tenth, so that the keys later changes add
// mostly find room in their leaf (a full one splits at the first of them,
// and its parent with it: more pages for each commit to write and sync).
std::uint32_t builtLeafSpace();
// Makes builds from now on (in any thread) fill their leaves to `bytes`
// (kLeafSpace: to the brim, as other engines' builds do, so that a test can
// compare a build with theirs page for page). Returns the space in force
// before.
std::uint32_t setBuiltLeafSpace(std::uint32_t bytes);

// Decodes the page at offset. Fails with corrupt, naming the reason, when the
// page cannot be a node of this format: unknown attributes, a key count
// beyond what the page holds, entry fields wider than their bytes, duplicate
// or trailing counts beyond the key, key bytes overlapping the entries, or
// pointers that are not pages inside fileSize.
Status decodeNode(
    const std::uint8_t* page, std::uint32_t offset, const KeyFormat& format, std::uint64_t fileSize, Node& out);
// Makes every check of decodeNode without building the keys: outline gets
// the node's offset, attributes and sibling pointers, and no entries.
Status checkNode(
    const std::uint8_t* page, std::uint32_t offset, const KeyFormat& format, std::uint64_t fileSize, Node& outline);

// Finds in a leaf's page the first entry at or after (key[0..length),
// recno), compared as Tree::seek compares, building the keys only up to it:
// a lookup then costs no decoding of the whole leaf. Returns the entry's
// index (the key count when there is none) and, for an entry, its key in
// sort form (outKey, format.length bytes), record number and where its
// stored bytes begin (keyEnd, for leafPageEntry).
// REQUIRES: the page passed checkNode() as a leaf of this format.
std::size_t searchLeafPage(const std::uint8_t* page, const KeyFormat& format, const std::uint8_t* key,
    std::size_t length, std::uint32_t recno, std::uint8_t* outKey, std::uint32_t& outRecno, std::size_t& keyEnd);
// The same for an interior node's page: the first entry whose key (and
// record number) is at or after the one sought, the key count when none.
// REQUIRES: the page passed checkNode() as an interior node of this format.
std::size_t searchInteriorPage(const std::uint8_t* page, const KeyFormat& format, const std::uint8_t* key,
    std::size_t length, std::uint32_t recno);
// Reads entry i of such a page in a walk from its start: key holds entry
// i - 1's key (sort form) and keyEnd where its stored bytes begin
// (kPageSize for entry 0); both are moved on to entry i.
void leafPageEntry(const std::uint8_t* page, const KeyFormat& format, std::size_t i, std::uint8_t* key,
    std::size_t& keyEnd, std::uint32_t& recno);

// Puts (key, recno) into a leaf's page in place, in stored order, packed
// exactly as encodeNode() packs the leaf with the entry added, when that
// needs no other packing of the entries than the page has, no more room
// than the page has free, and the entry would not be the leaf's last (its
// parent's key would change too). refused leaves the page untouched (change
// the decoded leaf then); present: the entry is there already.
// REQUIRES: the page passed checkNode() as a leaf of this format.
enum class LeafPageInsert { inserted, present, refused };
LeafPageInsert insertIntoLeafPage(
    std::uint8_t* page, const KeyFormat& format, const std::uint8_t* key, std::uint32_t recno);

// Takes (key, recno) out of a leaf's page in place, leaving the page packed
// exactly as encodeNode() packs the leaf without the entry, when the page
// is packed as encodeNode() packs it, the entry is not the leaf's last (its
// parent's key would change too), the packing stays the same, and the
// leaf keeps more than a third of its room in use (a smaller one may join
// a neighbour: change the decoded leaf then). refused and absent (no such
// entry) leave the page untouched.
// REQUIRES: the page passed checkNode() as a leaf of this format.
enum class LeafPageErase { erased, absent, refused };
LeafPageErase eraseFromLeafPage(
    std::uint8_t* page, const KeyFormat& format, const std::uint8_t* key, std::uint32_t recno);

// Bytes that a leaf holding these entries needs (entries and stored keys);
// it fits a page when the result is at most kLeafSpace.
std::size_t leafBytes(const Node& node, const KeyFormat& format);

// The key bytes a leaf stores for key after previous (null for a leaf's
// first key), with the counts capped as layout caps them.
std::size_t storedKeyBytes(
    const std::uint8_t* previous, const std::uint8_t* key, const KeyFormat& format, const LeafLayout& layout);

// The most entries an interior node of this key length holds.
inline std::size_t interiorCapacity(std::uint16_t keyLength) { return kInteriorSpace / (keyLength + 8u); }

// Writes a node into a 512-byte page. Returns false, writing nothing
// meaningful, when a leaf's entries do not fit or an interior node holds more
// entries than its capacity.
bool encodeNode(const Node& node, const KeyFormat& format, std::uint8_t* page);

// Converts a key between raw bytes and sort form.
void toSortForm(const KeyFormat& format, const std::uint8_t* raw, std::uint8_t* sortForm);
void toRawForm(const KeyFormat& format, const std::uint8_t* sortForm, std::uint8_t* raw);

// The sortable 8-byte form of a number (numeric keys) and its inverse.
std::array<std::uint8_t, 8> encodeNumber(double value);
double decodeNumber(const std::uint8_t* key);

// The Julian day number of a YYYYMMDD date, 0 for a blank or invalid one.
double julianDay(const char* yyyymmdd);

// Little- and big-endian helpers shared by the index modules.
inline std::uint16_t getU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t getU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint32_t getU32BE(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
        | static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}
inline void putU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putU32BE(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

} // namespace dbf::cdx
