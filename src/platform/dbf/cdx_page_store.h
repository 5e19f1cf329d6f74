// Raw index pages kept in memory for every open CDX file of the process,
// within one budget: the program opens all its tables at once, and a cache
// per file (sized for the biggest index) would cost its full size eighteen
// times over while most of those indexes are never read.
//
// Each page has one slot, chosen from its file and offset, so keeping or
// finding a page costs no search: a page simply replaces whatever page held
// its slot. Consecutive pages of one file fall in consecutive slots, so a
// file smaller than the budget never pushes out its own pages. Page memory
// is taken from the system as slots are first used, in small blocks, never
// zero-filled in bulk: opening many indexes costs nothing until they are read.
//
// Thread-safe: files of tables used from different threads share the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace dbf::cdx {

class PageStore {
public:
    // budget: bytes of pages held at most (rounded down to whole pages, at
    // least one block of pages).
    explicit PageStore(std::size_t budget);
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // The store shared by every File of the process (64 MB of pages).
    static PageStore& shared();

    // A number naming one open file for the life of the process (never
    // given twice, so the pages of a closed file can never be taken for
    // those of a file opened later).
    static std::uint64_t newFileId();

    // Copies the page (offset of file) into page and returns true when it is
    // held; false otherwise.
    bool find(std::uint64_t file, std::uint32_t offset, std::uint8_t* page);
    // Holds a copy of the page, replacing whatever its slot held.
    void keep(std::uint64_t file, std::uint32_t offset, const std::uint8_t* page);
    // The same for `count` pages one after another from offset, in one go
    // (a bulk build writes its pages in runs).
    void keepRun(std::uint64_t file, std::uint32_t offset, const std::uint8_t* pages, std::size_t count);
    // Replaces the page if it is held (a write); forgets it when update is
    // null (partly written).
    void refresh(std::uint64_t file, std::uint32_t offset, const std::uint8_t* update);
    // An index file opens / closes: when the last one closes, the page
    // memory goes back to the system (a closed program part keeps nothing).
    void attach();
    void detach();

    std::size_t slotCount() const { return slots_.size(); }
    // Bytes of page memory taken from the system so far (never more than the
    // budget plus one block).
    std::size_t bytesAllocated() const;

private:
    struct Slot {
        std::uint64_t file = 0; // 0: empty
        std::uint32_t offset = 0;
        std::uint8_t* bytes = nullptr;
    };
    Slot& slotOf(std::uint64_t file, std::uint32_t offset);
    std::uint8_t* take();

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::size_t usedInBlock_ = 0;
    std::size_t attached_ = 0;
};

} // namespace dbf::cdx
