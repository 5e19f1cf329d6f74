// A bounded cache of a file's pages, for the table file's record reads.
//
// A walk in key order or a seek reads single records scattered over the
// file; each would cost a system call. So the file is mapped for reading:
// a record read is a copy out of the system's own cache of the file, which
// a write through the file updates at once (the mapping is never written
// through: writes go through the file). The mapping reaches past the end of
// the file, so that appends need no new mapping for a while; only bytes the
// file is known to hold are read from it (its size when last asked, or the
// end of a write passed on through written()).
//
// What the mappings keep resident is bounded: the pages of a mapping that a
// read touched count in the process's resident memory until they are given
// back, so a mapping is read in stretches of kStretch bytes made readable
// whole (one call, not a fault per few pages), and the stretches readable
// at once are counted in a ResidentPool that the caches share (by default
// one for the whole process, of kDefaultResidentBudget bytes); past its
// budget, the stretch made readable longest ago, of whichever cache, is
// given back (its pages stay in the system's cache of the file, so reading
// it again costs a call, not a disk read).
//
// A stretch is made readable where the reads go forward or back through the
// file a few at a time near each other (a scan in record order). A read
// that lands far from the last one, as those of a walk in key order do, is
// read from the file instead, since making a whole stretch readable for one
// record, only to give it back soon after, costs far more than reading the
// record. Except in a file within the budget: it is made readable whole as
// it is read, and kept so while nothing else pushes it out; only when the
// stretches it makes readable again are given back before they have served
// many reads (other files at once want more than the budget) do its far
// reads go to the file too.
//
// The mapping covers at most the first mapWindow bytes of the file (address
// space only). Bytes past the window are read through the pages below, as
// are all of them where there is no mapping.
//
// Where a file cannot be mapped (or when asked not to map it), the cache
// keeps whole pages of the file (4 KB) up to a fixed budget, so a record
// read again, or one beside a record read before, costs a copy. Memory stays
// within the budget whatever the size of the file: pages are taken back by
// a clock sweep (a page read since the hand last passed is spared once).
//
// Never stale: every write through the owner is passed on (written()), so a
// cached page holds what the file holds. A read that wants bytes beyond
// those known to exist asks the file again, so a file grown meanwhile
// (through this handle or another) is seen whole. A file replaced or cut
// short must be announced with clear(); a file mapped here must not be cut
// short by anyone else while it is mapped (the engine holds it locked).
//
// Not thread-safe: one owner at a time (caches of different owners may
// share a pool from different threads).
#pragma once

#include "platform/dbf/fileio.h"
#include "platform/dbf/status.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace dbf {

class PageCache;

// The stretches of file mappings that a set of page caches keep readable,
// oldest first, within a budget. Thread-safe.
class ResidentPool {
public:
    // budgetBytes: rounded down to whole stretches, at least two.
    explicit ResidentPool(std::size_t budgetBytes);
    ResidentPool(const ResidentPool&) = delete;
    ResidentPool& operator=(const ResidentPool&) = delete;

    // The pool of every cache made without one of its own.
    static const std::shared_ptr<ResidentPool>& process();

    std::size_t budget() const;
    // Bytes of the mappings kept readable now (never more than the budget).
    std::size_t residentLength() const;

private:
    friend class PageCache;
    struct Entry {
        PageCache* owner;
        std::size_t stretch;
    };
    mutable std::mutex mutex_;
    std::deque<Entry> order_; // oldest first
    std::size_t stretches_;
};

class PageCache {
public:
    static constexpr std::size_t kPageSize = 4096;
    // The mapping is made readable, and given back, this many bytes at a
    // time: a scan through a file touches every stretch soon, and one fault
    // per few pages costs far more than one call per stretch.
    static constexpr std::size_t kStretch = 2u << 20;

    // The most bytes of a file mapped: a table of a million books (about
    // 730 MB) is mapped whole.
    static constexpr std::size_t kDefaultMapWindow = std::size_t { 1 } << 30;

    // The most bytes of the mappings of the process kept readable
    // (resident) at once.
    static constexpr std::size_t kDefaultResidentBudget = std::size_t { 96 } << 20;

    // budgetBytes: the most page bytes kept (at least one page) for what is
    // not mapped. Pages are allocated as they are first used, so a small
    // file keeps a small cache. mapFile: map the file when it can be.
    // mapWindow: the most bytes of the file mapped (rounded down to whole
    // pages, at least one page). pool: where the stretches of the mapping
    // made readable are counted (none: the process's).
    explicit PageCache(std::size_t budgetBytes = 4u << 20, bool mapFile = true,
        std::size_t mapWindow = kDefaultMapWindow, std::shared_ptr<ResidentPool> pool = nullptr);
    ~PageCache();
    // A cache moved keeps its pages; the mapping is made again when read.
    PageCache(PageCache&& other) noexcept;
    PageCache& operator=(PageCache&& other) noexcept;
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    // Reads up to size bytes at offset from file, through the cache. The
    // count read is short only at the end of the file; a failed read
    // returns the file's error and caches nothing of it.
    Result<std::size_t> read(const File& file, std::uint64_t offset, void* out, std::size_t size);

    // Brings cached pages in step with size bytes just written at offset.
    void written(std::uint64_t offset, const void* data, std::size_t size);

    // Forgets every page and the mapping (the file was replaced or cut short).
    void clear();

    std::size_t pageCount() const { return index_.size(); }
    std::size_t capacity() const { return capacity_; }
    // True while reads are served from a mapping of the file.
    bool mapped() const { return map_.isMapped(); }
    // Bytes of address space mapped (never more than the window).
    std::size_t mappedLength() const { return map_.length(); }
    // Bytes of this cache's mapping kept readable now.
    std::size_t residentLength() const;
    // Stretches of the mapping made readable so far (again after each time
    // they were given back), since it was mapped.
    std::uint64_t stretchesMadeReadable() const { return madeReadable_; }

private:
    // Serves the read from the mapping, mapping the file (again) when it is
    // not mapped or has grown past the mapping; false when it cannot be
    // mapped or the bytes lie past the window (the pages take over).
    bool readMapped(const File& file, std::uint64_t offset, void* out, std::size_t size, Result<std::size_t>& outcome);
    Result<std::size_t> readPages(const File& file, std::uint64_t offset, void* out, std::size_t size);
    // Reads n bytes at offset (REQUIRES: known to exist, inside the
    // mapping): a copy out of the mapping where it is readable or is made
    // so, otherwise a read of the file.
    Result<std::size_t> readKnown(const File& file, std::uint64_t offset, void* out, std::size_t n)
    {
        const std::size_t first = static_cast<std::size_t>(offset / kStretch);
        const std::size_t last = static_cast<std::size_t>((offset + n - 1) / kStretch);
        // A read near the last one (either way) lengthens the run of them.
        const std::uint64_t gap = offset > lastRead_ ? offset - lastRead_ : lastRead_ - offset;
        nearRun_ = gap <= kNear ? nearRun_ + 1 : 0;
        lastRead_ = offset;
        if (resident_[first].load(std::memory_order_relaxed) && resident_[last].load(std::memory_order_relaxed)) {
            ++residentReads_;
            copyMapped(offset, out, n, first, last);
            return n;
        }
        return readCold(file, offset, out, n, first, last);
    }
    // Copies n bytes of the mapping at offset (stretches first..last).
    // Another cache may give those stretches back meanwhile; the copy then
    // takes pages again from the system's cache of the file, as many as the
    // system maps around a fault (a whole large folio of the file where it
    // keeps one), which no pool counts: they are given back at once.
    void copyMapped(std::uint64_t offset, void* out, std::size_t n, std::size_t first, std::size_t last)
    {
        std::memcpy(out, map_.data() + offset, n);
        // The giver clears the flag before it drops the pages: a copy that
        // faulted after the drop sees the flag cleared here. The fault itself
        // orders the two (the system takes the same lock of the page tables
        // for the drop and for the fault, and returns from the fault before
        // the flag is read), so the compiler only must keep them in order: a
        // full fence here cost 4% of a walk through a table.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        for (std::size_t c = first; c <= last; ++c)
            if (!resident_[c].load(std::memory_order_acquire))
                map_.release(c * kStretch, kStretch);
    }
    Result<std::size_t> readCold(
        const File& file, std::uint64_t offset, void* out, std::size_t n, std::size_t first, std::size_t last);
    // Makes stretches first..last readable, giving back the oldest others
    // of the pool beyond its budget.
    void makeResident(std::size_t first, std::size_t last);
    // Unmaps the file, its stretches taken out of the pool first.
    void unmap();

    // Reads this close to the one before, this many times running, are a
    // scan: the stretches they reach are made readable.
    static constexpr std::uint64_t kNear = 64u << 10;
    static constexpr unsigned kScanRun = 8;
    // A stretch made readable again must have served this many reads, on
    // the average, for far reads to go on making stretches readable: making
    // one readable costs about as much as that many reads of the file.
    static constexpr std::uint64_t kReadsPerStretch = 256;

    struct Slot {
        std::uint64_t page = kNone; // the page number held, kNone when free
        std::uint32_t valid = 0; // bytes of the page that exist in the file
        bool referenced = false;
    };
    static constexpr std::uint64_t kNone = ~std::uint64_t { 0 };

    char* bytesOf(std::size_t slot) { return storage_.get() + slot * kPageSize; }
    // A slot for page (not yet in the index), taking one back when full.
    std::size_t claim(std::uint64_t page);
    void drop(std::size_t slot);

    std::size_t capacity_;
    std::unique_ptr<char[]> storage_; // capacity_ pages, allocated on first use
    std::vector<Slot> slots_; // grows up to capacity_
    std::unordered_map<std::uint64_t, std::size_t> index_; // page -> slot
    std::vector<std::size_t> free_; // slots dropped by written()
    std::size_t hand_ = 0;
    std::vector<char> scratch_; // the pages of one read from the file

    bool mapFile_;
    std::size_t mapWindow_;
    std::shared_ptr<ResidentPool> pool_;
    std::size_t stretchCount_ = 0; // stretches of the mapping
    bool mapRefused_ = false; // the file cannot be mapped: pages only
    FileMapping map_;
    int mappedFile_ = -1; // File::identity() of the file mapped
    std::uint64_t known_ = 0; // bytes the mapped file is known to hold
    // Per stretch of the mapping: readable now. Changed under the pool's
    // lock (by any cache of the pool); map_ and this array are replaced only
    // when none of their stretches is in the pool.
    std::unique_ptr<std::atomic<std::uint8_t>[]> resident_;
    std::uint64_t lastRead_ = 0; // the offset of the last read of the mapping
    unsigned nearRun_ = 0; // reads running near the one before
    std::uint64_t residentReads_ = 0; // reads served by readable stretches, since mapped
    std::uint64_t madeReadable_ = 0; // stretches made readable, since mapped
};

} // namespace dbf
