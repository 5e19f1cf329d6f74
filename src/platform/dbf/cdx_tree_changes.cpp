// One tag's B+tree: inserts with their splits, erases with their merges,
// and emptying or freeing the whole tree (see cdx_tree.h and the invariants
// in cdx_tree.cpp).
#include "platform/dbf/cdx_tree.h"

#include "platform/dbf/codepage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dbf::cdx {

// ---- changes ----

void Tree::copyEntry(Node& to, std::size_t at, const Node& from, std::size_t i) const
{
    const std::size_t kl = format_.length;
    // Keys are kept as one flat byte array of kl bytes per entry, so entry i starts at byte i *
    // kl; record numbers and children are indexed by entry.
    const auto src = from.keys.begin() + static_cast<std::ptrdiff_t>(i * kl);
    to.keys.insert(to.keys.begin() + static_cast<std::ptrdiff_t>(at * kl), src, src + static_cast<std::ptrdiff_t>(kl));
    to.recnos.insert(to.recnos.begin() + static_cast<std::ptrdiff_t>(at), from.recnos[i]);
    // The cached packed size no longer matches the node, so it is marked unknown and recomputed by
    // packed() when next asked.
    to.packedBytes = Node::kUnknownSize;
    if (!from.leaf())
        to.children.insert(to.children.begin() + static_cast<std::ptrdiff_t>(at), from.children[i]);
}

// Removes entry i with its key bytes, record number and, for an interior node, its child, keeping
// the three arrays in step.
void Tree::eraseEntry(Node& n, std::size_t i) const
{
    const std::size_t kl = format_.length;
    n.keys.erase(n.keys.begin() + static_cast<std::ptrdiff_t>(i * kl),
        n.keys.begin() + static_cast<std::ptrdiff_t>((i + 1) * kl));
    n.recnos.erase(n.recnos.begin() + static_cast<std::ptrdiff_t>(i));
    n.packedBytes = Node::kUnknownSize;
    if (!n.leaf())
        n.children.erase(n.children.begin() + static_cast<std::ptrdiff_t>(i));
}

// An interior entry holds the last (largest) key and record number of its child; this copies them
// from the child. The child must not be empty, since count() - 1 would wrap.
void Tree::setMax(Node& parent, std::size_t i, const Node& child) const
{
    const std::size_t kl = format_.length;
    std::memcpy(parent.keys.data() + i * kl, child.keys.data() + (child.count() - 1) * kl, kl);
    parent.recnos[i] = child.recnos.back();
}

// Packs lazily: the leaf's size and its largest record number are worked out once and cached on
// the node, even through a const reference, until a change marks them unknown.
std::size_t Tree::packed(const Node& n) const
{
    if (n.packedBytes == Node::kUnknownSize) {
        n.packedBytes = leafBytes(n, format_);
        n.maxRecno = n.recnos.empty() ? 0 : *std::max_element(n.recnos.begin(), n.recnos.end());
    }
    return n.packedBytes;
}

// A leaf is limited by its packed bytes, which depend on how well its keys compress; an interior
// node is limited only by its number of entries.
bool Tree::fits(const Node& n) const
{
    return n.leaf() ? packed(n) <= kLeafSpace : n.count() <= interiorCapacity(format_.length);
}

// Only the new entry and its right neighbour's compression change: the
// leaf's size follows without going over its keys again, unless the wider
// record number changes the packing of every entry.
void Tree::notePackedInsert(const Node& leaf, std::size_t j, const std::uint8_t* key, std::uint32_t recno) const
{
    // With no cached size there is nothing to keep up to date; packed() will count the leaf from
    // scratch.
    if (leaf.packedBytes == Node::kUnknownSize)
        return;
    // The layout depends on the largest record number, so an insert that raises it may widen the
    // bytes of every entry; in that case, or for an empty leaf, the cache is simply dropped.
    const std::uint32_t maxRecno = std::max(leaf.maxRecno, recno);
    const LeafLayout before = leafLayout(format_.length, leaf.maxRecno), after = leafLayout(format_.length, maxRecno);
    if (leaf.count() == 0 || before.bytes != after.bytes || before.dupBits != after.dupBits
        || before.trailBits != after.trailBits) {
        leaf.packedBytes = Node::kUnknownSize;
        return;
    }
    const std::size_t kl = format_.length;
    const std::uint8_t* previous = j > 0 ? leaf.keys.data() + (j - 1) * kl : nullptr;
    // Must run before the entry is inserted: j still points at the entry that will follow the new
    // one. The new entry adds its fixed bytes plus its key stored against its predecessor.
    std::size_t bytes = leaf.packedBytes + after.bytes + storedKeyBytes(previous, key, format_, after);
    // The following key was stored against the previous one; it now compresses against the new key
    // instead, so its old stored size is swapped for the new one.
    if (j < leaf.count()) {
        const std::uint8_t* following = leaf.keys.data() + j * kl;
        bytes = bytes + storedKeyBytes(key, following, format_, after)
            - storedKeyBytes(previous, following, format_, after);
    }
    leaf.packedBytes = bytes;
    leaf.maxRecno = maxRecno;
}

// Walks from the given level towards the root. It stops as soon as a parent already holds the
// child's maximum, or when the changed entry is not the parent's last, since the parent's own
// maximum is then unchanged. It never fails.
Status Tree::fixMax(std::vector<Step>& path, std::size_t level, const Node& child)
{
    const Node* c = &child;
    // Runs k = level, level - 1, ..., 0; the post-decrement test avoids wrapping below zero.
    for (std::size_t k = level + 1; k-- > 0;) {
        Step& st = path[k];
        Node& p = *st.node;
        const std::size_t kl = format_.length;
        if (p.recnos[st.index] == c->recnos.back()
            && std::memcmp(p.keys.data() + st.index * kl, c->keys.data() + (c->count() - 1) * kl, kl) == 0)
            break;
        setMax(p, st.index, *c);
        dirty(st.node);
        // Only a change to a parent's last entry changes that parent's maximum, so only then does
        // the walk go one level higher.
        if (st.index + 1 != p.count())
            break;
        c = &p;
    }
    return {};
}

Status Tree::insert(const std::uint8_t* key, std::uint32_t recno)
{
    // A file already in a failed state refuses every change and reports the failure it holds.
    if (!file_.failure().ok())
        return file_.failure();
    ++stamp_;
    const PathLease lease { path_ };
    std::vector<Step>& path = path_;
    NodePtr leaf;
    // Mostly the entry goes straight into the leaf's page, found through
    // pages: no node is then decoded or packed again, and a leaf it fills is
    // cut in pages too. A new last entry of a leaf, a cut of the root or a
    // leaf needing more than one cut take the decoded way.
    std::array<std::uint8_t, kPageSize> page;
    std::uint32_t pageOffset = 0;
    // True when the entry's leaf can be reached and edited as a raw page; pageSteps_ then records
    // the interior steps taken, for the count updates.
    Result<bool> paged = descendPages(key, recno, pageSteps_, page.data(), pageOffset);
    if (!paged.ok())
        return paged.status();
    if (paged.value()) {
        switch (insertIntoLeafPage(page.data(), format_, key, recno)) {
        // The same key and record number are already there: inserting a duplicate does nothing.
        case LeafPageInsert::present:
            return {};
        case LeafPageInsert::inserted: {
            Status s = file_.putPage(pageOffset, page.data());
            // Child counts along the path change only once the page has been written, so a failed
            // write leaves them as they were.
            if (s.ok())
                for (const PageStep& st : pageSteps_)
                    adjustCount(st.offset, st.count, st.index, +1);
            return s;
        }
        case LeafPageInsert::refused: {
            // True means the insert completed in pages; false means it falls through to the
            // decoded way below.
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
    // An entry equal in both key and record number is already present; the insert is then a no-op,
    // as on the page path.
    if (j < leaf->count() && compare(*leaf, j, key, format_.length, recno) == 0)
        return {};
    const std::size_t kl = format_.length;
    // Called before the insertion, while position j still names the future right neighbour.
    notePackedInsert(*leaf, j, key, recno);
    leaf->keys.insert(leaf->keys.begin() + static_cast<std::ptrdiff_t>(j * kl), key, key + kl);
    leaf->recnos.insert(leaf->recnos.begin() + static_cast<std::ptrdiff_t>(j), recno);
    adjustCounts(path, +1);
    dirty(leaf);
    // A new last entry raises the leaf's maximum, which every parent up the path must reflect.
    const bool atEnd = j + 1 == leaf->count();
    if (atEnd && !path.empty())
        if (Status s = fixMax(path, path.size() - 1, *leaf); !s.ok())
            return s;
    if (fits(*leaf))
        return {};
    // Appending means the new entry went at the end of the rightmost leaf, as in loading records
    // in key order; the split then leaves the old leaf full.
    return splitLeaf(path, leaf, atEnd && leaf->right == kNoPage);
}

// Places the new sibling directly to the right of node in the level's chain of pages; the old
// right neighbour's left link is redirected from node to the sibling.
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
    // The largest record number sets the layout used to cost every entry.
    std::uint32_t maxRecno = 0;
    for (std::uint32_t r : n.recnos)
        maxRecno = std::max(maxRecno, r);
    const LeafLayout l = leafLayout(format_.length, maxRecno);
    std::vector<std::size_t> firstCost(count), cost(count), prefix(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* key = n.keys.data() + i * kl;
        firstCost[i] = l.bytes + storedKeyBytes(nullptr, key, format_, l);
        // Entry 0 has no predecessor, so its cost is the same as when it starts a leaf.
        cost[i] = i == 0 ? firstCost[i] : l.bytes + storedKeyBytes(key - kl, key, format_, l);
        prefix[i + 1] = prefix[i] + cost[i];
    }
    // Cost of entries [from, to) as one leaf: the first entry loses its compression, the rest keep
    // theirs. With firstCost {10, 9, 9, 9} and cost {10, 4, 4, 6}, prefix is {0, 10, 14, 18, 24}
    // and chunk(1, 3) = 9 + 18 - 14 = 13.
    const auto chunk
        = [&](std::size_t from, std::size_t to) { return firstCost[from] + prefix[to] - prefix[from + 1]; };
    // The old leaf keeps all but the last entry and the new leaf takes only that one, if both
    // parts fit.
    if (appending && chunk(0, count - 1) <= kLeafSpace && chunk(count - 1, count) <= kLeafSpace)
        return { count - 1 };
    // A best of 0 means no cut was found, since cuts start at 1.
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
    // Greedy fill: each part takes entries while the next one still fits, but always at least one.
    // A leaf of a single entry yields no cut, which splitLeaf reports as corrupt.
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
    // Only the last cut is applied per call; the part left behind is cut again by the recursive
    // call below, after a fresh descent.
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
    // The last part was costed to fit, so a part that does not fit means a single entry exceeds a
    // leaf.
    if (!fits(*right))
        return corrupt("keys too long to share a leaf");
    // Clears the root flag, if any: a split root gets a new root above it.
    leaf->attributes = kAttrLeaf;
    Status s = linkNewSibling(leaf, right);
    if (!s.ok())
        return s;
    const std::uint32_t lc = static_cast<std::uint32_t>(leaf->count()), rc = static_cast<std::uint32_t>(right->count());
    // An empty path means the leaf was the root.
    s = path.empty() ? newRoot(leaf, right, lc, rc) : addParentEntry(path, path.size() - 1, leaf, right, lc, rc);
    if (!s.ok() || fits(*leaf))
        return s;
    // The parents may have changed: find the leaf again from the root.
    std::vector<Step> again;
    NodePtr same;
    // The leaf's own last entry leads the descent back to it, giving a path that is valid after
    // any parent splits.
    s = descend(
        leaf->keys.data() + (leaf->count() - 1) * format_.length, format_.length, leaf->recnos.back(), again, same);
    if (!s.ok())
        return s;
    if (same != leaf)
        return corrupt("leaf lost while splitting");
    return splitLeaf(again, leaf, false);
}

// The new root has two entries, one per child, each holding that child's maximum; both child
// counts are recorded for it at once.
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
    // The tag header is rewritten so that it points at the new root.
    return file_.setHeader(headerOffset_, header_);
}

// The entry at path[level].index leads to left; right's entry is added just after it, and a parent
// that then overflows is split in turn, up to the root.
Status Tree::addParentEntry(std::vector<Step>& path, std::size_t level, const NodePtr& left, const NodePtr& right,
    std::uint32_t leftCount, std::uint32_t rightCount)
{
    const Step& st = path[level];
    Node& p = *st.node;
    const std::size_t i = st.index;
    // Called before the entry is added, since the kept counts must still match the parent's old
    // entry count.
    noteSplitChild(p.offset, p.count(), i, leftCount, rightCount);
    addEntryAfter(p, i, *left, *right);
    dirty(st.node);
    if (fits(p))
        return {};
    return splitInterior(path, level);
}

void Tree::noteSplitChild(
    std::uint32_t parent, std::size_t parentCount, std::size_t i, std::uint32_t leftCount, std::uint32_t rightCount)
{
    // Null when no counts are kept for the parent or they no longer match its entry count; nothing
    // is then updated.
    std::vector<std::uint32_t>* counts = keptCounts(parent, parentCount);
    if (!counts)
        return;
    (*counts)[i] = leftCount;
    counts->insert(counts->begin() + static_cast<std::ptrdiff_t>(i + 1), rightCount);
}

void Tree::addEntryAfter(Node& parent, std::size_t i, const Node& left, const Node& right) const
{
    const std::size_t kl = format_.length;
    // Entry i now leads to left, whose maximum shrank in the split.
    setMax(parent, i, left);
    parent.keys.insert(parent.keys.begin() + static_cast<std::ptrdiff_t>((i + 1) * kl),
        right.keys.end() - static_cast<std::ptrdiff_t>(kl), right.keys.end());
    parent.recnos.insert(parent.recnos.begin() + static_cast<std::ptrdiff_t>(i + 1), right.recnos.back());
    parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(i + 1), right.offset);
}

void Tree::splitInteriorEntries(Node& p, Node& q, std::uint32_t& leftCount, std::uint32_t& rightCount)
{
    // The right node takes the upper half: with 7 entries, split is 3, so p keeps entries 0 to 2
    // and q gets 3 to 6.
    const std::size_t n = p.count(), split = n / 2;
    for (std::size_t i = split; i < n; ++i)
        copyEntry(q, q.count(), p, i);
    while (p.count() > split)
        eraseEntry(p, p.count() - 1);
    // Share the per-child counts the same way.
    leftCount = rightCount = kUnknown;
    // Looked up with the old entry count n, since p has already shrunk.
    std::vector<std::uint32_t>* counts = keptCounts(p.offset, n);
    if (!counts)
        return;
    std::vector<std::uint32_t> tail(counts->begin() + static_cast<std::ptrdiff_t>(split), counts->end());
    counts->resize(split);
    // A half's total is unknown if any child count is unknown, or if it would not fit below
    // kUnknown.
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
    // Attributes 0: an interior node that is not the root.
    Result<NodePtr> made = file_.newNode(format_, 0);
    if (!made.ok())
        return made.status();
    const NodePtr q = made.value();
    std::uint32_t leftCount = kUnknown, rightCount = kUnknown;
    splitInteriorEntries(*p, *q, leftCount, rightCount);
    // Clears the root flag: when level 0 is split, newRoot puts a fresh root above both halves.
    p->attributes = 0;
    Status s = linkNewSibling(p, q);
    if (!s.ok())
        return s;
    if (level == 0)
        return newRoot(p, q, leftCount, rightCount);
    return addParentEntry(path, level - 1, p, q, leftCount, rightCount);
}

// Joins the node's neighbours to each other; the node's own links are left as they are.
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
    const PathLease lease { path_ };
    std::vector<Step>& path = path_;
    // Mostly the entry leaves a leaf that is not decoded straight from its
    // page, found through pages as an insert finds it: a run of changes at
    // random places then neither fills the cache of decoded nodes nor packs
    // them again when they leave it. The leaf's last entry, a leaf left
    // small enough to join a neighbour and a page packed otherwise take the
    // decoded way.
    std::array<std::uint8_t, kPageSize> page;
    std::uint32_t pageOffset = 0;
    Result<bool> paged = descendPages(key, recno, pageSteps_, page.data(), pageOffset);
    if (!paged.ok())
        return paged.status();
    // Any other outcome of the page erase, such as an entry not found there, leads to the decoded
    // way, which gives the final answer.
    if (paged.value() && eraseFromLeafPage(page.data(), format_, key, recno) == LeafPageErase::erased) {
        Status s = file_.putPage(pageOffset, page.data());
        if (s.ok())
            for (const PageStep& st : pageSteps_)
                adjustCount(st.offset, st.count, st.index, -1);
        return s;
    }
    NodePtr leaf;
    Status s = descend(key, format_.length, recno, path, leaf);
    if (!s.ok())
        return s;
    const std::size_t j = lowerBound(*leaf, key, format_.length, recno);
    // Both key and record number must match; an entry that is absent is reported, not ignored.
    if (j == leaf->count() || compare(*leaf, j, key, format_.length, recno) != 0)
        return Status::notFound("record " + std::to_string(recno) + " is not under its key");
    // Removing the last entry lowers the leaf's maximum, which the parents must then follow.
    const bool wasLast = j + 1 == leaf->count();
    eraseEntry(*leaf, j);
    adjustCounts(path, -1);
    dirty(leaf);
    // A leaf another writer packed tighter than this engine packs may need
    // more room, even with an entry less, than its page has: it is cut.
    if (path.empty())
        return fits(*leaf) ? Status() : splitLeaf(path, leaf, false);
    // An empty leaf is removed from its parent, which may empty and remove its own parent in turn.
    if (leaf->count() == 0)
        return removeChild(path, path.size() - 1, leaf);
    if (wasLast)
        if (Status s = fixMax(path, path.size() - 1, *leaf); !s.ok())
            return s;
    if (!fits(*leaf))
        return splitLeaf(path, leaf, false);
    return mergeIfSmall(path, path.size() - 1, leaf);
}

// The child leaves its level's chain, its counts and its page first, then its entry leaves the
// parent.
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
    // The parent's kept counts lose the child's slot only if they still match the parent's
    // entries; stale ones are dropped.
    if (auto it = counts_.find(p->offset); it != counts_.end()) {
        if (it->second.size() == p->count())
            it->second.erase(it->second.begin() + static_cast<std::ptrdiff_t>(i));
        else
            counts_.erase(it);
    }
    eraseEntry(*p, i);
    dirty(p);
    if (p->count() == 0) {
        // The root's last child is gone: it becomes an empty leaf root, with no neighbours.
        if (level == 0) {
            p->attributes = kAttrRoot | kAttrLeaf;
            p->left = p->right = kNoPage;
            counts_.erase(p->offset);
            return {};
        }
        return removeChild(path, level - 1, p);
    }
    // The parent's last entry went, so its maximum dropped; the grandparent's entry is updated.
    if (i == p->count() && level > 0)
        if (Status s = fixMax(path, level - 1, *p); !s.ok())
            return s;
    // A root left with a single child is replaced by that child.
    if (level == 0)
        return collapseRoot();
    return mergeIfSmall(path, level - 1, p);
}

Status Tree::collapseRoot()
{
    // Each pass drops one root that has only one child; a chain longer than kMaxDepth can only be
    // a loop.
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
        const NodePtr child = c.value();
        // The only child becomes the root; the header is written before the old root's page is
        // freed.
        child->attributes |= kAttrRoot;
        dirty(child);
        counts_.erase(root->offset);
        header_.root = child->offset;
        Status s = file_.setHeader(headerOffset_, header_);
        if (!s.ok())
            return s;
        s = file_.freeNode(root->offset);
        if (!s.ok())
            return s;
        // A leaf root is written packed again: one another writer packed
        // tighter may need cutting under a new root.
        if (child->leaf() && !fits(*child)) {
            std::vector<Step> none;
            return splitLeaf(none, child, false);
        }
    }
    return corrupt("node loop in tag " + std::to_string(headerOffset_));
}

Status Tree::mergeIfSmall(std::vector<Step>& path, std::size_t level, const NodePtr& node)
{
    // A node at a third of a page or less joins a neighbour under the same
    // parent when both fit in one page.
    const bool small
        = node->leaf() ? packed(*node) * 3 <= kLeafSpace : node->count() * 3 <= interiorCapacity(format_.length);
    if (!small)
        return {};
    const NodePtr p = path[level].node;
    const std::size_t i = path[level].index;
    for (const bool withRight : { true, false }) {
        // The right neighbour is tried first, then the left; a side with no neighbour under this
        // parent is skipped.
        if (withRight ? i + 1 >= p->count() : i == 0)
            continue;
        const std::size_t li = withRight ? i : i - 1; // the left one of the pair
        Result<NodePtr> other = load(p->children[withRight ? i + 1 : i - 1]);
        if (!other.ok())
            return other.status();
        const NodePtr left = withRight ? node : other.value();
        const NodePtr right = withRight ? other.value() : node;
        // The pair must be of the same kind and adjacent in the level's chain, or the links are
        // broken.
        if (left->leaf() != right->leaf() || left->right != right->offset)
            return corrupt("broken sibling links at " + std::to_string(right->offset));
        // The merge is built in a copy, so that left stays unchanged when the joined entries do
        // not fit.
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
        // The merged child's total is unknown until counted again.
        forgetCount(*p, li);
        if (!left->leaf()) {
            // Child counts are joined only when both are known; if only left's are known they no
            // longer cover its entries and are dropped.
            auto lc = counts_.find(left->offset), rc = counts_.find(right->offset);
            if (lc != counts_.end() && rc != counts_.end())
                lc->second.insert(lc->second.end(), rc->second.begin(), rc->second.end());
            else if (lc != counts_.end())
                counts_.erase(lc);
        }
        dirty(left);
        dirty(p);
        // The path now points at right's entry, which removeChild drops together with right's page
        // and counts.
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
    // Breadth first, one level at a time; a page seen twice or a tree deeper than kMaxDepth is
    // reported as a loop.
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
            // A leaf is only checked through its header, without being decoded.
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

// Frees every page of the tree. header_.root still names a freed page afterwards, so clear() gives
// the tag a new root and destroy() frees the header too.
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
    // The tag stays usable with a single empty leaf as its root.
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
    // The tag header takes two pages: the one at headerOffset_ and the one after it.
    return file_.freeNode(headerOffset_ + kPageSize);
}

} // namespace dbf::cdx
