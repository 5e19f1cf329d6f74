// One tag's B+tree (see cdx_tree.h).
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
    : file_(file), headerOffset_(headerOffset), format_(format)
{
}

Status Tree::open()
{
    Result<Header> h = file_.header(headerOffset_);
    if (!h.ok())
        return h.status();
    if (h->keyLength != format_.length)
        return corrupt("wrong key length " + std::to_string(h->keyLength) + " for an expression of " + std::to_string(format_.length));
    header_ = h.value();
    return {};
}

Status Tree::setHeader(const Header& header)
{
    header_ = header;
    return file_.setHeader(headerOffset_, header_);
}

Status Tree::corrupt(const std::string& what)
{
    return file_.fail(Status::corruption(what));
}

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

Status Tree::descend(const std::uint8_t* key, std::size_t length, std::uint32_t recno, std::vector<Step>& path, NodePtr& leaf)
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

static void nowhere(Cursor& c, std::uint64_t stamp)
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
            && compare(*r, 0, leaf->keys.data() + (leaf->count() - 1) * format_.length, format_.length, leaf->recnos.back()) <= 0)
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
            && compare(*leaf, 0, l->keys.data() + (l->count() - 1) * format_.length, format_.length, l->recnos.back()) <= 0)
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

// ---- counting ----

Result<std::vector<std::uint32_t>*> Tree::childCounts(const Node& n, std::size_t depth)
{
    auto it = counts_.find(n.offset);
    if (it == counts_.end() || it->second.size() != n.count())
        it = counts_.insert_or_assign(n.offset, std::vector<std::uint32_t>(n.count(), kUnknown)).first;
    std::vector<std::uint32_t>* v = &it->second; // stays valid: map elements never move
    if (std::find(v->begin(), v->end(), kUnknown) == v->end())
        return v;
    Status s = countBelow(n, *v, depth);
    if (!s.ok())
        return s;
    return v;
}

// Counts the unknown subtrees of n one level at a time: every node of a level
// is read in one pass in file order (leaves give their count from their
// header, interior nodes their children), then the totals go back up. A
// freshly built tag has its leaves side by side in the file, so a first count
// reads them in large blocks instead of one page at a time.
Status Tree::countBelow(const Node& n, std::vector<std::uint32_t>& counts, std::size_t depth)
{
    struct Item {
        std::uint32_t offset;
        std::size_t parent; // index in the level above (unused on the first level)
        std::size_t slot;   // the entry of the parent that leads here
        std::vector<std::uint32_t>* counts = nullptr; // interior nodes: their children's counts
        std::uint64_t total = 0;
    };
    std::vector<std::vector<Item>> levels(1);
    for (std::size_t i = 0; i < n.count(); ++i)
        if (counts[i] == kUnknown)
            levels[0].push_back({ n.children[i], 0, i });
    std::unordered_set<std::uint32_t> seen { n.offset };
    std::vector<std::uint32_t> offsets, children;
    std::vector<File::NodeOutline> outlines;
    for (std::size_t l = 0; !levels[l].empty(); ++l) {
        if (depth + 1 + l > kMaxDepth)
            return corrupt("node loop in tag " + std::to_string(headerOffset_));
        offsets.clear();
        children.clear();
        for (const Item& item : levels[l]) {
            if (!seen.insert(item.offset).second)
                return corrupt("node loop at " + std::to_string(item.offset));
            offsets.push_back(item.offset);
        }
        Status s = file_.outlines(offsets, format_, outlines, children);
        if (!s.ok())
            return s;
        std::vector<Item> below;
        for (std::size_t k = 0; k < levels[l].size(); ++k) {
            Item& item = levels[l][k];
            const File::NodeOutline& o = outlines[k];
            if (o.attributes & kAttrLeaf) {
                item.total = o.count;
                continue;
            }
            std::vector<std::uint32_t>& v = counts_[item.offset];
            if (v.size() != o.count)
                v.assign(o.count, kUnknown);
            item.counts = &v;
            for (std::size_t c = 0; c < o.count; ++c)
                if (v[c] == kUnknown)
                    below.push_back({ children[o.firstChild + c], k, c });
        }
        levels.push_back(std::move(below));
    }
    for (std::size_t l = levels.size() - 1; l-- > 0;) {
        for (Item& item : levels[l]) {
            if (item.counts)
                for (std::uint32_t c : *item.counts)
                    item.total += c;
            if (item.total >= kUnknown)
                return Status::notSupported("too many keys under one node");
            std::uint32_t& into = l == 0 ? counts[item.slot] : (*levels[l - 1][item.parent].counts)[item.slot];
            into = static_cast<std::uint32_t>(item.total);
        }
    }
    return {};
}

Result<std::uint64_t> Tree::subtreeCount(std::uint32_t offset, std::size_t depth)
{
    if (depth > kMaxDepth)
        return corrupt("node loop in tag " + std::to_string(headerOffset_));
    if (counts_.find(offset) == counts_.end()) {
        Result<File::NodeInfo> info = file_.nodeInfo(offset, format_);
        if (!info.ok())
            return info.status();
        if (info->attributes & kAttrLeaf)
            return std::uint64_t { info->count };
    }
    Result<NodePtr> n = load(offset);
    if (!n.ok())
        return n.status();
    if (n.value()->leaf())
        return std::uint64_t { n.value()->count() };
    Result<std::vector<std::uint32_t>*> v = childCounts(*n.value(), depth);
    if (!v.ok())
        return v.status();
    std::uint64_t total = 0;
    for (std::uint32_t c : *v.value())
        total += c;
    return total;
}

void Tree::adjustCounts(const std::vector<Step>& path, int delta)
{
    for (const Step& s : path)
        adjustCount(s.node->offset, s.node->count(), s.index, delta);
}

std::vector<std::uint32_t>* Tree::keptCounts(std::uint32_t offset, std::size_t count)
{
    auto it = counts_.find(offset);
    if (it == counts_.end())
        return nullptr;
    if (it->second.size() != count) {
        counts_.erase(it);
        return nullptr;
    }
    return &it->second;
}

void Tree::adjustCount(std::uint32_t offset, std::size_t count, std::size_t index, int delta)
{
    std::vector<std::uint32_t>* counts = keptCounts(offset, count);
    if (!counts)
        return;
    std::uint32_t& c = (*counts)[index];
    if (c != kUnknown)
        c = static_cast<std::uint32_t>(static_cast<std::int64_t>(c) + delta);
}

void Tree::forgetCount(const Node& parent, std::size_t index)
{
    auto it = counts_.find(parent.offset);
    if (it != counts_.end() && index < it->second.size())
        it->second[index] = kUnknown;
}

Result<std::uint64_t> Tree::size() { return subtreeCount(header_.root, 0); }

Result<std::uint64_t> Tree::rank(const Cursor& c)
{
    if (!c.valid())
        return size();
    // Down the interior nodes to the cursor's leaf, which need not be
    // decoded: its place is all that counts.
    std::uint64_t before = 0;
    std::uint32_t offset = header_.root;
    for (std::size_t depth = 0; offset != c.leaf; ++depth) {
        if (depth >= kMaxDepth)
            return corrupt("node loop in tag " + std::to_string(headerOffset_));
        Result<File::NodeInfo> info = file_.nodeInfo(offset, format_);
        if (!info.ok())
            return info.status();
        if (info->attributes & kAttrLeaf)
            break;
        Result<const Node*> n = file_.peek(offset, format_);
        if (!n.ok())
            return n.status();
        const Node& node = *n.value();
        std::size_t i = lowerBound(node, c.key.data(), format_.length, c.recno);
        if (i == node.count())
            i = node.count() - 1;
        Result<std::vector<std::uint32_t>*> v = childCounts(node, 0);
        if (!v.ok())
            return v.status();
        for (std::size_t k = 0; k < i; ++k)
            before += (*v.value())[k];
        if (node.children[i] == node.offset)
            return corrupt("node loop at " + std::to_string(node.offset));
        offset = node.children[i];
    }
    if (offset == c.leaf)
        return before + c.index;
    Result<NodePtr> first = load(offset);
    if (!first.ok())
        return first.status();
    NodePtr leaf = first.value();
    // Interior keys of other engines may be stale upper bounds, leaving the
    // entry a few leaves to the right of where the descent ends.
    for (std::uint64_t hops = 0; leaf->offset != c.leaf; ++hops) {
        if (leaf->right == kNoPage || hops > file_.size() / kPageSize)
            return corrupt("entry not found where its key leads");
        before += leaf->count();
        Result<NodePtr> r = load(leaf->right);
        if (!r.ok())
            return r.status();
        leaf = r.value();
    }
    return before + c.index;
}

Status Tree::atRank(std::uint64_t n, Cursor& c)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        Result<NodePtr> r = load(header_.root);
        if (!r.ok())
            return r.status();
        NodePtr node = r.value();
        std::uint64_t rest = n;
        bool beyond = node->leaf() && n >= node->count();
        for (std::size_t depth = 0; !node->leaf(); ++depth) {
            if (depth >= kMaxDepth)
                return corrupt("node loop in tag " + std::to_string(headerOffset_));
            Result<std::vector<std::uint32_t>*> v = childCounts(*node, depth);
            if (!v.ok())
                return v.status();
            std::size_t i = 0;
            while (i < node->count() && rest >= (*v.value())[i])
                rest -= (*v.value())[i++];
            if (i == node->count()) {
                beyond = true;
                break;
            }
            // A leaf not decoded is read in its page up to the entry.
            const std::uint32_t child = node->children[i];
            std::array<std::uint8_t, kPageSize> page;
            Result<bool> raw = checkedPage(child, page.data(), true);
            if (!raw.ok())
                return raw.status();
            if (raw.value()) {
                if (rest < getU16(page.data() + 2)) {
                    c.key.resize(format_.length);
                    std::size_t keyEnd = kPageSize;
                    std::uint32_t recno = 0;
                    for (std::size_t k = 0; k <= rest; ++k)
                        leafPageEntry(page.data(), format_, k, c.key.data(), keyEnd, recno);
                    c.page = page;
                    pagedAt(c, child, static_cast<std::size_t>(rest), keyEnd, recno);
                    return {};
                }
            }
            r = load(child);
            if (!r.ok())
                return r.status();
            node = r.value();
        }
        if (beyond) {
            nowhere(c, stamp_);
            return {};
        }
        if (rest < node->count()) {
            place(c, node, static_cast<std::size_t>(rest));
            return {};
        }
        counts_.clear(); // the counts disagree with the leaves: count again
    }
    return corrupt("key counts do not match the leaves");
}

// ---- changes ----

void Tree::copyEntry(Node& to, std::size_t at, const Node& from, std::size_t i) const
{
    const std::size_t kl = format_.length;
    const auto src = from.keys.begin() + static_cast<std::ptrdiff_t>(i * kl);
    to.keys.insert(to.keys.begin() + static_cast<std::ptrdiff_t>(at * kl), src, src + static_cast<std::ptrdiff_t>(kl));
    to.recnos.insert(to.recnos.begin() + static_cast<std::ptrdiff_t>(at), from.recnos[i]);
    to.packedBytes = Node::kUnknownSize;
    if (!from.leaf())
        to.children.insert(to.children.begin() + static_cast<std::ptrdiff_t>(at), from.children[i]);
}

void Tree::eraseEntry(Node& n, std::size_t i) const
{
    const std::size_t kl = format_.length;
    n.keys.erase(n.keys.begin() + static_cast<std::ptrdiff_t>(i * kl), n.keys.begin() + static_cast<std::ptrdiff_t>((i + 1) * kl));
    n.recnos.erase(n.recnos.begin() + static_cast<std::ptrdiff_t>(i));
    n.packedBytes = Node::kUnknownSize;
    if (!n.leaf())
        n.children.erase(n.children.begin() + static_cast<std::ptrdiff_t>(i));
}

void Tree::setMax(Node& parent, std::size_t i, const Node& child) const
{
    const std::size_t kl = format_.length;
    std::memcpy(parent.keys.data() + i * kl, child.keys.data() + (child.count() - 1) * kl, kl);
    parent.recnos[i] = child.recnos.back();
}

std::size_t Tree::packed(const Node& n) const
{
    if (n.packedBytes == Node::kUnknownSize) {
        n.packedBytes = leafBytes(n, format_);
        n.maxRecno = n.recnos.empty() ? 0 : *std::max_element(n.recnos.begin(), n.recnos.end());
    }
    return n.packedBytes;
}

bool Tree::fits(const Node& n) const
{
    return n.leaf() ? packed(n) <= kLeafSpace : n.count() <= interiorCapacity(format_.length);
}

// Only the new entry and its right neighbour's compression change: the
// leaf's size follows without going over its keys again, unless the wider
// record number changes the packing of every entry.
void Tree::notePackedInsert(const Node& leaf, std::size_t j, const std::uint8_t* key, std::uint32_t recno) const
{
    if (leaf.packedBytes == Node::kUnknownSize)
        return;
    const std::uint32_t maxRecno = std::max(leaf.maxRecno, recno);
    const LeafLayout before = leafLayout(format_.length, leaf.maxRecno), after = leafLayout(format_.length, maxRecno);
    if (leaf.count() == 0 || before.bytes != after.bytes || before.dupBits != after.dupBits || before.trailBits != after.trailBits) {
        leaf.packedBytes = Node::kUnknownSize;
        return;
    }
    const std::size_t kl = format_.length;
    const std::uint8_t* previous = j > 0 ? leaf.keys.data() + (j - 1) * kl : nullptr;
    std::size_t bytes = leaf.packedBytes + after.bytes + storedKeyBytes(previous, key, format_, after);
    if (j < leaf.count()) {
        const std::uint8_t* following = leaf.keys.data() + j * kl;
        bytes = bytes + storedKeyBytes(key, following, format_, after) - storedKeyBytes(previous, following, format_, after);
    }
    leaf.packedBytes = bytes;
    leaf.maxRecno = maxRecno;
}

Status Tree::fixMax(std::vector<Step>& path, std::size_t level, const Node& child)
{
    const Node* c = &child;
    for (std::size_t k = level + 1; k-- > 0;) {
        Step& st = path[k];
        Node& p = *st.node;
        const std::size_t kl = format_.length;
        if (p.recnos[st.index] == c->recnos.back()
            && std::memcmp(p.keys.data() + st.index * kl, c->keys.data() + (c->count() - 1) * kl, kl) == 0)
            break;
        setMax(p, st.index, *c);
        dirty(st.node);
        if (st.index + 1 != p.count())
            break;
        c = &p;
    }
    return {};
}

Status Tree::insert(const std::uint8_t* key, std::uint32_t recno)
{
    if (!file_.failure().ok())
        return file_.failure();
    ++stamp_;
    // The path's memory is used again from one change to the next; the
    // nodes on it are let go when the change is over.
    struct Lease {
        std::vector<Step>& path;
        ~Lease() { path.clear(); }
    } lease { path_ };
    std::vector<Step>& path = path_;
    NodePtr leaf;
    // Mostly the entry goes straight into the leaf's page, found through
    // pages: no node is then decoded or packed again, and a leaf it fills is
    // cut in pages too. A new last entry of a leaf, a cut of the root or a
    // leaf needing more than one cut take the decoded way.
    std::array<std::uint8_t, kPageSize> page;
    std::uint32_t pageOffset = 0;
    Result<bool> paged = descendPages(key, recno, pageSteps_, page.data(), pageOffset);
    if (!paged.ok())
        return paged.status();
    if (paged.value()) {
        switch (insertIntoLeafPage(page.data(), format_, key, recno)) {
        case LeafPageInsert::present:
            return {};
        case LeafPageInsert::inserted: {
            Status s = file_.putPage(pageOffset, page.data());
            if (s.ok())
                for (const PageStep& st : pageSteps_)
                    adjustCount(st.offset, st.count, st.index, +1);
            return s;
        }
        case LeafPageInsert::refused: {
            Result<bool> done = insertInPages(key, recno, page.data(), pageOffset);
            if (!done.ok() || done.value())
                return done.status();
            break;
        }
        }
    }
    Status s = descend(key, format_.length, recno, path, leaf);
    if (!s.ok())
        return s;
    const std::size_t j = lowerBound(*leaf, key, format_.length, recno);
    if (j < leaf->count() && compare(*leaf, j, key, format_.length, recno) == 0)
        return {};
    const std::size_t kl = format_.length;
    notePackedInsert(*leaf, j, key, recno);
    leaf->keys.insert(leaf->keys.begin() + static_cast<std::ptrdiff_t>(j * kl), key, key + kl);
    leaf->recnos.insert(leaf->recnos.begin() + static_cast<std::ptrdiff_t>(j), recno);
    adjustCounts(path, +1);
    dirty(leaf);
    const bool atEnd = j + 1 == leaf->count();
    if (atEnd && !path.empty())
        if (Status s = fixMax(path, path.size() - 1, *leaf); !s.ok())
            return s;
    if (fits(*leaf))
        return {};
    return splitLeaf(path, leaf, atEnd && leaf->right == kNoPage);
}

Status Tree::linkNewSibling(const NodePtr& node, const NodePtr& sibling)
{
    sibling->left = node->offset;
    sibling->right = node->right;
    if (node->right != kNoPage) {
        Status s = file_.relink(node->right, format_, File::Side::left, node->offset, sibling->offset);
        if (!s.ok())
            return s;
    }
    node->right = sibling->offset;
    dirty(node);
    dirty(sibling);
    return {};
}

// Where to cut an overflowing leaf. Each entry costs its packed bytes plus
// the key bytes left after compression, and the first entry of a leaf loses
// the compression against its predecessor; the costs are taken with the
// packing of the whole leaf, which no part of it needs more than. Appending
// at the very end leaves the old leaf full; otherwise the cut that shares the
// bytes most evenly, and when no single cut gives two fitting halves (long
// keys that compressed well together), as many cuts as filling leaves one
// after the other needs.
std::vector<std::size_t> Tree::splitPoints(const Node& n, bool appending) const
{
    const std::size_t count = n.count(), kl = format_.length;
    std::uint32_t maxRecno = 0;
    for (std::uint32_t r : n.recnos)
        maxRecno = std::max(maxRecno, r);
    const LeafLayout l = leafLayout(format_.length, maxRecno);
    std::vector<std::size_t> firstCost(count), cost(count), prefix(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* key = n.keys.data() + i * kl;
        firstCost[i] = l.bytes + storedKeyBytes(nullptr, key, format_, l);
        cost[i] = i == 0 ? firstCost[i] : l.bytes + storedKeyBytes(key - kl, key, format_, l);
        prefix[i + 1] = prefix[i] + cost[i];
    }
    const auto chunk = [&](std::size_t from, std::size_t to) { return firstCost[from] + prefix[to] - prefix[from + 1]; };
    if (appending && chunk(0, count - 1) <= kLeafSpace && chunk(count - 1, count) <= kLeafSpace)
        return { count - 1 };
    std::size_t best = 0, bestGap = static_cast<std::size_t>(-1);
    for (std::size_t cut = 1; cut < count; ++cut) {
        const std::size_t left = chunk(0, cut), right = chunk(cut, count);
        if (left <= kLeafSpace && right <= kLeafSpace) {
            const std::size_t gap = left > right ? left - right : right - left;
            if (gap < bestGap) {
                bestGap = gap;
                best = cut;
            }
        }
    }
    if (best != 0)
        return { best };
    std::vector<std::size_t> cuts;
    for (std::size_t from = 0; from < count;) {
        std::size_t to = from + 1;
        while (to < count && chunk(from, to + 1) <= kLeafSpace)
            ++to;
        if (to < count)
            cuts.push_back(to);
        from = to;
    }
    return cuts;
}

Status Tree::splitLeaf(std::vector<Step>& path, const NodePtr& leaf, bool appending)
{
    const std::vector<std::size_t> cuts = splitPoints(*leaf, appending);
    if (cuts.empty())
        return corrupt("a single key does not fit a leaf");
    Result<NodePtr> made = file_.newNode(format_, kAttrLeaf);
    if (!made.ok())
        return made.status();
    const NodePtr right = made.value();
    // Cut off the last part; what stays may need cutting again (below).
    const std::size_t n = leaf->count(), cut = cuts.back();
    for (std::size_t i = cut; i < n; ++i)
        copyEntry(*right, right->count(), *leaf, i);
    while (leaf->count() > cut)
        eraseEntry(*leaf, leaf->count() - 1);
    if (!fits(*right))
        return corrupt("keys too long to share a leaf");
    leaf->attributes = kAttrLeaf;
    Status s = linkNewSibling(leaf, right);
    if (!s.ok())
        return s;
    const std::uint32_t lc = static_cast<std::uint32_t>(leaf->count()), rc = static_cast<std::uint32_t>(right->count());
    s = path.empty() ? newRoot(leaf, right, lc, rc) : addParentEntry(path, path.size() - 1, leaf, right, lc, rc);
    if (!s.ok() || fits(*leaf))
        return s;
    // The parents may have changed: find the leaf again from the root.
    std::vector<Step> again;
    NodePtr same;
    s = descend(leaf->keys.data() + (leaf->count() - 1) * format_.length, format_.length, leaf->recnos.back(), again, same);
    if (!s.ok())
        return s;
    if (same != leaf)
        return corrupt("leaf lost while splitting");
    return splitLeaf(again, leaf, false);
}

Status Tree::newRoot(const NodePtr& left, const NodePtr& right, std::uint32_t leftCount, std::uint32_t rightCount)
{
    Result<NodePtr> made = file_.newNode(format_, kAttrRoot);
    if (!made.ok())
        return made.status();
    const NodePtr root = made.value();
    const std::size_t kl = format_.length;
    for (const NodePtr& child : { left, right }) {
        root->keys.insert(root->keys.end(), child->keys.end() - static_cast<std::ptrdiff_t>(kl), child->keys.end());
        root->recnos.push_back(child->recnos.back());
        root->children.push_back(child->offset);
    }
    counts_[root->offset] = { leftCount, rightCount };
    dirty(root);
    header_.root = root->offset;
    return file_.setHeader(headerOffset_, header_);
}

Status Tree::addParentEntry(std::vector<Step>& path, std::size_t level, const NodePtr& left, const NodePtr& right,
    std::uint32_t leftCount, std::uint32_t rightCount)
{
    const Step& st = path[level];
    Node& p = *st.node;
    const std::size_t i = st.index;
    noteSplitChild(p.offset, p.count(), i, leftCount, rightCount);
    addEntryAfter(p, i, *left, *right);
    dirty(st.node);
    if (fits(p))
        return {};
    return splitInterior(path, level);
}

void Tree::noteSplitChild(std::uint32_t parent, std::size_t parentCount, std::size_t i, std::uint32_t leftCount, std::uint32_t rightCount)
{
    std::vector<std::uint32_t>* counts = keptCounts(parent, parentCount);
    if (!counts)
        return;
    (*counts)[i] = leftCount;
    counts->insert(counts->begin() + static_cast<std::ptrdiff_t>(i + 1), rightCount);
}

void Tree::addEntryAfter(Node& parent, std::size_t i, const Node& left, const Node& right) const
{
    const std::size_t kl = format_.length;
    setMax(parent, i, left);
    parent.keys.insert(parent.keys.begin() + static_cast<std::ptrdiff_t>((i + 1) * kl), right.keys.end() - static_cast<std::ptrdiff_t>(kl),
        right.keys.end());
    parent.recnos.insert(parent.recnos.begin() + static_cast<std::ptrdiff_t>(i + 1), right.recnos.back());
    parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(i + 1), right.offset);
}

void Tree::splitInteriorEntries(Node& p, Node& q, std::uint32_t& leftCount, std::uint32_t& rightCount)
{
    const std::size_t n = p.count(), split = n / 2;
    for (std::size_t i = split; i < n; ++i)
        copyEntry(q, q.count(), p, i);
    while (p.count() > split)
        eraseEntry(p, p.count() - 1);
    // Share the per-child counts the same way.
    leftCount = rightCount = kUnknown;
    std::vector<std::uint32_t>* counts = keptCounts(p.offset, n);
    if (!counts)
        return;
    std::vector<std::uint32_t> tail(counts->begin() + static_cast<std::ptrdiff_t>(split), counts->end());
    counts->resize(split);
    const auto sum = [](const std::vector<std::uint32_t>& v) {
        std::uint64_t t = 0;
        for (std::uint32_t c : v) {
            if (c == kUnknown)
                return kUnknown;
            t += c;
        }
        return t >= kUnknown ? kUnknown : static_cast<std::uint32_t>(t);
    };
    leftCount = sum(*counts);
    rightCount = sum(tail);
    counts_[q.offset] = std::move(tail); // counts may move: used no more
}

Status Tree::splitInterior(std::vector<Step>& path, std::size_t level)
{
    const NodePtr p = path[level].node;
    Result<NodePtr> made = file_.newNode(format_, 0);
    if (!made.ok())
        return made.status();
    const NodePtr q = made.value();
    std::uint32_t leftCount = kUnknown, rightCount = kUnknown;
    splitInteriorEntries(*p, *q, leftCount, rightCount);
    p->attributes = 0;
    Status s = linkNewSibling(p, q);
    if (!s.ok())
        return s;
    if (level == 0)
        return newRoot(p, q, leftCount, rightCount);
    return addParentEntry(path, level - 1, p, q, leftCount, rightCount);
}

Status Tree::unlink(const NodePtr& node)
{
    if (node->left != kNoPage) {
        Status s = file_.relink(node->left, format_, File::Side::right, node->offset, node->right);
        if (!s.ok())
            return s;
    }
    if (node->right != kNoPage) {
        Status s = file_.relink(node->right, format_, File::Side::left, node->offset, node->left);
        if (!s.ok())
            return s;
    }
    return {};
}

Status Tree::erase(const std::uint8_t* key, std::uint32_t recno)
{
    if (!file_.failure().ok())
        return file_.failure();
    ++stamp_;
    // The path's memory is used again from one change to the next; the
    // nodes on it are let go when the change is over.
    struct Lease {
        std::vector<Step>& path;
        ~Lease() { path.clear(); }
    } lease { path_ };
    std::vector<Step>& path = path_;
    NodePtr leaf;
    Status s = descend(key, format_.length, recno, path, leaf);
    if (!s.ok())
        return s;
    const std::size_t j = lowerBound(*leaf, key, format_.length, recno);
    if (j == leaf->count() || compare(*leaf, j, key, format_.length, recno) != 0)
        return Status::notFound("record " + std::to_string(recno) + " is not under its key");
    const bool wasLast = j + 1 == leaf->count();
    eraseEntry(*leaf, j);
    adjustCounts(path, -1);
    dirty(leaf);
    if (path.empty())
        return {};
    if (leaf->count() == 0)
        return removeChild(path, path.size() - 1, leaf);
    if (wasLast)
        if (Status s = fixMax(path, path.size() - 1, *leaf); !s.ok())
            return s;
    return mergeIfSmall(path, path.size() - 1, leaf);
}

Status Tree::removeChild(std::vector<Step>& path, std::size_t level, const NodePtr& child)
{
    Status s = unlink(child);
    if (!s.ok())
        return s;
    counts_.erase(child->offset);
    s = file_.freeNode(child->offset);
    if (!s.ok())
        return s;
    const Step& st = path[level];
    const NodePtr p = st.node;
    const std::size_t i = st.index;
    if (auto it = counts_.find(p->offset); it != counts_.end()) {
        if (it->second.size() == p->count())
            it->second.erase(it->second.begin() + static_cast<std::ptrdiff_t>(i));
        else
            counts_.erase(it);
    }
    eraseEntry(*p, i);
    dirty(p);
    if (p->count() == 0) {
        if (level == 0) {
            p->attributes = kAttrRoot | kAttrLeaf;
            p->left = p->right = kNoPage;
            counts_.erase(p->offset);
            return {};
        }
        return removeChild(path, level - 1, p);
    }
    if (i == p->count() && level > 0)
        if (Status s = fixMax(path, level - 1, *p); !s.ok())
            return s;
    if (level == 0)
        return collapseRoot();
    return mergeIfSmall(path, level - 1, p);
}

Status Tree::collapseRoot()
{
    for (std::size_t depth = 0; depth < kMaxDepth; ++depth) {
        Result<NodePtr> r = load(header_.root);
        if (!r.ok())
            return r.status();
        const NodePtr root = r.value();
        if (root->leaf() || root->count() != 1)
            return {};
        Result<NodePtr> c = load(root->children[0]);
        if (!c.ok())
            return c.status();
        c.value()->attributes |= kAttrRoot;
        dirty(c.value());
        counts_.erase(root->offset);
        header_.root = c.value()->offset;
        Status s = file_.setHeader(headerOffset_, header_);
        if (!s.ok())
            return s;
        s = file_.freeNode(root->offset);
        if (!s.ok())
            return s;
    }
    return corrupt("node loop in tag " + std::to_string(headerOffset_));
}

Status Tree::mergeIfSmall(std::vector<Step>& path, std::size_t level, const NodePtr& node)
{
    // A node at a third of a page or less joins a neighbour under the same
    // parent when both fit in one page.
    const bool small = node->leaf() ? packed(*node) * 3 <= kLeafSpace
                                    : node->count() * 3 <= interiorCapacity(format_.length);
    if (!small)
        return {};
    const NodePtr p = path[level].node;
    const std::size_t i = path[level].index;
    for (const bool withRight : { true, false }) {
        if (withRight ? i + 1 >= p->count() : i == 0)
            continue;
        const std::size_t li = withRight ? i : i - 1; // the left one of the pair
        Result<NodePtr> other = load(p->children[withRight ? i + 1 : i - 1]);
        if (!other.ok())
            return other.status();
        const NodePtr left = withRight ? node : other.value();
        const NodePtr right = withRight ? other.value() : node;
        if (left->leaf() != right->leaf() || left->right != right->offset)
            return corrupt("broken sibling links at " + std::to_string(right->offset));
        Node joined = *left;
        for (std::size_t k = 0; k < right->count(); ++k)
            copyEntry(joined, joined.count(), *right, k);
        if (!fits(joined))
            continue;
        left->keys.swap(joined.keys);
        left->recnos.swap(joined.recnos);
        left->children.swap(joined.children);
        left->packedBytes = Node::kUnknownSize;
        setMax(*p, li, *left);
        forgetCount(*p, li);
        if (!left->leaf()) {
            auto lc = counts_.find(left->offset), rc = counts_.find(right->offset);
            if (lc != counts_.end() && rc != counts_.end())
                lc->second.insert(lc->second.end(), rc->second.begin(), rc->second.end());
            else if (lc != counts_.end())
                counts_.erase(lc);
        }
        dirty(left);
        dirty(p);
        path[level].index = li + 1;
        return removeChild(path, level, right);
    }
    return {};
}

Status Tree::collectPages(std::vector<std::uint32_t>& pages)
{
    pages.clear();
    std::vector<std::uint32_t> level { header_.root };
    std::unordered_set<std::uint32_t> seen;
    for (std::size_t depth = 0; !level.empty(); ++depth) {
        if (depth > kMaxDepth)
            return corrupt("node loop in tag " + std::to_string(headerOffset_));
        std::vector<std::uint32_t> below;
        for (std::uint32_t offset : level) {
            if (!seen.insert(offset).second)
                return corrupt("node loop at " + std::to_string(offset));
            pages.push_back(offset);
            Result<File::NodeInfo> info = file_.nodeInfo(offset, format_);
            if (!info.ok())
                return info.status();
            if (info->attributes & kAttrLeaf)
                continue;
            Result<NodePtr> n = load(offset);
            if (!n.ok())
                return n.status();
            below.insert(below.end(), n.value()->children.begin(), n.value()->children.end());
        }
        level.swap(below);
    }
    return {};
}

Status Tree::emptyRoot()
{
    Result<NodePtr> made = file_.newNode(format_, kAttrRoot | kAttrLeaf);
    if (!made.ok())
        return made.status();
    dirty(made.value());
    header_.root = made.value()->offset;
    return file_.setHeader(headerOffset_, header_);
}

Status Tree::releasePages()
{
    if (!file_.failure().ok())
        return file_.failure();
    ++stamp_;
    std::vector<std::uint32_t> pages;
    Status s = collectPages(pages);
    if (!s.ok())
        return s;
    for (std::uint32_t offset : pages) {
        s = file_.freeNode(offset);
        if (!s.ok())
            return s;
    }
    counts_.clear();
    return {};
}

Status Tree::clear()
{
    Status s = releasePages();
    if (!s.ok())
        return s;
    return emptyRoot();
}

Status Tree::destroy()
{
    Status s = releasePages();
    if (!s.ok())
        return s;
    s = file_.freeNode(headerOffset_);
    if (!s.ok())
        return s;
    return file_.freeNode(headerOffset_ + kPageSize);
}

// ---- bulk build ----

namespace {

// Writes full nodes level by level as sorted entries stream in. Each level
// keeps the node being filled; a node is written once the next one at its
// level has a page, so that its right-sibling pointer is known.
class Builder {
public:
    Builder(File& file, const KeyFormat& format, std::uint32_t maxRecno,
        std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>& counts)
        : file_(file), format_(format), layout_(leafLayout(format.length, maxRecno)), counts_(counts),
          dupCap_((1u << layout_.dupBits) - 1), trailCap_((1u << layout_.trailBits) - 1),
          fillSort_(format.collated ? collationWeight(format.fill) : format.fill), lastKey_(format.length)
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
        if (leafCount_ > 0 && used_ + layout_.bytes + kl - dup - trail > kLeafSpace) {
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
        std::uint64_t total = 0;               // entries under the node being filled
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
        Result<std::uint32_t> page = file_.allocatePage();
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
        Result<std::uint32_t> page = file_.allocatePage();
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
            up.node.keys.insert(up.node.keys.end(), child.keys.end() - static_cast<std::ptrdiff_t>(kl), child.keys.end());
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
            return file_.fail(Status::corruption("built node does not fit its page"));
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
        std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return offsets_[a] < offsets_[b]; });
        run_.clear();
        std::uint32_t runStart = 0;
        for (std::size_t i : order) {
            if (!run_.empty() && offsets_[i] != runStart + run_.size()) {
                Status s = file_.writeDirect(runStart, run_.data(), run_.size());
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
            Status s = file_.writeDirect(runStart, run_.data(), run_.size());
            if (!s.ok())
                return s;
        }
        pages_.clear();
        offsets_.clear();
        return {};
    }

    File& file_;
    KeyFormat format_;
    LeafLayout layout_;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>& counts_;
    std::vector<Level> levels_;
    std::size_t dupCap_, trailCap_;
    std::uint8_t fillSort_;
    // The leaf being packed.
    std::array<std::uint8_t, kPageSize> leafPage_ {};
    std::size_t leafCount_ = 0, used_ = 0, keyEnd_ = kPageSize;
    std::vector<std::uint8_t> lastKey_;
    std::uint32_t lastRecno_ = 0;
    std::vector<std::uint8_t> pages_;     // encoded pages waiting to be written
    std::vector<std::uint32_t> offsets_;  // their offsets
    std::vector<std::uint8_t> run_;
};

} // namespace

Status Tree::build(EntrySource& source, std::uint32_t maxRecno)
{
    if (!file_.failure().ok())
        return file_.failure();
    ++stamp_;
    counts_.clear();
    Status s;
    Builder builder(file_, format_, maxRecno, counts_);
    const std::uint8_t* key = nullptr;
    std::uint32_t recno = 0;
    // A build that fails half way leaves the tag empty but whole.
    const auto abandon = [this](Status why) {
        if (file_.failure().ok())
            (void)emptyRoot(); // best effort: why the build stopped is what is reported
        return why;
    };
    for (;;) {
        Result<bool> more = source.next(key, recno);
        if (!more.ok())
            return abandon(more.status());
        if (!more.value())
            break;
        if (recno > maxRecno || recno == 0)
            return abandon(Status::invalidArgument("record number beyond the stated maximum"));
        s = builder.addLeafEntry(key, recno);
        if (!s.ok())
            return abandon(s);
    }
    Result<std::uint32_t> root = builder.finish();
    if (!root.ok())
        return abandon(root.status());
    header_.root = root.value();
    return file_.setHeader(headerOffset_, header_);
}

// ---- checking ----

Status Tree::verify(const std::function<void(const std::uint8_t*, std::uint32_t)>& visit)
{
    const std::size_t kl = format_.length;
    struct Expect {
        std::uint32_t offset;
        std::vector<std::uint8_t> key; // the parent's entry: the child's greatest entry
        std::uint32_t recno;
    };
    std::vector<Expect> level { { header_.root, {}, 0 } };
    std::unordered_set<std::uint32_t> seen;
    std::uint64_t entries = 0;
    for (std::size_t depth = 0;; ++depth) {
        if (depth > kMaxDepth)
            return corrupt("node loop in tag " + std::to_string(headerOffset_));
        std::vector<Expect> below;
        bool leaves = false;
        std::vector<std::uint8_t> lastKey;
        std::uint32_t lastRecno = 0;
        for (std::size_t k = 0; k < level.size(); ++k) {
            const Expect& e = level[k];
            if (!seen.insert(e.offset).second)
                return corrupt("node loop at " + std::to_string(e.offset));
            Result<NodePtr> r = load(e.offset);
            if (!r.ok())
                return r.status();
            const Node& n = *r.value();
            if (k == 0)
                leaves = n.leaf();
            const std::string at = " at " + std::to_string(n.offset);
            if (n.leaf() != leaves)
                return corrupt("leaves at different depths" + at);
            if (n.left != (k == 0 ? kNoPage : level[k - 1].offset) || n.right != (k + 1 == level.size() ? kNoPage : level[k + 1].offset))
                return corrupt("broken sibling links" + at);
            if (n.count() == 0 && !(depth == 0 && n.leaf()))
                return corrupt("empty node" + at);
            if (depth > 0) {
                // The parent's entry bounds this child from above.
                const int c = std::memcmp(n.keys.data() + (n.count() - 1) * kl, e.key.data(), kl);
                if (c > 0 || (c == 0 && n.recnos.back() > e.recno))
                    return corrupt("interior key below its child's keys" + at);
            }
            for (std::size_t i = 0; i < n.count(); ++i) {
                const std::uint8_t* key = n.keys.data() + i * kl;
                if (!lastKey.empty()) {
                    const int c = std::memcmp(lastKey.data(), key, kl);
                    if (c > 0 || (c == 0 && lastRecno >= n.recnos[i]))
                        return corrupt("keys out of order" + at);
                }
                lastKey.assign(key, key + kl);
                lastRecno = n.recnos[i];
                if (n.leaf()) {
                    ++entries;
                    if (visit)
                        visit(key, n.recnos[i]);
                } else {
                    below.push_back({ n.children[i], std::vector<std::uint8_t>(key, key + kl), n.recnos[i] });
                }
            }
        }
        if (leaves)
            break;
        level.swap(below);
    }
    Result<std::uint64_t> counted = size();
    if (!counted.ok())
        return counted.status();
    if (counted.value() != entries)
        return corrupt("key counts do not match the leaves");
    return {};
}

} // namespace dbf::cdx
