// The shared store of raw index pages: pages of different files never stand
// for one another, writes keep held pages current, and the memory taken
// stays within the budget however many pages go through it.
#include "platform/dbf/cdx_page_store.h"

#include "platform/dbf/cdx_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using dbf::cdx::kPageSize;
using dbf::cdx::PageStore;

std::array<std::uint8_t, kPageSize> pageOf(std::uint8_t fill)
{
    std::array<std::uint8_t, kPageSize> p {};
    p.fill(fill);
    return p;
}

TEST(PageStore, FilesKeepApartWritesKeepPagesCurrentAndMemoryStaysBounded)
{
    PageStore store(64 * 1024); // 128 slots
    const std::uint64_t a = PageStore::newFileId(), b = PageStore::newFileId();
    ASSERT_NE(a, b);
    std::array<std::uint8_t, kPageSize> out {};

    // The same offset in two files: each finds its own page, or none.
    store.keep(a, 1024, pageOf(1).data());
    EXPECT_FALSE(store.find(b, 1024, out.data()));
    store.keep(b, 1024, pageOf(2).data());
    if (store.find(a, 1024, out.data())) { // may share b's slot: then it is gone, never b's bytes
        EXPECT_EQ(out, pageOf(1));
    }
    ASSERT_TRUE(store.find(b, 1024, out.data()));
    EXPECT_EQ(out, pageOf(2));

    // A write replaces a held page; a partial write forgets it; a write to
    // a page not held keeps nothing.
    store.refresh(b, 1024, pageOf(3).data());
    ASSERT_TRUE(store.find(b, 1024, out.data()));
    EXPECT_EQ(out, pageOf(3));
    store.refresh(b, 1024, nullptr);
    EXPECT_FALSE(store.find(b, 1024, out.data()));
    store.refresh(b, 2048, pageOf(4).data());
    EXPECT_FALSE(store.find(b, 2048, out.data()));

    // Consecutive pages of one file up to the store's size all stay.
    const std::uint64_t c = PageStore::newFileId();
    for (std::uint32_t i = 0; i < store.slotCount(); ++i)
        store.keep(c, 512 + i * kPageSize, pageOf(static_cast<std::uint8_t>(i)).data());
    for (std::uint32_t i = 0; i < store.slotCount(); ++i) {
        ASSERT_TRUE(store.find(c, 512 + i * kPageSize, out.data())) << i;
        EXPECT_EQ(out[7], static_cast<std::uint8_t>(i));
    }
    // Many more pages than fit: memory never grows past the budget.
    for (std::uint32_t i = 0; i < 20 * store.slotCount(); ++i)
        store.keep(PageStore::newFileId(), 512 + i * kPageSize, pageOf(9).data());
    EXPECT_LE(store.bytesAllocated(), std::size_t { 64 * 1024 });
}

TEST(PageStore, TheMemoryGoesBackWhenTheLastFileCloses)
{
    PageStore store(64 * 1024);
    std::array<std::uint8_t, kPageSize> out {};
    const std::uint64_t a = PageStore::newFileId(), b = PageStore::newFileId();
    store.attach();
    store.attach();
    store.keep(a, 512, pageOf(1).data());
    store.keep(b, 512, pageOf(2).data());
    store.detach(); // one file still open: its pages stay
    EXPECT_TRUE(store.find(b, 512, out.data()));
    EXPECT_GT(store.bytesAllocated(), 0u);
    store.detach();
    EXPECT_EQ(store.bytesAllocated(), 0u);
    EXPECT_FALSE(store.find(b, 512, out.data()));
    store.keep(b, 512, pageOf(3).data()); // and it serves again afterwards
    ASSERT_TRUE(store.find(b, 512, out.data()));
    EXPECT_EQ(out, pageOf(3));
}

} // namespace
