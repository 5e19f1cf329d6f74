// One tag's B+tree: opening it, and searching and walking it (see
// cdx_tree.h). Counting is in cdx_tree_counts.cpp, changes in
// cdx_tree_changes.cpp and cdx_tree_pages.cpp, the bulk build in
// cdx_tree_build.cpp, the check in cdx_tree_verify.cpp.
//
// Invariants kept by every change, and checked by verify():
//  1. All leaves are at the same depth; each level is a doubly linked list
//     from left to right (-1 at both ends).
//  2. Entries are in strictly increasing (key, record number) order along the
//     leaves; an interior entry holds the greatest entry of its child.
//  3. Only the root may be empty (an empty leaf) or hold a single child
//     (never after a change of ours: such a root is collapsed).
//  4. A node written to the disk fits its page.
// Counts (counts_): for an interior node seen by a count, the number of
// entries under each of its children, kUnknown where not known; a vector
// whose length differs from its node's entry count is dropped.
#include "platform/dbf/cdx_tree.h"

#include "platform/dbf/codepage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dbf::cdx {

Tree::Tree(File& file, std::uint32_t headerOffset, const KeyFormat& format)
    : file_(file)
    , headerOffset_(headerOffset)
    , format_(format)
{
}

Status Tree::open()
{
    Result<Header> h = file_.header(headerOffset_);
    if (!h.ok())
        return h.status();
    if (h->keyLength != format_.length)
        return corrupt("wrong key length " + std::to_string(h->keyLength) + " for an expression of "
            + std::to_string(format_.length));
    header_ = h.value();
    return {};
}

Status Tree::setHeader(const Header& header)
{
    header_ = header;
    return file_.setHeader(headerOffset_, header_);
}

Status Tree::corrupt(const std::string& what) { return file_.fail(Status::corruption(what)); }

Result<NodePtr> Tree::load(std::uint32_t offset) { return file_.node(offset, format_); }

Result<bool> Tree::checkedPage(std::uint32_t offset, std::uint8_t* page, bool leavesOnly)
{
    Result<bool> raw = file_.rawPage(offset, page);
    if (!raw.ok() || !raw.value())
        return raw;
    if (leavesOnly && !(getU16(page) & kAttrLeaf))
        return false;
    Status s = checkNode(page, offset, format_, file_.size(), checked_);
    if (!s.ok())
        return file_.fail(s);
    return true;
}

int Tree::compare(const Node& n, std::size_t i, const std::uint8_t* key, std::size_t length, std::uint32_t recno) const
{
    const int c = std::memcmp(n.keys.data() + i * format_.length, key, length);
    if (c != 0)
        return c;
    if (length < format_.length)
        return recno == 0 ? 0 : -1; // prefix searches: see seek()
    const std::uint32_t r = n.recnos[i];
    return r < recno ? -1 : (r > recno ? 1 : 0);
}

std::size_t Tree::lowerBound(const Node& n, const std::uint8_t* key, std::size_t length, std::uint32_t recno) const
{
    std::size_t lo = 0, hi = n.count();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (compare(n, mid, key, length, recno) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

Status Tree::descend(
    const std::uint8_t* key, std::size_t length, std::uint32_t recno, std::vector<Step>& path, NodePtr& leaf)
{
    path.clear();
    Result<NodePtr> n = load(header_.root);
    if (!n.ok())
        return n.status();
    NodePtr node = n.value();
    while (!node->leaf()) {
        if (path.size() >= kMaxDepth)
            return corrupt("node loop in tag " + std::to_string(headerOffset_));
        std::size_t i = lowerBound(*node, key, length, recno);
        if (i == node->count())
            i = node->count() - 1;
        path.push_back({ node, i });
        n = load(node->children[i]);
        if (!n.ok())
            return n.status();
        node = n.value();
        for (const Step& s : path)
            if (s.node->offset == node->offset)
                return corrupt("node loop at " + std::to_string(node->offset));
    }
    leaf = node;
    return {};
}

void Tree::place(Cursor& c, const NodePtr& leaf, std::size_t index)
{
    c.leaf = leaf->offset;
    c.index = static_cast<std::uint32_t>(index);
    c.stamp = stamp_;
    c.recno = leaf->recnos[index];
    c.key.assign(leaf->keys.begin() + static_cast<std::ptrdiff_t>(index * format_.length),
        leaf->keys.begin() + static_cast<std::ptrdiff_t>((index + 1) * format_.length));
    c.node = leaf;
    c.paged = false;
}

void Tree::pagedAt(Cursor& c, std::uint32_t leaf, std::size_t index, std::size_t keyEnd, std::uint32_t recno)
{
    c.leaf = leaf;
    c.index = static_cast<std::uint32_t>(index);
    c.stamp = stamp_;
    c.recno = recno;
    c.node.reset();
    c.paged = true;
    c.keyEnd = static_cast<std::uint16_t>(keyEnd);
}

void Tree::nowhere(Cursor& c, std::uint64_t stamp)
{
    c.leaf = 0;
    c.index = 0;
    c.stamp = stamp;
    c.node.reset();
    c.paged = false;
}

Status Tree::stepRight(Cursor& c, NodePtr leaf, std::size_t index)
{
    const std::uint64_t maxHops = file_.size() / kPageSize;
    for (std::uint64_t hops = 0; index >= leaf->count(); ++hops) {
        if (leaf->right == kNoPage) {
            nowhere(c, stamp_);
            return {};
        }
        if (hops > maxHops)
            return corrupt("node loop among the leaves");
        Result<NodePtr> next = load(leaf->right);
        if (!next.ok())
            return next.status();
        const NodePtr& r = next.value();
        if (!r->leaf() || r->left != leaf->offset)
            return corrupt("broken sibling links at " + std::to_string(r->offset));
        if (leaf->count() > 0 && r->count() > 0
            && compare(
                   *r, 0, leaf->keys.data() + (leaf->count() - 1) * format_.length, format_.length, leaf->recnos.back())
                <= 0)
            return corrupt("keys out of order at " + std::to_string(r->offset));
        leaf = r;
        index = 0;
    }
    place(c, leaf, index);
    return {};
}

Status Tree::stepLeft(Cursor& c, NodePtr leaf, std::size_t indexPlusOne)
{
    const std::uint64_t maxHops = file_.size() / kPageSize;
    for (std::uint64_t hops = 0; indexPlusOne == 0; ++hops) {
        if (leaf->left == kNoPage) {
            nowhere(c, stamp_);
            return {};
        }
        if (hops > maxHops)
            return corrupt("node loop among the leaves");
        Result<NodePtr> prev = load(leaf->left);
        if (!prev.ok())
            return prev.status();
        const NodePtr& l = prev.value();
        if (!l->leaf() || l->right != leaf->offset)
            return corrupt("broken sibling links at " + std::to_string(l->offset));
        if (leaf->count() > 0 && l->count() > 0
            && compare(*leaf, 0, l->keys.data() + (l->count() - 1) * format_.length, format_.length, l->recnos.back())
                <= 0)
            return corrupt("keys out of order at " + std::to_string(leaf->offset));
        leaf = l;
        indexPlusOne = leaf->count();
    }
    place(c, leaf, indexPlusOne - 1);
    return {};
}

Status Tree::edge(Cursor& c, bool toLast)
{
    Result<NodePtr> n = load(header_.root);
    if (!n.ok())
        return n.status();
    NodePtr node = n.value();
    for (std::size_t depth = 0; !node->leaf(); ++depth) {
        if (depth >= kMaxDepth)
            return corrupt("node loop in tag " + std::to_string(headerOffset_));
        n = load(toLast ? node->children.back() : node->children.front());
        if (!n.ok())
            return n.status();
        node = n.value();
    }
    return toLast ? stepLeft(c, node, node->count()) : stepRight(c, node, 0);
}

Status Tree::first(Cursor& c) { return edge(c, false); }

Status Tree::last(Cursor& c) { return edge(c, true); }

Status Tree::seek(const std::uint8_t* key, std::size_t length, std::uint32_t recno, Cursor& c)
{
    // A lookup keeps no path: the interior nodes are only read on the way,
    // and a leaf not decoded already is searched in its page, up to the
    // entry sought (the cursor decodes it if it moves on).
    std::uint32_t offset = header_.root;
    std::array<std::uint8_t, kPageSize> page;
    for (std::size_t depth = 0;; ++depth) {
        if (depth >= kMaxDepth)
            return corrupt("node loop in tag " + std::to_string(headerOffset_));
        Result<bool> raw = checkedPage(offset, page.data(), true);
        if (!raw.ok())
            return raw.status();
        if (raw.value()) {
            c.key.resize(format_.length);
            std::uint32_t found = 0;
            std::size_t keyEnd = 0;
            const std::size_t j = searchLeafPage(page.data(), format_, key, length, recno, c.key.data(), found, keyEnd);
            if (j < getU16(page.data() + 2)) {
                c.page = page;
                pagedAt(c, offset, j, keyEnd, found);
                return {};
            }
            break; // beyond this leaf: step on from it, decoded
        }
        Result<const Node*> n = file_.peek(offset, format_);
        if (!n.ok())
            return n.status();
        const Node& node = *n.value();
        if (node.leaf())
            break;
        std::size_t i = lowerBound(node, key, length, recno);
        if (i == node.count())
            i = node.count() - 1;
        if (node.children[i] == node.offset)
            return corrupt("node loop at " + std::to_string(node.offset));
        offset = node.children[i];
    }
    Result<NodePtr> leaf = load(offset);
    if (!leaf.ok())
        return leaf.status();
    return stepRight(c, leaf.value(), lowerBound(*leaf.value(), key, length, recno));
}

Status Tree::refresh(Cursor& c, bool& found)
{
    found = false;
    if (!c.valid())
        return {};
    if (c.stamp == stamp_) {
        found = true;
        return {};
    }
    const std::vector<std::uint8_t> key = c.key;
    const std::uint32_t recno = c.recno;
    Status s = seek(key.data(), format_.length, recno, c);
    if (!s.ok())
        return s;
    found = c.valid() && c.recno == recno && c.key == key;
    return {};
}

Status Tree::next(Cursor& c)
{
    if (!c.valid())
        return {};
    if (c.stamp != stamp_) {
        bool found = false;
        Status s = refresh(c, found);
        if (!s.ok() || !found)
            return s; // the entry went away: the cursor already stands on the next one
    }
    // Within a leaf, or on to the next leaf in its page when it is not
    // decoded: a walk over a long tag decodes no leaf.
    if (c.node && c.index + 1 >= c.node->count() && c.node->leaf())
        return toRightLeaf(c, c.leaf, c.node->right);
    if (!c.node && c.paged) {
        const std::size_t count = getU16(c.page.data() + 2);
        if (c.index + 1 < count) {
            std::size_t keyEnd = c.keyEnd;
            std::uint32_t recno = 0;
            leafPageEntry(c.page.data(), format_, c.index + 1, c.key.data(), keyEnd, recno);
            pagedAt(c, c.leaf, c.index + 1, keyEnd, recno);
            return {};
        }
        return toRightLeaf(c, c.leaf, getU32(c.page.data() + 8));
    }
    Status s = holdLeaf(c);
    if (!s.ok())
        return s;
    return stepRight(c, c.node, c.index + 1);
}

Status Tree::toRightLeaf(Cursor& c, std::uint32_t from, std::uint32_t right)
{
    if (right == kNoPage) {
        nowhere(c, stamp_);
        return {};
    }
    std::array<std::uint8_t, kMaxKeyLength> last;
    std::memcpy(last.data(), c.key.data(), format_.length);
    const std::uint32_t lastRecno = c.recno;
    std::array<std::uint8_t, kPageSize> page;
    Result<bool> raw = checkedPage(right, page.data(), false);
    if (!raw.ok())
        return raw.status();
    if (raw.value()) {
        if (!checked_.leaf() || checked_.left != from)
            return corrupt("broken sibling links at " + std::to_string(right));
        if (getU16(page.data() + 2) > 0) {
            std::size_t keyEnd = kPageSize;
            std::uint32_t recno = 0;
            leafPageEntry(page.data(), format_, 0, c.key.data(), keyEnd, recno);
            const int order = std::memcmp(c.key.data(), last.data(), format_.length);
            if (order < 0 || (order == 0 && recno <= lastRecno))
                return corrupt("keys out of order at " + std::to_string(right));
            c.page = page;
            pagedAt(c, right, 0, keyEnd, recno);
            return {};
        }
    }
    // Decoded already (or an empty leaf): step as through decoded leaves.
    Result<NodePtr> next = load(right);
    if (!next.ok())
        return next.status();
    const NodePtr& r = next.value();
    if (!r->leaf() || r->left != from)
        return corrupt("broken sibling links at " + std::to_string(r->offset));
    if (r->count() > 0 && compare(*r, 0, last.data(), format_.length, lastRecno) <= 0)
        return corrupt("keys out of order at " + std::to_string(r->offset));
    return stepRight(c, r, 0);
}

Status Tree::holdLeaf(Cursor& c)
{
    if (c.node)
        return {};
    Result<NodePtr> leaf = load(c.leaf);
    if (!leaf.ok())
        return leaf.status();
    if (!leaf.value()->leaf() || c.index >= leaf.value()->count())
        return corrupt("entry not found where its key leads");
    c.node = leaf.value();
    return {};
}

Status Tree::prev(Cursor& c)
{
    if (!c.valid())
        return {};
    if (c.stamp != stamp_) {
        bool found = false;
        Status s = refresh(c, found);
        if (!s.ok())
            return s;
        if (!found && !c.valid())
            return last(c); // everything after the old entry went away
    }
    Status s = holdLeaf(c);
    if (!s.ok())
        return s;
    return stepLeft(c, c.node, c.index);
}

} // namespace dbf::cdx
