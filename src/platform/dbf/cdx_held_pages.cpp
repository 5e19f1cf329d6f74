// A CDX file's held pages: pages changed but not yet written, kept within
// their budget and written out in file order, a slice at a time (see
// cdx_file.h).
#include "platform/dbf/cdx_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dbf::cdx {

Status File::putPage(std::uint32_t offset, const std::uint8_t* page)
{
    Status s = requireWritable();
    if (!s.ok())
        return s;
    if (cached(offset))
        return Status::invalidArgument("page " + std::to_string(offset) + " is decoded: change the node");
    holdPage(offset, page);
    return evictIfNeeded();
}

void File::holdPage(std::uint32_t offset, const std::uint8_t* page)
{
    if (held_.empty() && held_.capacity() == 0)
        held_.reserve(heldBudget() / kPageSize + 1024);
    held_.put(offset, page);
    // The store's copy, if any, is the disk's: bring it up to date.
    if (options_.pages)
        options_.pages->refresh(id_, offset, page);
}

Status File::writeHeld(bool release)
{
    if (held_.empty())
        return {};
    Status s = writeHeldPages(held_.offsets());
    if (!s.ok())
        return s;
    held_.clear(release);
    heldQueue_.clear();
    heldQueueAt_ = 0;
    return {};
}

Status File::writeHeldSlice()
{
    // A slice of the held pages in file order, taken from a list of them
    // made once and used up slice by slice (pages let go meanwhile are
    // passed over; pages held since wait for the next list).
    constexpr std::size_t kSlicePages = 512; // 256 KB
    std::vector<std::uint32_t> slice;
    slice.reserve(kSlicePages);
    while (slice.size() < kSlicePages) {
        if (heldQueueAt_ == heldQueue_.size()) {
            if (!slice.empty())
                break;
            heldQueue_ = held_.offsets();
            heldQueueAt_ = 0;
            if (heldQueue_.empty())
                return {};
        }
        const std::uint32_t offset = heldQueue_[heldQueueAt_++];
        if (held_.find(offset))
            slice.push_back(offset);
    }
    Status s = writeHeldPages(slice);
    if (!s.ok())
        return s;
    for (std::uint32_t offset : slice)
        held_.erase(offset);
    return {};
}

Status File::writeHeldPages(const std::vector<std::uint32_t>& offsets)
{
    // Neighbouring pages go out in one call, up to 256 KB each. Among many
    // pages (a build, a large change), a short gap between two held pages
    // is filled with the pages in between as the store has them (the disk's
    // own bytes: a freed page leaves the store), so that a call writes a few
    // more bytes instead of being split in two. The few scattered pages of
    // a commit go out alone: filling would only write more.
    constexpr std::size_t kMaxRun = 256u << 10;
    constexpr std::size_t kFillAmong = 64;
    const std::uint32_t kMaxGap = offsets.size() >= kFillAmong ? 8 * kPageSize : 0;
    std::vector<std::uint8_t> run;
    run.reserve(kMaxRun + kMaxGap + kPageSize);
    std::uint32_t runStart = 0;
    for (std::size_t i = 0; i <= offsets.size(); ++i) {
        bool joins = false;
        if (i < offsets.size() && !run.empty() && run.size() < kMaxRun) {
            const std::uint64_t end = runStart + static_cast<std::uint64_t>(run.size());
            joins = offsets[i] == end;
            if (!joins && options_.pages && offsets[i] > end && offsets[i] - end <= kMaxGap) {
                const std::size_t before = run.size();
                run.resize(before + (offsets[i] - end));
                joins = true;
                for (std::size_t at = before; joins && at < run.size(); at += kPageSize)
                    joins = options_.pages->find(id_, runStart + static_cast<std::uint32_t>(at), run.data() + at);
                if (!joins)
                    run.resize(before);
            }
        }
        if (!run.empty() && !joins) {
            Status s = writePage(runStart, run.data(), run.size());
            if (!s.ok())
                return s;
            run.clear();
        }
        if (i == offsets.size())
            break;
        if (run.empty())
            runStart = offsets[i];
        const std::uint8_t* page = held_.find(offsets[i]);
        run.insert(run.end(), page, page + kPageSize);
    }
    return {};
}

void File::HeldPages::put(std::uint32_t offset, const std::uint8_t* page)
{
    std::uint32_t* slot = index_.find(offset);
    if (!slot) {
        std::uint32_t fresh = 0;
        if (freeSlots_.empty()) {
            if (used_ == capacity_)
                reserve(std::max<std::size_t>(64, capacity_ * 2));
            fresh = static_cast<std::uint32_t>(used_++);
        } else {
            fresh = freeSlots_.back();
            freeSlots_.pop_back();
        }
        index_.insert(offset, fresh);
        std::memcpy(pages_.get() + std::size_t { fresh } * kPageSize, page, kPageSize);
        return;
    }
    std::memcpy(pages_.get() + std::size_t { *slot } * kPageSize, page, kPageSize);
}

void File::HeldPages::erase(std::uint32_t offset)
{
    const std::uint32_t* slot = index_.find(offset);
    if (!slot)
        return;
    freeSlots_.push_back(*slot);
    index_.erase(offset);
}

std::vector<std::uint32_t> File::HeldPages::offsets() const
{
    std::vector<std::uint32_t> out;
    out.reserve(index_.size());
    index_.forEach([&](std::uint32_t offset, std::uint32_t) { out.push_back(offset); });
    std::sort(out.begin(), out.end());
    return out;
}

void File::HeldPages::reserve(std::size_t count)
{
    if (count <= capacity_)
        return;
    // Not zero-filled: the system gives memory only as pages are written.
    std::unique_ptr<std::uint8_t[]> more(new std::uint8_t[count * kPageSize]);
    if (used_ > 0)
        std::memcpy(more.get(), pages_.get(), used_ * kPageSize);
    pages_ = std::move(more);
    capacity_ = count;
}

void File::HeldPages::clear(bool release)
{
    used_ = 0;
    freeSlots_.clear();
    if (release) {
        index_.clear();
        pages_.reset();
        capacity_ = 0;
        std::vector<std::uint32_t>().swap(freeSlots_);
    } else {
        index_.reset();
        // The memory stays: the next pages need no fresh memory faulted in.
    }
}

} // namespace dbf::cdx
