// The process's shared store of raw index pages (see cdx_page_store.h).
#include "platform/dbf/cdx_page_store.h"

#include "platform/dbf/cdx_format.h"

#include <atomic>
#include <cstring>

namespace dbf::cdx {

namespace {

constexpr std::size_t kPagesPerBlock = 64; // 32 KB taken from the system at a time

std::size_t slotsFor(std::size_t budget)
{
    // A power of two, so that a slot is found with a mask.
    std::size_t slots = kPagesPerBlock;
    while (slots * 2 * kPageSize <= budget)
        slots *= 2;
    return slots;
}

} // namespace

PageStore::PageStore(std::size_t budget)
    : slots_(slotsFor(budget))
{
}

PageStore& PageStore::shared()
{
    static PageStore store(64u << 20);
    return store;
}

std::uint64_t PageStore::newFileId()
{
    static std::atomic<std::uint64_t> next { 1 };
    return next.fetch_add(1);
}

PageStore::Slot& PageStore::slotOf(std::uint64_t file, std::uint32_t offset)
{
    // Each file starts at its own place in the ring of slots; its pages then
    // follow one another.
    const std::uint64_t start = (file * 0x9E3779B97F4A7C15ull) >> 20;
    return slots_[static_cast<std::size_t>(start + offset / kPageSize) & (slots_.size() - 1)];
}

std::uint8_t* PageStore::take()
{
    if (blocks_.empty() || usedInBlock_ == kPagesPerBlock) {
        blocks_.emplace_back(new std::uint8_t[kPagesPerBlock * kPageSize]);
        usedInBlock_ = 0;
    }
    return blocks_.back().get() + kPageSize * usedInBlock_++;
}

bool PageStore::find(std::uint64_t file, std::uint32_t offset, std::uint8_t* page)
{
    std::lock_guard lock(mutex_);
    const Slot& slot = slotOf(file, offset);
    if (slot.file != file || slot.offset != offset)
        return false;
    std::memcpy(page, slot.bytes, kPageSize);
    return true;
}

void PageStore::keep(std::uint64_t file, std::uint32_t offset, const std::uint8_t* page)
{
    std::lock_guard lock(mutex_);
    Slot& slot = slotOf(file, offset);
    if (!slot.bytes)
        slot.bytes = take();
    slot.file = file;
    slot.offset = offset;
    std::memcpy(slot.bytes, page, kPageSize);
}

void PageStore::keepRun(std::uint64_t file, std::uint32_t offset, const std::uint8_t* pages, std::size_t count)
{
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t at = offset + static_cast<std::uint32_t>(i * kPageSize);
        Slot& slot = slotOf(file, at);
        if (!slot.bytes)
            slot.bytes = take();
        slot.file = file;
        slot.offset = at;
        std::memcpy(slot.bytes, pages + i * kPageSize, kPageSize);
    }
}

void PageStore::refresh(std::uint64_t file, std::uint32_t offset, const std::uint8_t* update)
{
    std::lock_guard lock(mutex_);
    Slot& slot = slotOf(file, offset);
    if (slot.file != file || slot.offset != offset)
        return;
    if (update)
        std::memcpy(slot.bytes, update, kPageSize);
    else
        slot.file = 0;
}

void PageStore::attach()
{
    std::lock_guard lock(mutex_);
    ++attached_;
}

void PageStore::detach()
{
    std::lock_guard lock(mutex_);
    if (attached_ > 0 && --attached_ == 0) {
        for (Slot& slot : slots_)
            slot = Slot {};
        blocks_.clear();
        usedInBlock_ = 0;
    }
}

std::size_t PageStore::bytesAllocated() const
{
    std::lock_guard lock(mutex_);
    return blocks_.size() * kPagesPerBlock * kPageSize;
}

} // namespace dbf::cdx
