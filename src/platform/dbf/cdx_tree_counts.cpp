// One tag's B+tree: counting the entries under a node, a cursor's rank and
// the move to a rank (see cdx_tree.h).
#include "platform/dbf/cdx_tree.h"

#include "platform/dbf/codepage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dbf::cdx {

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
        std::size_t slot; // the entry of the parent that leads here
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

} // namespace dbf::cdx

namespace dbf::cdx {

// ---- counting in parts ----

bool Tree::counted()
{
    Result<File::NodeInfo> info = file_.nodeInfo(header_.root, format_);
    if (!info.ok() || (info->attributes & kAttrLeaf))
        return true; // a leaf root counts itself; an error shows on the exact path
    const std::vector<std::uint32_t>* v = keptCounts(header_.root, info->count);
    return v && std::find(v->begin(), v->end(), kUnknown) == v->end();
}

// A subtree not counted is taken to hold as many entries as its own node
// has children, times the entries per child of the nodes one level lower on
// the path: a look at one page per child on the path, no more.
Status Tree::guess(const Cursor& c, std::uint64_t& rank, std::uint64_t& size)
{
    struct Level {
        std::vector<std::uint32_t> children;
        std::size_t index;
        const std::vector<std::uint32_t>* known;
    };
    std::vector<Level> path;
    std::uint64_t below = 0; // entries of the subtree one level down on the path
    std::uint64_t before = 0;
    for (std::uint32_t offset = header_.root, depth = 0;; ++depth) {
        if (depth >= kMaxDepth)
            return corrupt("node loop in tag " + std::to_string(headerOffset_));
        Result<File::NodeInfo> info = file_.nodeInfo(offset, format_);
        if (!info.ok())
            return info.status();
        if (info->attributes & kAttrLeaf) {
            below = info->count;
            before = c.valid() && offset == c.leaf ? c.index : 0;
            break;
        }
        Result<const Node*> n = file_.peek(offset, format_);
        if (!n.ok())
            return n.status();
        const Node& node = *n.value();
        if (node.count() == 0)
            return corrupt("empty node at " + std::to_string(offset));
        std::size_t i = 0;
        if (c.valid())
            i = std::min(lowerBound(node, c.key.data(), format_.length, c.recno), node.count() - 1);
        path.push_back({ node.children, i, keptCounts(node.offset, node.count()) });
        offset = node.children[i];
    }
    std::uint64_t unit = 1; // entries per child of a child
    for (auto l = path.rbegin(); l != path.rend(); ++l) {
        std::uint64_t total = 0;
        for (std::size_t k = 0; k < l->children.size(); ++k) {
            std::uint64_t n = l->known ? (*l->known)[k] : kUnknown;
            if (n == kUnknown && k == l->index) {
                n = below;
            } else if (n == kUnknown) {
                Result<File::NodeInfo> child = file_.nodeInfo(l->children[k], format_);
                if (!child.ok())
                    return child.status();
                n = child->count * unit;
            }
            if (k < l->index)
                before += n;
            total += n;
        }
        unit = std::max<std::uint64_t>(1, total / l->children.size());
        below = total;
    }
    size = std::max<std::uint64_t>(below, 1);
    rank = c.valid() ? std::min(before, size - 1) : size;
    return {};
}

// Down from the root along the first subtree not counted, to one of about
// `keys` entries or fewer (its size guessed from the root's), counted at once
// as a whole count would; totals of subtrees found complete go up on the way.
Status Tree::countSome(std::uint64_t keys, bool& done)
{
    done = false;
    std::uint64_t ignored = 0, whole = 0;
    Status s = guess(Cursor {}, ignored, whole);
    if (!s.ok())
        return s;
    keys = std::max<std::uint64_t>(keys, 1);
    for (std::uint64_t spent = 0; spent < keys;) {
        std::uint32_t offset = header_.root;
        std::uint64_t estimate = whole;
        for (std::size_t depth = 0;; ++depth) {
            if (depth >= kMaxDepth)
                return corrupt("node loop in tag " + std::to_string(headerOffset_));
            Result<File::NodeInfo> info = file_.nodeInfo(offset, format_);
            if (!info.ok())
                return info.status();
            if ((info->attributes & kAttrLeaf) || (depth == 0 && counted())) {
                done = true;
                return {};
            }
            Result<NodePtr> n = load(offset);
            if (!n.ok())
                return n.status();
            const NodePtr node = n.value();
            if (estimate <= keys) {
                Result<std::vector<std::uint32_t>*> v = childCounts(*node, depth);
                if (!v.ok())
                    return v.status();
                spent += estimate;
                break;
            }
            std::vector<std::uint32_t>* v = keptCounts(offset, node->count());
            if (!v)
                v = &counts_.insert_or_assign(offset, std::vector<std::uint32_t>(node->count(), kUnknown))
                         .first->second;
            const auto unknown = std::find(v->begin(), v->end(), kUnknown);
            if (unknown == v->end())
                break; // complete: its parent takes its total on the next way down
            const std::uint32_t child = node->children[static_cast<std::size_t>(unknown - v->begin())];
            Result<File::NodeInfo> below = file_.nodeInfo(child, format_);
            if (!below.ok())
                return below.status();
            if (below->attributes & kAttrLeaf) {
                // Leaves under a large node: count them all in one read.
                Result<std::vector<std::uint32_t>*> all = childCounts(*node, depth);
                if (!all.ok())
                    return all.status();
                spent += estimate;
                break;
            }
            if (const std::vector<std::uint32_t>* kept = keptCounts(child, below->count);
                kept && std::find(kept->begin(), kept->end(), kUnknown) == kept->end()) {
                std::uint64_t total = 0;
                for (std::uint32_t k : *kept)
                    total += k;
                if (total >= kUnknown)
                    return Status::notSupported("too many keys under one node");
                *unknown = static_cast<std::uint32_t>(total);
                break;
            }
            estimate /= node->count();
            offset = child;
        }
    }
    return {};
}

} // namespace dbf::cdx
