// Sorting the keys of a tag being built. Entries (a fixed-length key in sort
// form and a record number) are gathered in memory up to a budget; beyond it
// each full batch is sorted and written as a run to a scratch file, and the
// runs are merged at the end with the last batch, which stays in memory.
// Memory stays within the budget (plus a small read buffer per run)
// whatever the number of records.
//
// Not thread-safe.
#pragma once

#include "platform/dbf/cdx_tree.h"
#include "platform/dbf/status.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dbf {

// Blocks of sort memory; large ones in pages of 2 MB where the system
// offers them: a build writes tens of megabytes of fresh memory once, and
// faulting it in 4 KB at a time costs more than sorting it.
void* allocateSortMemory(std::size_t bytes);
void freeSortMemory(void* p, std::size_t bytes);

// Memory whose growth leaves the new bytes as they are: sort memory is always
// written before it is read, and zero-filling tens of megabytes first costs
// as much as a good part of the sort. Large blocks come from
// allocateSortMemory.
template <class T> struct UninitializedAllocator : std::allocator<T> {
    template <class U> struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept { }
    T* allocate(std::size_t n) { return static_cast<T*>(allocateSortMemory(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { freeSortMemory(p, n * sizeof(T)); }
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using SortArena = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// The entries of another source, taken from it by a thread of their own a
// few blocks ahead of the reader, so that the work behind them (merging
// runs) is not the reader's. Entries come out as the inner source gives
// them, its failure included; without a thread the reader reads through.
class ReadAhead final : public cdx::EntrySource {
public:
    ReadAhead(cdx::EntrySource& inner, std::size_t keyLength);
    // Stops the thread (the inner source is then left part way).
    ~ReadAhead() override;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    Result<bool> next(const std::uint8_t*& key, std::uint32_t& recno) override;

private:
    struct Block {
        SortArena bytes; // entries: key, then record number
        std::size_t count = 0;
        bool last = false; // the inner source ended (or failed) here
        Status failure;
    };
    void produce();
    void fillBlock(Block& block);

    cdx::EntrySource& inner_;
    std::size_t keyLength_, entrySize_, perBlock_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> ready_; // filled, in order
    std::vector<Block> spare_; // emptied, for the thread to fill again
    bool quit_ = false;
    Block current_;
    std::size_t pos_ = 0;
    bool started_ = false;
    std::thread thread_;
};

// The working memory of sorting a batch, lent to sorters by the thread that
// drives them, so that one sort after another reuses it instead of taking
// fresh memory each time.
struct SortScratch {
    static constexpr std::size_t kHeld = 4; // 8-byte parts of a key held in an item
    struct Item {
        std::uint64_t part[kHeld];
        std::uint32_t index;
    };
    std::vector<Item, UninitializedAllocator<Item>> items;
    SortArena out; // a run on its way to the scratch file
};

class KeySorter {
public:
    // keyLength: bytes of every key. budget: bytes of entries kept in memory.
    // scratchDir: where the scratch file for runs is made (removed at once,
    // so nothing is left behind even after a crash). arena: memory for the
    // entries, lent by the caller so that builds one after another reuse it
    // instead of faulting fresh pages in each time; it must outlive the
    // sorter and is left holding garbage.
    KeySorter(std::size_t keyLength, std::size_t budget, std::string scratchDir, SortArena& arena);
    ~KeySorter();
    KeySorter(const KeySorter&) = delete;
    KeySorter& operator=(const KeySorter&) = delete;

    // Sorts (and spills) work in scratch from now on, or in memory of their
    // own for nullptr (the default). The scratch must outlive its use.
    void lend(SortScratch* scratch) { workspace_ = scratch; }

    // Makes room for about this many entries (within the budget) at once.
    void expect(std::size_t entries);

    // Adds an entry. Fails with io when a run cannot be written.
    Status add(const std::uint8_t* key, std::uint32_t recno);

    // Ends the input; the entries then come out of source() in order of key,
    // then record number. With runs, a thread of its own merges them a few
    // blocks ahead of the reader unless readAhead is false (the reader
    // merges them itself: the right choice when several tags are built at
    // once, each on a thread of its own).
    Status finish();
    cdx::EntrySource& source(bool readAhead = true);

    // Runs written to the scratch file (the last batch stays in memory).
    std::size_t runCount() const { return runs_.size(); }

private:
    class Source;
    using Item = SortScratch::Item;
    static constexpr std::size_t kHeld = SortScratch::kHeld;
    Status sortBatch();
    void sortItems(Item* begin, Item* end, std::size_t offset);
    Status spill();

    std::size_t keyLength_;
    std::size_t entrySize_; // key + big-endian record number: memcmp sorts both
    std::size_t budget_;
    std::string scratchDir_;
    SortArena& arena_;
    std::size_t used_ = 0; // bytes of arena_ holding entries of the batch
    std::vector<std::uint32_t, UninitializedAllocator<std::uint32_t>> order_; // sorted entry indexes of the batch
    int scratch_ = -1;
    std::uint64_t scratchSize_ = 0;
    struct Run {
        std::uint64_t offset, count;
    };
    std::vector<Run> runs_;
    std::unique_ptr<Source> source_;
    std::unique_ptr<ReadAhead> ahead_; // merging runs, ahead of the reader
    SortScratch* workspace_ = nullptr;
};

} // namespace dbf
