// A CDX file's cache of decoded nodes: finding, decoding and entering
// nodes, their use order, changed nodes and their eviction within the
// budget (see cdx_file.h).
#include "platform/dbf/cdx_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dbf::cdx {

std::size_t File::footprint(const Node& n)
{
    return sizeof(Node) + 64 + n.keys.capacity() + 4 * (n.recnos.capacity() + n.children.capacity());
}

Result<NodePtr> File::node(std::uint32_t offset, const KeyFormat& format)
{
    Result<Cached*> c = lookup(offset, format);
    if (!c.ok())
        return c.status();
    return c.value()->node;
}

Result<const Node*> File::peek(std::uint32_t offset, const KeyFormat& format)
{
    Result<Cached*> c = lookup(offset, format);
    if (!c.ok())
        return c.status();
    return static_cast<const Node*>(c.value()->node.get());
}

Result<bool> File::rawPage(std::uint32_t offset, std::uint8_t* page)
{
    if (!failure_.ok())
        return failure_;
    if (cached(offset))
        return false;
    Status s = readNodePage(offset, page);
    if (!s.ok())
        return s;
    return true;
}

Result<File::Cached*> File::lookup(std::uint32_t offset, const KeyFormat& format)
{
    if (!failure_.ok())
        return failure_;
    if (Cached* c = cached(offset)) {
        if (c->format.length != format.length || c->format.collated != format.collated)
            return fail(Status::corruption("page " + std::to_string(offset) + " shared by two tags"));
        touch(*c);
        return c;
    }
    std::array<std::uint8_t, kPageSize> page;
    Status s = readNodePage(offset, page.data());
    if (!s.ok())
        return s;
    s = evictIfNeeded();
    if (!s.ok())
        return s;
    NodePtr n = spareNode();
    s = decodeNode(page.data(), offset, format, size_, *n);
    if (!s.ok())
        return fail(s);
    return &enter(offset, std::move(n), format);
}

Result<File::NodeInfo> File::nodeInfo(std::uint32_t offset, const KeyFormat& format)
{
    if (!failure_.ok())
        return failure_;
    if (Cached* c = cached(offset))
        return NodeInfo { c->node->attributes, static_cast<std::uint32_t>(c->node->count()) };
    std::array<std::uint8_t, kPageSize> page {};
    Status s = readNodePage(offset, page.data());
    if (!s.ok())
        return s;
    const std::uint16_t attributes = getU16(page.data());
    const std::uint32_t count = getU16(page.data() + 2);
    const bool leaf = attributes & kAttrLeaf;
    const std::uint32_t bytes = page[kLeafDataStart - 1];
    if (attributes > (kAttrRoot | kAttrLeaf) || (!leaf && (count == 0 || count > interiorCapacity(format.length)))
        || (leaf && count > 0 && (bytes == 0 || count * bytes > kLeafSpace)))
        return fail(Status::corruption("node at " + std::to_string(offset) + ": key count beyond the node"));
    return NodeInfo { attributes, count };
}

Result<NodePtr> File::newNode(const KeyFormat& format, std::uint16_t attributes)
{
    Result<std::uint32_t> page = allocatePage();
    if (!page.ok())
        return page.status();
    const std::uint32_t offset = page.value();
    Status s = evictIfNeeded();
    if (!s.ok())
        return s;
    NodePtr n = spareNode();
    n->offset = offset;
    n->attributes = attributes;
    held_.erase(offset); // whatever the page held before is void
    Cached& c = enter(offset, n, format);
    c.dirty = true;
    dirty_.push_back(offset);
    return n;
}

NodePtr File::spareNode()
{
    if (spare_.empty())
        return std::make_shared<Node>();
    NodePtr n = std::move(spare_.back());
    spare_.pop_back();
    n->offset = 0;
    n->attributes = 0;
    n->left = n->right = kNoPage;
    n->keys.clear();
    n->recnos.clear();
    n->children.clear();
    n->packedBytes = Node::kUnknownSize;
    return n;
}

File::Cached& File::enter(std::uint32_t offset, NodePtr node, const KeyFormat& format)
{
    Cached* there = cached(offset);
    if (!there) {
        std::uint32_t slot = 0;
        if (freeEntries_.empty()) {
            slot = static_cast<std::uint32_t>(entries_.size());
            entries_.emplace_back();
        } else {
            slot = freeEntries_.back();
            freeEntries_.pop_back();
        }
        cacheIndex_.insert(offset, slot);
        there = &entries_[slot];
        there->slot = slot;
    } else {
        cacheBytes_ -= there->bytes;
        unlinkUse(*there);
    }
    Cached& c = *there;
    c.node = std::move(node);
    c.format = format;
    c.offset = offset;
    c.dirty = false;
    c.bytes = footprint(*c.node);
    cacheBytes_ += c.bytes;
    linkNewest(c);
    return c;
}

void File::forget(Cached& c)
{
    cacheBytes_ -= c.bytes;
    unlinkUse(c);
    // Only a node nobody holds may be used again.
    constexpr std::size_t kMaxSpare = 256;
    if (c.node.use_count() == 1 && spare_.size() < kMaxSpare)
        spare_.push_back(std::move(c.node));
    c.node.reset();
    c.dirty = false;
    c.bytes = 0;
    cacheIndex_.erase(c.offset);
    freeEntries_.push_back(c.slot);
}

void File::unlinkUse(Cached& c)
{
    if (c.newer)
        c.newer->older = c.older;
    else
        newest_ = c.older;
    if (c.older)
        c.older->newer = c.newer;
    else
        oldest_ = c.newer;
    c.newer = c.older = nullptr;
}

void File::linkNewest(Cached& c)
{
    c.newer = nullptr;
    c.older = newest_;
    if (newest_)
        newest_->newer = &c;
    else
        oldest_ = &c;
    newest_ = &c;
}

void File::touch(Cached& c)
{
    if (newest_ == &c)
        return;
    unlinkUse(c);
    linkNewest(c);
}

void File::markDirty(const NodePtr& n, const KeyFormat& format)
{
    Cached* found = cached(n->offset);
    if (!found || found->node != n) {
        // Held nodes are never evicted, so this only follows dropCache():
        // keep the node so that the change is written all the same.
        found = &enter(n->offset, n, format);
    }
    Cached& c = *found;
    if (!c.dirty) {
        // Offsets of nodes written since stay listed; the list is pruned
        // before it outgrows the cache.
        if (dirty_.size() > 2 * cacheIndex_.size() + 64)
            dirty_.erase(std::remove_if(dirty_.begin(), dirty_.end(),
                             [this](std::uint32_t o) {
                                 const Cached* d = cached(o);
                                 return !d || !d->dirty;
                             }),
                dirty_.end());
        dirty_.push_back(n->offset);
    }
    c.dirty = true;
    touch(c);
    const std::size_t bytes = footprint(*n);
    cacheBytes_ = cacheBytes_ - c.bytes + bytes;
    c.bytes = bytes;
}

Status File::relink(std::uint32_t offset, const KeyFormat& format, Side side, std::uint32_t was, std::uint32_t now)
{
    Status s = requireWritable();
    if (!s.ok())
        return s;
    const auto broken = [&]() { return fail(Status::corruption("broken sibling links at " + std::to_string(offset))); };
    if (Cached* c = cached(offset)) {
        if (c->format.length != format.length || c->format.collated != format.collated)
            return fail(Status::corruption("page " + std::to_string(offset) + " shared by two tags"));
        const NodePtr n = c->node;
        std::uint32_t& link = side == Side::left ? n->left : n->right;
        if (link != was)
            return broken();
        link = now;
        if (!c->dirty) {
            // A node as it was read changes in its page, as it stands: a
            // leaf another writer packed tighter than this engine packs
            // would need more room than its page has, packed again.
            std::array<std::uint8_t, kPageSize> page;
            s = readNodePage(offset, page.data());
            if (!s.ok())
                return s;
            const std::size_t at = side == Side::left ? 4 : 8;
            if (getU32(page.data() + at) == was) {
                putU32(page.data() + at, now);
                holdPage(offset, page.data());
                touch(*c);
                return evictIfNeeded();
            }
        }
        markDirty(n, format);
        return {};
    }
    std::array<std::uint8_t, kPageSize> page;
    s = readNodePage(offset, page.data());
    if (!s.ok())
        return s;
    // The whole node is checked, as a read would, before its page is kept
    // changed: a damaged node is reported, never written back.
    s = checkNode(page.data(), offset, format, size_, scratch_);
    if (!s.ok())
        return fail(s);
    if ((side == Side::left ? scratch_.left : scratch_.right) != was)
        return broken();
    putU32(page.data() + (side == Side::left ? 4 : 8), now);
    return putPage(offset, page.data());
}

void File::dropCache()
{
    cacheIndex_.clear();
    entries_.clear();
    freeEntries_.clear();
    newest_ = oldest_ = nullptr;
    cacheBytes_ = 0;
}

Status File::writeNode(Cached& c)
{
    std::array<std::uint8_t, kPageSize> page;
    // The tree cuts every node that outgrows its page before it is
    // written: one that does not fit is this engine's fault, not damage in
    // the file.
    if (!encodeNode(*c.node, c.format, page.data()))
        return fail(Status::notSupported("node at " + std::to_string(c.node->offset) + " of the index " + path_
            + " cannot be packed into its page by this program"));
    holdPage(c.node->offset, page.data());
    c.dirty = false;
    return {};
}

Status File::evictIfNeeded()
{
    const std::size_t budget = std::max<std::size_t>(options_.cacheBytes, 64 * 1024);
    if (cacheBytes_ > budget) {
        // Drop the least recently used nodes nobody holds until a small part
        // of the budget is free; changed ones are packed and held first.
        const std::size_t target = budget - budget / 32;
        for (Cached* c = oldest_; c && cacheBytes_ > target;) {
            Cached* newer = c->newer;
            if (c->node.use_count() == 1) {
                if (c->dirty) {
                    Status s = writeNode(*c);
                    if (!s.ok())
                        return s;
                }
                forget(*c);
            }
            c = newer;
        }
    }
    if (held_.size() * kPageSize > heldBudget())
        return writeHeldSlice();
    return {};
}

} // namespace dbf::cdx
