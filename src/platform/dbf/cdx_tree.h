// The B+tree of one tag of a CDX file (or of its tag directory): lookups in
// key order, walking, counting, inserting and removing keys, building from a
// sorted stream, and a full structural check.
//
// The tree works in its stored order, which is ascending by key and then by
// record number; the direction of descending tags is the order layer's
// business (order.h). Keys are in sort form (cdx_format.h).
//
// Counting: the position of a key and the key at a position are answered
// through a count of keys per subtree, kept for the interior nodes that have
// been visited and updated in place by every change, so that a position is a
// walk from the root to one leaf. The counts take about four bytes per leaf.
//
// Not thread-safe; a Tree belongs to one File and is used by one thread.
#pragma once

#include "platform/dbf/cdx_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dbf::cdx {

// A place in a tree: an entry (leaf, index), or nowhere (before the first or
// after the last entry). It remembers the entry's key and record number, so a
// tree that changed meanwhile can find the place again.
struct Cursor {
    std::uint32_t leaf = 0; // 0: nowhere
    std::uint32_t index = 0;
    std::uint64_t stamp = 0;
    std::vector<std::uint8_t> key;
    std::uint32_t recno = 0;
    NodePtr node; // the leaf, while the stamp holds (null until a step needs it)
    // Without node, a leaf may be walked in its page rather than decoded
    // (paged): the page as it was read and checked, and where the stored
    // bytes of the entry's key begin.
    bool paged = false;
    std::uint16_t keyEnd = 0;
    std::array<std::uint8_t, kPageSize> page {};

    bool valid() const { return leaf != 0; }
};

// Entries in sorted order for Tree::build.
class EntrySource {
public:
    virtual ~EntrySource() = default;
    // Sets key (sort form, the tree's key length) and recno to the next entry
    // and returns true, or returns false at the end. The key must stay valid
    // until the next call.
    virtual Result<bool> next(const std::uint8_t*& key, std::uint32_t& recno) = 0;
};

// Where a bulk build takes its pages and writes them: the tree's own file
// (Tree::build), or a share of it handed out to builds that run at once on
// threads of their own (Tree::buildApart), each with a sink of its own.
class PageSink {
public:
    virtual ~PageSink() = default;
    // A page no other tree uses.
    virtual Result<std::uint32_t> allocate() = 0;
    // Writes whole pages at offset (pages given by allocate()).
    virtual Status write(std::uint32_t offset, const std::uint8_t* pages, std::size_t length) = 0;
};

class Tree {
public:
    Tree(File& file, std::uint32_t headerOffset, const KeyFormat& format);

    // Reads the header. Fails with corrupt when its key length is not the
    // format's (a key expression and its stored keys disagree).
    Status open();

    std::uint32_t headerOffset() const { return headerOffset_; }
    const KeyFormat& format() const { return format_; }
    const Header& header() const { return header_; }
    // Writes a changed header (descending flag, expressions) at the next flush.
    Status setHeader(const Header& header);
    // Changes on every insert, erase, clear or build.
    std::uint64_t stamp() const { return stamp_; }

    // Moves the cursor to the first / last entry, or nowhere when empty.
    Status first(Cursor& c);
    Status last(Cursor& c);
    // Moves to the next / previous entry; nowhere past either end. A cursor
    // whose entry was removed meanwhile moves relative to where it stood.
    Status next(Cursor& c);
    Status prev(Cursor& c);
    // Moves to the first entry at or after (key[0..length), recno), comparing
    // only the first length bytes of each key and, when length is the whole
    // key, the record number. Nowhere when there is none.
    // REQUIRES: length == key length, or recno is 0 (first key beginning with
    // key) or 0xFFFFFFFF (first key beyond those beginning with key).
    Status seek(const std::uint8_t* key, std::size_t length, std::uint32_t recno, Cursor& c);
    // Finds the cursor's entry again after changes; sets found to whether it
    // is still there (otherwise the cursor is on the next entry or nowhere).
    Status refresh(Cursor& c, bool& found);

    // Number of entries.
    Result<std::uint64_t> size();
    // Number of entries before the cursor's (the size for nowhere).
    // REQUIRES: the cursor is fresh (stamp() unchanged since it moved).
    Result<std::uint64_t> rank(const Cursor& c);
    // Moves to the entry with n entries before it; nowhere when n >= size().
    Status atRank(std::uint64_t n, Cursor& c);
    // Counting a large tag reads every leaf; these let a reader show it first
    // and count it in parts: whether size() and rank() need no more than one
    // path; a guess at both read from the nodes on the path to c (the first
    // entry's for nowhere), exact counts used where kept; and about `keys`
    // more entries counted, done once every count is known.
    bool counted();
    Status guess(const Cursor& c, std::uint64_t& rank, std::uint64_t& size);
    Status countSome(std::uint64_t keys, bool& done);

    // Adds an entry (nothing happens when it is there already).
    Status insert(const std::uint8_t* key, std::uint32_t recno);
    // Removes an entry; notFound when it is not there.
    Status erase(const std::uint8_t* key, std::uint32_t recno);
    // Removes every entry, leaving an empty root leaf.
    Status clear();
    // Frees every node of the tree, root included: the tree must be built
    // (build()) before any other use.
    Status releasePages();
    // Fills the tree, which holds no pages (new, or after releasePages()),
    // with the entries of source, which come in stored order; leaves and
    // interior nodes are filled full. maxRecno is at least the greatest
    // record number of the entries. A build that fails leaves an empty tree.
    // REQUIRES: the entries are in stored order without repeats (they are
    // not checked; verify() would find the damage).
    Status build(EntrySource& source, std::uint32_t maxRecno);
    // The same build in two halves, so that the trees of several tags can be
    // built at once: buildApart() runs on any thread, takes its pages from
    // sink and touches nothing of the file but through it (nor this tree's
    // header); finishBuild(), on the file's thread once buildApart() has
    // returned, is given its result and records the new root in the header,
    // or gives the tree an empty root when the build failed and returns the
    // failure.
    Status buildApart(EntrySource& source, std::uint32_t maxRecno, PageSink& sink);
    Status finishBuild(Status built);

    // Walks the whole tree checking its structure (levels, sibling links,
    // order, interior keys) and calls visit for every entry in stored order.
    Status verify(const std::function<void(const std::uint8_t* key, std::uint32_t recno)>& visit);

    // Frees every page of the tree and its header (the tag is being deleted).
    Status destroy();

private:
    struct Step {
        NodePtr node;
        std::size_t index;
    };
    // The path of one insert or erase: its memory is used again from one
    // change to the next, and the nodes on it are let go when the change
    // is over.
    struct PathLease {
        std::vector<Step>& path;
        ~PathLease() { path.clear(); }
    };
    static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
    static constexpr std::size_t kMaxDepth = 32;

    // Puts c nowhere, as of the tree's state `stamp`.
    static void nowhere(Cursor& c, std::uint64_t stamp);

    Result<NodePtr> load(std::uint32_t offset);
    // The page of the node at offset, checked whole (its outline left in
    // checked_), when the node is not decoded in the cache and, with
    // leavesOnly, is a leaf; false otherwise (load() it then).
    Result<bool> checkedPage(std::uint32_t offset, std::uint8_t* page, bool leavesOnly);
    Status corrupt(const std::string& what);
    int compare(const Node& n, std::size_t i, const std::uint8_t* key, std::size_t length, std::uint32_t recno) const;
    std::size_t lowerBound(const Node& n, const std::uint8_t* key, std::size_t length, std::uint32_t recno) const;
    Status descend(
        const std::uint8_t* key, std::size_t length, std::uint32_t recno, std::vector<Step>& path, NodePtr& leaf);
    // One level of a way down read in pages: the node, its key count and
    // the entry taken.
    struct PageStep {
        std::uint32_t offset = 0;
        std::uint32_t count = 0;
        std::uint32_t index = 0;
        bool decoded = false; // the node is decoded in the cache
    };
    // The way from the root to the leaf where (key, recno) belongs, through
    // the decoded nodes where they are and the pages of the others, decoding
    // none: true with that leaf's page, checked whole, in page and its
    // offset in pageOffset when the leaf is not decoded; false when it is
    // (descend() to it then).
    Result<bool> descendPages(const std::uint8_t* key, std::uint32_t recno, std::vector<PageStep>& steps,
        std::uint8_t* page, std::uint32_t& pageOffset);
    // An insert that the leaf's page (found by descendPages) refused, made
    // in pages all the same: the leaf is packed again or cut in two, and its
    // parents take the new leaf, the full ones cut in two, each decoded
    // aside (not into the cache) and written back as a page. false, with
    // nothing changed, when the entry would be its leaf's last (the
    // parents' keys change), the root would be cut, or the leaf needs more
    // than one cut: the decoded way does those. A parent decoded in the
    // cache is changed there.
    Result<bool> insertInPages(
        const std::uint8_t* key, std::uint32_t recno, const std::uint8_t* page, std::uint32_t pageOffset);
    static void emptyNode(Node& n, std::uint32_t offset, std::uint16_t attributes);
    // Links added in as node's right sibling and writes both as pages (node
    // is marked changed instead when it is decoded, the node decoded holds).
    Status linkInPages(Node& node, Node& added, const NodePtr& decoded);
    void place(Cursor& c, const NodePtr& leaf, std::size_t index);
    Status stepRight(Cursor& c, NodePtr leaf, std::size_t index);
    Status stepLeft(Cursor& c, NodePtr leaf, std::size_t index);
    Status edge(Cursor& c, bool toLast);
    // Gives a fresh cursor its decoded leaf (a seek may leave it without).
    Status holdLeaf(Cursor& c);
    // Moves a cursor standing on the last entry of leaf from to the first
    // entry of the leaf right of it: walked in its page when it is not
    // decoded, checking the sibling link and the order of the keys.
    Status toRightLeaf(Cursor& c, std::uint32_t from, std::uint32_t right);
    void pagedAt(Cursor& c, std::uint32_t leaf, std::size_t index, std::size_t keyEnd, std::uint32_t recno);

    // Structure changes.
    void copyEntry(Node& to, std::size_t at, const Node& from, std::size_t i) const;
    void eraseEntry(Node& n, std::size_t i) const;
    void setMax(Node& parent, std::size_t i, const Node& child) const;
    void dirty(const NodePtr& n) { file_.markDirty(n, format_); }
    Status fixMax(std::vector<Step>& path, std::size_t level, const Node& child);
    std::vector<std::size_t> splitPoints(const Node& n, bool appending) const;
    Status splitLeaf(std::vector<Step>& path, const NodePtr& leaf, bool appending);
    Status splitInterior(std::vector<Step>& path, std::size_t level);
    // The parts of a split shared by the decoded way and the way in pages:
    // the counts of a parent whose child i was cut in two, the parent's
    // entry for the new right child, and an interior node cut in two
    // (counts shared the same way; leftCount and rightCount are its halves').
    void noteSplitChild(std::uint32_t parent, std::size_t parentCount, std::size_t i, std::uint32_t leftCount,
        std::uint32_t rightCount);
    void addEntryAfter(Node& parent, std::size_t i, const Node& left, const Node& right) const;
    void splitInteriorEntries(Node& p, Node& q, std::uint32_t& leftCount, std::uint32_t& rightCount);
    Status linkNewSibling(const NodePtr& node, const NodePtr& sibling);
    Status addParentEntry(std::vector<Step>& path, std::size_t level, const NodePtr& left, const NodePtr& right,
        std::uint32_t leftCount, std::uint32_t rightCount);
    Status newRoot(const NodePtr& left, const NodePtr& right, std::uint32_t leftCount, std::uint32_t rightCount);
    Status removeChild(std::vector<Step>& path, std::size_t level, const NodePtr& child);
    Status unlink(const NodePtr& node);
    Status mergeIfSmall(std::vector<Step>& path, std::size_t level, const NodePtr& node);
    Status collapseRoot();
    bool fits(const Node& n) const;
    // A leaf's packed size (leafBytes), worked out once and then kept up to
    // date by notePackedInsert, called before the entry goes in at j.
    std::size_t packed(const Node& n) const;
    void notePackedInsert(const Node& leaf, std::size_t j, const std::uint8_t* key, std::uint32_t recno) const;
    Status collectPages(std::vector<std::uint32_t>& pages);
    Status emptyRoot();

    // Counting.
    Result<std::uint64_t> subtreeCount(std::uint32_t offset, std::size_t depth);
    Result<std::vector<std::uint32_t>*> childCounts(const Node& n, std::size_t depth);
    Status countBelow(const Node& n, std::vector<std::uint32_t>& counts, std::size_t depth);
    void adjustCounts(const std::vector<Step>& path, int delta);
    void adjustCount(std::uint32_t offset, std::size_t count, std::size_t index, int delta);
    // The kept per-child counts of the node at offset when they match its
    // count of entries (stale ones are dropped); null when none.
    std::vector<std::uint32_t>* keptCounts(std::uint32_t offset, std::size_t count);
    void forgetCount(const Node& parent, std::size_t index);

    File& file_;
    std::uint32_t headerOffset_;
    KeyFormat format_;
    Header header_;
    std::uint64_t stamp_ = 1;
    std::uint32_t builtRoot_ = 0; // the root buildApart() made
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> counts_;
    std::vector<Step> path_; // the path of the insert or erase under way
    std::vector<PageStep> pageSteps_; // an insert's way down through pages
    Node pagedLeaf_; // a leaf changed in pages, decoded aside
    std::array<Node, 4> pagedNodes_; // the nodes of a split in pages (memory kept)
    Node checked_; // the outline of a leaf searched in its page
};

} // namespace dbf::cdx
