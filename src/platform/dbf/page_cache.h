// A bounded cache of a file's pages, for the table file's record reads.
//
// A walk in key order or a seek reads single records scattered over the
// file; each would cost a system call. So the file is mapped for reading:
// a record read is a copy out of the system's own cache of the file, which
// a write through the file updates at once. The process's own memory does
// not grow with the file: the mapped pages belong to the system's file
// cache (the same pages a read call copies from), shared and given back
// when memory is short. The mapping reaches past the end of the file, so
// that appends need no new mapping for a while; only bytes the file is
// known to hold are read from it (its size when last asked, or the end of
// a write passed on through written()).
//
// The mapping covers at most the first mapWindow bytes of the file, so that
// what a walk keeps resident stays bounded whatever the size of the table:
// the pages of the mapping a walk touched stay in the process's resident
// set until they are unmapped, and a walk in key order touches the pages in
// no useful order, so releasing some of them only to fault them in again
// would cost the walk its speed. Bytes past the window are read through
// the pages below, as are all of them where there is no mapping.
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
// Not thread-safe: one owner at a time.
#pragma once

#include "platform/dbf/fileio.h"
#include "platform/dbf/status.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace dbf {

class PageCache {
public:
    static constexpr std::size_t kPageSize = 4096;
    // A read of the mapping first makes the whole stretch of this many bytes
    // around it readable in one call: the first walk through a file in key
    // order touches every stretch soon, and one fault per few pages costs
    // far more than one call per stretch.
    static constexpr std::size_t kPrefaultChunk = 2u << 20;

    // The most bytes of a file mapped: a table of a million books (about
    // 730 MB) is mapped whole.
    static constexpr std::size_t kDefaultMapWindow = std::size_t { 1 } << 30;

    // budgetBytes: the most page bytes kept (at least one page) for what is
    // not mapped. Pages are allocated as they are first used, so a small
    // file keeps a small cache. mapFile: map the file when it can be.
    // mapWindow: the most bytes of the file mapped (rounded down to whole
    // pages, at least one page).
    explicit PageCache(
        std::size_t budgetBytes = 4u << 20, bool mapFile = true, std::size_t mapWindow = kDefaultMapWindow);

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

private:
    // Serves the read from the mapping, mapping the file (again) when it is
    // not mapped or has grown past the mapping; false when it cannot be
    // mapped or the bytes lie past the window (the pages take over).
    bool readMapped(const File& file, std::uint64_t offset, void* out, std::size_t size, Result<std::size_t>& outcome);
    Result<std::size_t> readPages(const File& file, std::uint64_t offset, void* out, std::size_t size);
    // Copies n bytes at offset out of the mapping (REQUIRES: known to exist).
    void copyMapped(std::uint64_t offset, void* out, std::size_t n)
    {
        const std::size_t chunk = static_cast<std::size_t>(offset / kPrefaultChunk);
        const std::size_t lastChunk = static_cast<std::size_t>((offset + n - 1) / kPrefaultChunk);
        if (!prefaulted_[chunk] || !prefaulted_[lastChunk])
            prefault(chunk, lastChunk);
        std::memcpy(out, map_.data() + offset, n);
    }
    void prefault(std::size_t firstChunk, std::size_t lastChunk);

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
    bool mapRefused_ = false; // the file cannot be mapped: pages only
    FileMapping map_;
    int mappedFile_ = -1; // File::identity() of the file mapped
    std::uint64_t known_ = 0; // bytes the mapped file is known to hold
    std::vector<bool> prefaulted_; // per kPrefaultChunk of the mapping
};

} // namespace dbf
