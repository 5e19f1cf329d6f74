// The pages of one open CDX file: reading and writing 512-byte pages, a
// bounded cache of decoded nodes, the free-page list and the headers. The
// trees of the tags (cdx_tree.h) and the index as a whole (cdx_index.h) work
// through this class and never touch the file themselves.
//
// Writes are held back: changed nodes and headers stay in memory, marked
// dirty, until they are written (nodes first, headers last). A changed node
// pushed out of the decoded cache is packed into its page image, which is
// held in memory too (512 bytes instead of a decoded node's several
// kilobytes), and so is a page changed in place (putPage). Held pages are
// written in file order, neighbours in one call: a slice of them whenever
// they exceed their budget, all of them at the next flush, syncChanges() or
// close(). Once a read finds damage or a write
// fails, the file keeps that status and refuses every later request, so
// nothing more is written through a damaged index; reopening it (or
// re-indexing) is the way out.
//
// The decoded cache drops its least recently used nodes first (nodes held
// by a caller stay); a dropped node's memory is used again for the next
// node decoded, so a miss costs no allocation.
//
// What survives a crash (Durability):
//  * onCommit (the default): before the first page of a change reaches the
//    disk, a mark saying "being changed" is written into the file's first
//    header and synced. Committing the change (syncChanges(), then
//    endChange()) writes the changed pages, syncs them, and only then
//    removes the mark; the removal is synced in the background, so an idle
//    program leaves no mark on the disk. A crash at any point thus leaves
//    the file either with every committed key (another engine, which knows
//    nothing of the mark, finds them all) or bearing the mark, and a marked
//    file is reported damaged on its next opening, so a possibly stale
//    index is never used: a re-index makes it again. A change that the
//    index follows from elsewhere (a table's record written but not yet
//    synced: beginChange()) keeps the mark until endChange(), however often
//    the pages are synced meanwhile. A commit costs the mark's sync and one
//    sync of the changed pages, which a table runs beside its own.
//  * everyFlush: every flush ends with a sync and no mark is used. A crash
//    in the middle of a flush can leave a damaged index that goes unnoticed
//    until it is used.
//  * none: never syncs (scratch files and tests).
//
// Not thread-safe: one File is used by one thread at a time.
#pragma once

#include "platform/dbf/cdx_format.h"
#include "platform/dbf/cdx_page_store.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/status.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dbf::cdx {

using NodePtr = std::shared_ptr<Node>;

enum class Durability { onCommit, everyFlush, none };

struct FileOptions {
    // Decoded nodes kept in memory, in bytes (about); at least a few pages.
    std::size_t cacheBytes = 8u << 20;
    // Where pages are kept as they are on the disk, read eight at a time: a
    // node missing from the decoded cache is then mostly decoded again
    // without a system call. One store, with one budget, serves every open
    // index of the process (cdx_page_store.h); null keeps no pages.
    PageStore* pages = &PageStore::shared();
    Durability durability = Durability::onCommit;
    // Changed pages (nodes pushed out of the decoded cache, pages changed in
    // place) kept in memory until they are written, in bytes (about).
    std::size_t heldBytes = 32u << 20;
};

// Where the "being changed" mark stands in the first header (a reserved
// area that other engines leave alone) and what it holds. A writer puts it
// on the disk (synced) before its first change and leaves it there while
// changes follow one another; beside it stand the boot of the machine it
// runs in and, only while a change is under way, kChangeUnderWay (written,
// never synced). Every process of the same boot reads the file as the
// writer's last write left it, so a writer killed between two changes left
// an index that agrees with its table; a new boot (a power cut) may have
// lost any unsynced write, and a mark from another boot, or with a change
// under way, is refused. Once the file has stood unchanged a moment, the
// mark is taken off the disk (and synced).
inline constexpr std::size_t kChangingMarkOffset = 496;
inline constexpr char kChangingMark[4] = { 'O', 'P', 'E', 'N' };
inline constexpr std::size_t kMarkBootOffset = 476; // 16 bytes: currentBoot()
inline constexpr std::size_t kChangeUnderWayOffset = 492;
inline constexpr char kChangeUnderWay[4] = { 'B', 'U', 'S', 'Y' };

// Whether a first header says the index's changes may have been cut short
// (see above): the mark, with a change under way or from another boot.
bool cutShort(const std::uint8_t* firstHeader);

class File {
public:
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file. Fails with notFound when it does not exist, io
    // when it cannot be opened, corrupt when its size is not whole pages, its
    // free-page list is damaged, or it still bears the "being changed" mark
    // of a session that never closed.
    static Result<std::unique_ptr<File>> open(const std::string& path, bool writable, const FileOptions& options = {});
    // Creates (or truncates) a file holding only an empty tag directory.
    static Result<std::unique_ptr<File>> create(const std::string& path, const FileOptions& options = {});

    const std::string& path() const { return path_; }
    bool writable() const { return writable_; }
    std::uint64_t size() const { return size_; }
    const FileOptions& options() const { return options_; }

    // The sticky failure: ok until damage is found or a write fails.
    const Status& failure() const { return failure_; }
    // Records damage or an I/O failure (the first one is kept) and returns it.
    Status fail(Status status);

    // Reads the header at offset (pending changes included).
    Result<Header> header(std::uint32_t offset);
    // Replaces the header at offset; written at the next flush.
    Status setHeader(std::uint32_t offset, const Header& header);

    // The node at offset, decoded with format: from the cache or the disk.
    // The pointer stays valid as long as it is held; while it is held the
    // node stays in the cache, so changes made through it are not lost.
    Result<NodePtr> node(std::uint32_t offset, const KeyFormat& format);
    // The same node, not held: the pointer is good only until the next call
    // on this File (a lookup that only reads costs no reference count).
    Result<const Node*> peek(std::uint32_t offset, const KeyFormat& format);
    // For a lookup that need not decode the node: when the node at offset is
    // not in the decoded cache, copies its page (as it now stands) into
    // page and returns true; returns false when it is (use node()). Fails
    // like node() for a page outside the file.
    Result<bool> rawPage(std::uint32_t offset, std::uint8_t* page);
    // Only the attributes and key count of the node at offset (cheap: no
    // decoding). Fails with corrupt when the count cannot fit the node.
    struct NodeInfo {
        std::uint16_t attributes = 0;
        std::uint32_t count = 0;
    };
    Result<NodeInfo> nodeInfo(std::uint32_t offset, const KeyFormat& format);
    // The outlines of many nodes at once, for counting: attributes, key count
    // and, for an interior node, its children (appended to children from
    // firstChild on), without decoding any key. Pages not decoded in memory
    // are read in file order, neighbours in one read, and not kept (a count
    // passes over every leaf once). out has one outline per offset. Fails
    // with corrupt for a page outside the file, a count beyond the node or a
    // child pointer outside the file.
    struct NodeOutline {
        std::uint16_t attributes = 0;
        std::uint32_t count = 0;
        std::size_t firstChild = 0;
    };
    Status outlines(const std::vector<std::uint32_t>& offsets, const KeyFormat& format, std::vector<NodeOutline>& out,
        std::vector<std::uint32_t>& children);
    // A new empty node on a free page (or a new page at the end), dirty.
    Result<NodePtr> newNode(const KeyFormat& format, std::uint16_t attributes);
    // Changes one sibling pointer (the left one, or the right one) of the
    // node at offset from was to now, without decoding it into the cache
    // when it is not there (a split or a merge changes only that pointer of
    // its neighbour). Fails with corrupt when the page is not a sound node
    // of this format or its pointer is not was (broken sibling links).
    enum class Side { left, right };
    Status relink(std::uint32_t offset, const KeyFormat& format, Side side, std::uint32_t was, std::uint32_t now);
    // Keeps the changed page of a node that is not decoded in the cache
    // (read with rawPage() and changed in place): it is held as a packed
    // node pushed out of the cache is, and written with the others.
    // invalidArgument when the node is decoded in the cache (change it
    // there) or the file is read-only.
    Status putPage(std::uint32_t offset, const std::uint8_t* page);
    // Marks a node changed, to be written at the next flush.
    // REQUIRES: node came from node() or newNode() with this format.
    void markDirty(const NodePtr& node, const KeyFormat& format);
    // Returns the node's page to the free list (the node must not be used).
    Status freeNode(std::uint32_t offset);

    // Reserves pages at the end of the file (new headers).
    std::uint32_t appendPages(std::uint32_t count);
    // A page for a bulk build: from the free list, else at the end.
    Result<std::uint32_t> allocatePage();
    // Writes bytes at offset now, bypassing the cache (bulk builds).
    Status writeDirect(std::uint32_t offset, const std::uint8_t* data, std::size_t length);
    // Bulk builds on several threads at once: readyForFreshWrites() on the
    // file's thread first (the file marked as being changed where its
    // durability asks), then writeFresh() from any thread, for pages just
    // reserved with appendPages() and used for nothing else: it writes them
    // as writeDirect does and changes nothing else of the file. A failure is
    // returned, for the file's thread to record with fail().
    Status readyForFreshWrites();
    Status writeFresh(std::uint32_t offset, const std::uint8_t* data, std::size_t length) const;
    // Asks the system to start writing the file's written pages to the disk
    // now, without waiting for them (from any thread), so that the sync that
    // ends a large build finds little left to write.
    void startWriteBack() const;
    // Forgets every cached node (after a bulk build replaced pages).
    void dropCache();

    // Writes every pending change and syncs when the durability says so
    // (everyFlush, onCommit). Under onCommit it then removes the "being
    // changed" mark, unless a change begun with beginChange() holds it.
    Status flush();
    // Puts the "being changed" mark on the disk now (onCommit durability)
    // and keeps it there until endChange(): a change made elsewhere that
    // the index follows (a table's record) is about to reach the disk.
    Status beginChange();
    // Under onCommit: writes every pending change and syncs it (putting the
    // mark on the disk first when it is not there); the mark stays. Under
    // the other durabilities the same as flush().
    Status syncChanges();
    // Under onCommit: the change is whole on the disk (the caller's own
    // files synced too): writes what is still pending, then removes the
    // mark and syncs that in the background. Under the others, flush().
    Status endChange();
    // Flushes, syncs and removes the "being changed" mark; the file stays
    // open and usable (a later change marks it again). The destructor does
    // the same, ignoring failures.
    Status close();

    // Number of pages on the free list (for checks and tests).
    std::size_t freePageCount() const { return freePages_.size(); }

private:
    struct Cached {
        NodePtr node;
        KeyFormat format;
        std::uint32_t offset = 0;
        std::uint32_t slot = 0; // its place in entries_
        bool dirty = false;
        std::size_t bytes = 0;
        // The use order: a list from the newest to the oldest entry.
        Cached* newer = nullptr;
        Cached* older = nullptr;
    };
    // Page offsets to small numbers, in one flat table (open addressing):
    // a lookup is mostly one memory access and an entry costs no allocation.
    class OffsetMap {
    public:
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        // The number kept for offset, or null.
        std::uint32_t* find(std::uint32_t offset);
        // Keeps value for offset (which must not be there yet).
        void insert(std::uint32_t offset, std::uint32_t value);
        void erase(std::uint32_t offset);
        // Empties the table, keeping (reset) or freeing (clear) its memory.
        void reset();
        void clear();
        template <typename F> void forEach(F f) const
        {
            for (std::size_t i = 0; i < keys_.size(); ++i)
                if (keys_[i] != kEmpty)
                    f(keys_[i], values_[i]);
        }

    private:
        static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu; // never a page offset
        std::size_t home(std::uint32_t offset) const
        {
            return static_cast<std::size_t>(((offset >> 9) * 0x9E3779B1u) >> shift_) & (keys_.size() - 1);
        }
        void grow();
        std::vector<std::uint32_t> keys_, values_;
        std::size_t size_ = 0;
        unsigned shift_ = 0;
    };
    // Changed page images not yet written, by offset.
    class HeldPages {
    public:
        bool empty() const { return index_.empty(); }
        std::size_t size() const { return index_.size(); }
        const std::uint8_t* find(std::uint32_t offset)
        {
            const std::uint32_t* slot = index_.find(offset);
            return slot ? pages_.get() + std::size_t { *slot } * kPageSize : nullptr;
        }
        // Room for count pages: taken from the system only as pages come,
        // and never moved while the count holds.
        void reserve(std::size_t count);
        std::size_t capacity() const { return capacity_; }
        void put(std::uint32_t offset, const std::uint8_t* page);
        void erase(std::uint32_t offset);
        // The offsets held, in file order.
        std::vector<std::uint32_t> offsets() const;
        // Lets every page go; release gives their memory back too.
        void clear(bool release);

    private:
        OffsetMap index_; // offset -> slot in pages_
        std::unique_ptr<std::uint8_t[]> pages_; // capacity_ pages, used_ of them in use or free
        std::size_t capacity_ = 0, used_ = 0;
        std::vector<std::uint32_t> freeSlots_;
    };

    File(int fd, std::string path, bool writable, const FileOptions& options, std::uint64_t size);
    File() = delete;
    Status readPage(std::uint32_t offset, std::uint8_t* page, std::size_t length = kPageSize);
    // One node's page, through the page cache.
    Status readNodePage(std::uint32_t offset, std::uint8_t* page);
    void keepPage(std::uint32_t offset, const std::uint8_t* page);
    Status writePage(std::uint32_t offset, const std::uint8_t* page, std::size_t length = kPageSize);
    // writePage leaving the page cache to the caller.
    Status writeUncached(std::uint32_t offset, const std::uint8_t* page, std::size_t length);
    // The page cache after a bulk write of pages (see writeDirect).
    void keepWritten(std::uint32_t offset, const std::uint8_t* data, std::size_t length) const;
    // Packs a changed node into its page image and holds it (written later).
    Status writeNode(Cached& entry);
    void holdPage(std::uint32_t offset, const std::uint8_t* page);
    // Writes the held pages in file order and lets them go (release: their
    // memory too, as at close).
    Status writeHeld(bool release = false);
    // Over budget: writes a slice of them and lets it go, so that a run of
    // changes writes a little at a time instead of the whole budget at once.
    Status writeHeldSlice();
    // Writes the held pages at offsets (in file order), keeping them held.
    Status writeHeldPages(const std::vector<std::uint32_t>& offsets);
    // Writes every pending change (nodes, held pages, free list, headers).
    Status writeOut(bool release = false);
    Status markChanging();
    // Ends the change under way in the mark (written, not synced: see
    // endChange).
    Status unmark();
    // The mark as it stands, shared with the work that takes it off the disk
    // once the file has stood unchanged a while (on the aside thread): every
    // write of the first header's mark is made holding its mutex.
    struct MarkState {
        std::mutex mutex;
        bool lasting = false; // on the disk and synced, with this boot's id
        bool settleWanted = false; // taking it off is due (see settleLater)
        bool closed = false; // the descriptor is gone
    };
    // The first page as it stands, with the mark written into it as
    // underWay and lasting say, written (not synced). Holds mark_->mutex.
    Status writeMark(bool underWay, bool lasting);
    // Asks for the mark to be taken off the disk once the file has stood
    // unchanged for a moment. Holds mark_->mutex.
    void settleLater();
    bool changed() const
    {
        return !dirty_.empty() || !held_.empty() || freeListChanged_ || !pendingHeaders_.empty()
            || size_ > writtenSize_;
    }
    Status sync();
    Status loadFreeList();
    Status evictIfNeeded();
    Status requireWritable();
    static std::size_t footprint(const Node& node);
    std::size_t heldBudget() const { return std::max<std::size_t>(options_.heldBytes, 64 * 1024); }
    // The decoded cache's entries and use order.
    Result<Cached*> lookup(std::uint32_t offset, const KeyFormat& format);
    Cached* cached(std::uint32_t offset)
    {
        const std::uint32_t* slot = cacheIndex_.find(offset);
        return slot ? &entries_[*slot] : nullptr;
    }
    Cached& enter(std::uint32_t offset, NodePtr node, const KeyFormat& format);
    void forget(Cached& c);
    void touch(Cached& c);
    void unlinkUse(Cached& c);
    void linkNewest(Cached& c);
    // An empty node, from the memory of dropped ones when there is some.
    NodePtr spareNode();

    int fd_ = -1;
    std::string path_;
    bool writable_ = false;
    FileOptions options_;
    std::uint64_t size_ = 0;
    Status failure_;
    OffsetMap cacheIndex_; // offset -> slot in entries_
    std::deque<Cached> entries_; // the decoded cache (entries never move)
    std::vector<std::uint32_t> freeEntries_;
    Cached* newest_ = nullptr;
    Cached* oldest_ = nullptr;
    std::vector<NodePtr> spare_; // dropped nodes whose memory is used again
    Node scratch_; // a node checked before its page is changed in place
    std::uint64_t id_ = PageStore::newFileId(); // this file's pages in the store
    std::size_t cacheBytes_ = 0;
    HeldPages held_;
    std::vector<std::uint32_t> heldQueue_; // held pages in file order, for writeHeldSlice
    std::size_t heldQueueAt_ = 0;
    std::map<std::uint32_t, Header> pendingHeaders_;
    std::vector<std::uint32_t> freePages_; // the free list, head last
    std::size_t freeLinked_ = 0; // leading free pages whose links are on disk
    bool freeListChanged_ = false;
    std::vector<std::uint32_t> dirty_; // offsets marked dirty since the last flush
    bool marked_ = false; // a change is under way, and the mark says so
    std::shared_ptr<MarkState> mark_ = std::make_shared<MarkState>();
    bool changeHeld_ = false; // beginChange() keeps the mark until endChange()
    std::optional<AsideWork> unmarkSync_; // the sync of the mark's removal
    bool unsynced_ = false; // pages written since the last sync
    std::uint64_t writtenSize_ = 0; // the file's length on the disk, as far as known
};

} // namespace dbf::cdx
