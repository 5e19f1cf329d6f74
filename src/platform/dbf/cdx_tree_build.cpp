// One tag's B+tree: the bulk build from sorted entries (see cdx_tree.h).
#include "platform/dbf/cdx_tree.h"

#include "platform/dbf/codepage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dbf::cdx {

// ---- bulk build ----

namespace {

// Writes full nodes level by level as sorted entries stream in. Each level
// keeps the node being filled; a node is written once the next one at its
// level has a page, so that its right-sibling pointer is known.
class Builder {
public:
    Builder(PageSink& file, const KeyFormat& format, std::uint32_t maxRecno,
        std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>& counts)
        : file_(file)
        , format_(format)
        , layout_(leafLayout(format.length, maxRecno))
        , counts_(counts)
        , dupCap_((1u << layout_.dupBits) - 1)
        , trailCap_((1u << layout_.trailBits) - 1)
        , fillSort_(format.collated ? collationWeight(format.fill) : format.fill)
        , leafSpace_(std::min<std::size_t>(builtLeafSpace(), kLeafSpace))
        , lastKey_(format.length)
    {
        startLeafPage();
    }

    // Leaves are packed straight into their page as the entries come, with
    // one packing for the whole build (taken from the greatest record
    // number), so that no entry is ever moved or converted twice.
    Status addLeafEntry(const std::uint8_t* key, std::uint32_t recno)
    {
        if (levels_.empty()) {
            Status s = startLevel(0);
            if (!s.ok())
                return s;
        }
        const std::size_t kl = format_.length;
        std::size_t trail = 0;
        while (trail < kl && key[kl - 1 - trail] == fillSort_)
            ++trail;
        trail = std::min(trail, trailCap_);
        const auto shared = [&]() {
            std::size_t dup = 0;
            if (leafCount_ > 0) {
                while (dup < kl && lastKey_[dup] == key[dup])
                    ++dup;
                dup = std::min({ dup, dupCap_, kl - trail });
            }
            return dup;
        };
        std::size_t dup = shared();
        if (leafCount_ > 0 && used_ + layout_.bytes + kl - dup - trail > leafSpace_) {
            Status s = startNext(0);
            if (!s.ok())
                return s;
            dup = 0;
        }
        const std::size_t stored = kl - dup - trail;
        keyEnd_ -= stored;
        if (format_.collated)
            fromCollationWeights(key + dup, stored, leafPage_.data() + keyEnd_);
        else
            std::memcpy(leafPage_.data() + keyEnd_, key + dup, stored);
        const std::uint64_t v = static_cast<std::uint64_t>(recno) | static_cast<std::uint64_t>(dup) << layout_.recBits
            | static_cast<std::uint64_t>(trail) << (layout_.recBits + layout_.dupBits);
        std::uint8_t* e = leafPage_.data() + kLeafDataStart + leafCount_ * layout_.bytes;
        for (std::size_t k = 0; k < layout_.bytes; ++k)
            e[k] = static_cast<std::uint8_t>(v >> (8 * k));
        used_ += layout_.bytes + stored;
        ++leafCount_;
        std::memcpy(lastKey_.data(), key, kl);
        lastRecno_ = recno;
        levels_[0].total += 1;
        return {};
    }

    // Writes what is left; returns the root's offset.
    Result<std::uint32_t> finish()
    {
        if (levels_.empty()) {
            Status s = startLevel(0);
            if (!s.ok())
                return s;
        }
        for (std::size_t l = 0;; ++l) {
            if (l + 1 == levels_.size()) {
                Level& top = levels_[l];
                top.node.attributes |= kAttrRoot;
                Status s = emit(l);
                if (!s.ok())
                    return s;
                s = flushOut();
                if (!s.ok())
                    return s;
                return top.node.offset;
            }
            Status s = emit(l);
            if (!s.ok())
                return s;
            s = pushUp(l);
            if (!s.ok())
                return s;
        }
    }

private:
    struct Level {
        Node node;
        std::uint64_t total = 0; // entries under the node being filled
        std::vector<std::uint32_t> childCounts; // interior levels
    };

    // Completes the header of the leaf being packed and copies it out.
    void finishLeafPage(const Node& meta, std::uint8_t* page)
    {
        if (leafCount_ == 0) {
            encodeNode(meta, format_, page); // an empty tag's root
            return;
        }
        std::uint8_t* p = leafPage_.data();
        std::memset(p, 0, kLeafDataStart);
        putU16(p, meta.attributes);
        putU16(p + 2, static_cast<std::uint16_t>(leafCount_));
        putU32(p + 4, meta.left);
        putU32(p + 8, meta.right);
        putU16(p + 12, static_cast<std::uint16_t>(kLeafSpace - used_));
        putU32(p + 14, layout_.recBits >= 32 ? 0xFFFFFFFFu : (1u << layout_.recBits) - 1);
        p[18] = static_cast<std::uint8_t>(dupCap_);
        p[19] = static_cast<std::uint8_t>(trailCap_);
        p[20] = layout_.recBits;
        p[21] = layout_.dupBits;
        p[22] = layout_.trailBits;
        p[23] = layout_.bytes;
        const std::size_t entriesEnd = kLeafDataStart + leafCount_ * layout_.bytes;
        std::memset(p + entriesEnd, 0, keyEnd_ - entriesEnd);
        std::memcpy(page, p, kPageSize);
    }

    void startLeafPage()
    {
        leafCount_ = 0;
        used_ = 0;
        keyEnd_ = kPageSize;
    }

    Status startLevel(std::size_t l)
    {
        Result<std::uint32_t> page = file_.allocate();
        if (!page.ok())
            return page.status();
        Level lv;
        lv.node.offset = page.value();
        lv.node.attributes = l == 0 ? kAttrLeaf : 0;
        levels_.push_back(std::move(lv));
        return {};
    }

    // The node being filled at level l is full: give the next one a page,
    // write this one and hand its greatest entry to the level above.
    Status startNext(std::size_t l)
    {
        Result<std::uint32_t> page = file_.allocate();
        if (!page.ok())
            return page.status();
        levels_[l].node.right = page.value();
        Status s = emit(l);
        if (!s.ok())
            return s;
        s = pushUp(l);
        if (!s.ok())
            return s;
        Level& lv = levels_[l];
        const std::uint32_t previous = lv.node.offset;
        lv.node = Node {};
        lv.node.offset = page.value();
        lv.node.left = previous;
        lv.node.attributes = l == 0 ? kAttrLeaf : 0;
        lv.total = 0;
        lv.childCounts.clear();
        if (l == 0)
            startLeafPage();
        return {};
    }

    Status pushUp(std::size_t l)
    {
        if (l + 1 == levels_.size()) {
            Status s = startLevel(l + 1);
            if (!s.ok())
                return s;
        }
        const std::size_t cap = interiorCapacity(format_.length);
        if (levels_[l + 1].node.count() >= cap) {
            Status s = startNext(l + 1);
            if (!s.ok())
                return s;
        }
        const Node& child = levels_[l].node;
        Level& up = levels_[l + 1];
        const std::size_t kl = format_.length;
        if (l == 0) {
            up.node.keys.insert(up.node.keys.end(), lastKey_.begin(), lastKey_.end());
            up.node.recnos.push_back(lastRecno_);
        } else {
            up.node.keys.insert(
                up.node.keys.end(), child.keys.end() - static_cast<std::ptrdiff_t>(kl), child.keys.end());
            up.node.recnos.push_back(child.recnos.back());
        }
        up.node.children.push_back(child.offset);
        up.total += levels_[l].total;
        up.childCounts.push_back(static_cast<std::uint32_t>(levels_[l].total));
        return {};
    }

    Status emit(std::size_t l)
    {
        Level& lv = levels_[l];
        const std::size_t at = pages_.size();
        pages_.resize(at + kPageSize);
        if (l == 0) {
            finishLeafPage(lv.node, pages_.data() + at);
        } else if (!encodeNode(lv.node, format_, pages_.data() + at)) {
            return Status::corruption("built node does not fit its page");
        }
        if (l > 0)
            counts_[lv.node.offset] = lv.childCounts;
        offsets_.push_back(lv.node.offset);
        return offsets_.size() >= 512 ? flushOut() : Status {};
    }

    // Writes the buffered pages, contiguous runs in one call each.
    Status flushOut()
    {
        std::vector<std::size_t> order(offsets_.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(
            order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return offsets_[a] < offsets_[b]; });
        run_.clear();
        std::uint32_t runStart = 0;
        for (std::size_t i : order) {
            if (!run_.empty() && offsets_[i] != runStart + run_.size()) {
                Status s = file_.write(runStart, run_.data(), run_.size());
                if (!s.ok())
                    return s;
                run_.clear();
            }
            if (run_.empty())
                runStart = offsets_[i];
            run_.insert(run_.end(), pages_.begin() + static_cast<std::ptrdiff_t>(i * kPageSize),
                pages_.begin() + static_cast<std::ptrdiff_t>((i + 1) * kPageSize));
        }
        if (!run_.empty()) {
            Status s = file_.write(runStart, run_.data(), run_.size());
            if (!s.ok())
                return s;
        }
        pages_.clear();
        offsets_.clear();
        return {};
    }

    PageSink& file_;
    KeyFormat format_;
    LeafLayout layout_;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>& counts_;
    std::vector<Level> levels_;
    std::size_t dupCap_, trailCap_;
    std::uint8_t fillSort_;
    std::size_t leafSpace_; // what a leaf is filled to (see builtLeafSpace)
    // The leaf being packed.
    std::array<std::uint8_t, kPageSize> leafPage_ {};
    std::size_t leafCount_ = 0, used_ = 0, keyEnd_ = kPageSize;
    std::vector<std::uint8_t> lastKey_;
    std::uint32_t lastRecno_ = 0;
    std::vector<std::uint8_t> pages_; // encoded pages waiting to be written
    std::vector<std::uint32_t> offsets_; // their offsets
    std::vector<std::uint8_t> run_;
};

// The tree's own file as a sink: pages from its free list or its end.
class FileSink final : public PageSink {
public:
    explicit FileSink(File& file)
        : file_(file)
    {
    }
    Result<std::uint32_t> allocate() override { return file_.allocatePage(); }
    Status write(std::uint32_t offset, const std::uint8_t* pages, std::size_t length) override
    {
        return file_.writeDirect(offset, pages, length);
    }

private:
    File& file_;
};

} // namespace

Status Tree::build(EntrySource& source, std::uint32_t maxRecno)
{
    if (!file_.failure().ok())
        return file_.failure();
    FileSink sink(file_);
    return finishBuild(buildApart(source, maxRecno, sink));
}

Status Tree::buildApart(EntrySource& source, std::uint32_t maxRecno, PageSink& sink)
{
    ++stamp_;
    counts_.clear();
    builtRoot_ = 0;
    Builder builder(sink, format_, maxRecno, counts_);
    const std::uint8_t* key = nullptr;
    std::uint32_t recno = 0;
    for (;;) {
        Result<bool> more = source.next(key, recno);
        if (!more.ok())
            return more.status();
        if (!more.value())
            break;
        if (recno > maxRecno || recno == 0)
            return Status::invalidArgument("record number beyond the stated maximum");
        if (Status s = builder.addLeafEntry(key, recno); !s.ok())
            return s;
    }
    Result<std::uint32_t> root = builder.finish();
    if (!root.ok())
        return root.status();
    builtRoot_ = root.value();
    return {};
}

Status Tree::finishBuild(Status built)
{
    if (built.ok()) {
        header_.root = builtRoot_;
        return file_.setHeader(headerOffset_, header_);
    }
    // A build that failed half way leaves the tag empty but whole.
    ++stamp_;
    counts_.clear();
    if (built.code() == Status::Code::corruption)
        // The file keeps the failure; the copy it returns is not needed.
        (void)file_.fail(built);
    if (file_.failure().ok())
        (void)emptyRoot(); // best effort: why the build stopped is what is reported
    return built;
}

} // namespace dbf::cdx
