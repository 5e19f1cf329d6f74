// A bounded cache of a file's pages, for the table file's record reads.
//
// A walk in key order or a seek reads single records scattered over the
// file; each would cost a system call. The cache keeps whole pages of the
// file (4 KB) up to a fixed budget, so a record read again, or one beside a
// record read before, costs a copy. Memory stays within the budget whatever
// the size of the file: pages are taken back by a clock sweep (a page read
// since the hand last passed is spared once).
//
// Never stale: every write through the owner is passed on (written()), so a
// cached page holds what the file holds. A page read at the end of the file
// remembers how many of its bytes existed; a later read that wants bytes
// beyond them reads the page again, so a file grown meanwhile (through this
// handle or another) is seen whole. A file replaced or cut short must be
// announced with clear().
//
// Not thread-safe: one owner at a time.
#pragma once

#include "platform/dbf/fileio.h"
#include "platform/dbf/status.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace dbf {

class PageCache {
public:
    static constexpr std::size_t kPageSize = 4096;

    // budgetBytes: the most page bytes kept (at least one page). Pages are
    // allocated as they are first used, so a small file keeps a small cache.
    explicit PageCache(std::size_t budgetBytes = 4u << 20);

    // Reads up to size bytes at offset from file, through the cache. The
    // count read is short only at the end of the file; a failed read
    // returns the file's error and caches nothing of it.
    Result<std::size_t> read(const File& file, std::uint64_t offset, void* out, std::size_t size);

    // Brings cached pages in step with size bytes just written at offset.
    void written(std::uint64_t offset, const void* data, std::size_t size);

    // Forgets every page (the file was replaced or cut short).
    void clear();

    std::size_t pageCount() const { return index_.size(); }
    std::size_t capacity() const { return capacity_; }

private:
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
};

} // namespace dbf
