// Inserts made in pages rather than in decoded nodes: an entry goes into
// a leaf that is not decoded, found through the pages of the nodes above it
// that are not decoded either, and a leaf or parent it fills is cut in two
// the same way, decoded aside and written back as pages (a parent decoded in
// the cache is changed there). A run of inserts
// at random places (new records in every tag) then neither fills the cache
// of decoded nodes nor packs them again when they leave it.
#include "platform/dbf/cdx_tree.h"

#include <algorithm>
#include <cstring>

namespace dbf::cdx {

namespace {

// A node the tree made to fit its page and that does not: this engine's
// fault, not damage in the file.
Status unpackable(File& file, std::uint32_t offset)
{
    return file.fail(Status::notSupported("node at " + std::to_string(offset) + " of the index " + file.path()
        + " cannot be packed into its page by this program"));
}

} // namespace

Result<bool> Tree::descendPages(const std::uint8_t* key, std::uint32_t recno, std::vector<PageStep>& steps,
    std::uint8_t* page, std::uint32_t& pageOffset)
{
    steps.clear();
    std::uint32_t offset = header_.root;
    for (;;) {
        if (steps.size() >= kMaxDepth)
            return corrupt("node loop in tag " + std::to_string(headerOffset_));
        for (const PageStep& st : steps)
            if (st.offset == offset)
                return corrupt("node loop at " + std::to_string(offset));
        Result<bool> raw = checkedPage(offset, page, false);
        if (!raw.ok())
            return raw.status();
        std::size_t count = 0, i = 0;
        std::uint32_t child = 0;
        if (!raw.value()) {
            // Decoded: the node serves as it is (no reference is kept).
            Result<const Node*> n = file_.peek(offset, format_);
            if (!n.ok())
                return n.status();
            const Node& node = *n.value();
            if (node.leaf())
                return false;
            count = node.count();
            i = std::min(lowerBound(node, key, format_.length, recno), count - 1);
            child = node.children[i];
        } else {
            if (checked_.leaf()) {
                pageOffset = offset;
                return true;
            }
            count = getU16(page + 2);
            i = std::min(searchInteriorPage(page, format_, key, format_.length, recno), count - 1);
            child = getU32BE(page + kInteriorDataStart + i * (format_.length + 8u) + format_.length + 4);
        }
        steps.push_back({ offset, static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(i), !raw.value() });
        offset = child;
    }
}

Result<bool> Tree::insertInPages(
    const std::uint8_t* key, std::uint32_t recno, const std::uint8_t* page, std::uint32_t pageOffset)
{
    const std::vector<PageStep>& steps = pageSteps_;
    const std::size_t kl = format_.length;
    if (steps.empty())
        return false;
    Node& leaf = pagedLeaf_;
    Status s = decodeNode(page, pageOffset, format_, file_.size(), leaf);
    if (!s.ok())
        return file_.fail(s);
    const std::size_t j = lowerBound(leaf, key, kl, recno);
    if (j < leaf.count() && compare(leaf, j, key, kl, recno) == 0)
        return true;
    if (j == leaf.count())
        return false;
    leaf.keys.insert(leaf.keys.begin() + static_cast<std::ptrdiff_t>(j * kl), key, key + kl);
    leaf.recnos.insert(leaf.recnos.begin() + static_cast<std::ptrdiff_t>(j), recno);
    leaf.packedBytes = Node::kUnknownSize;
    std::array<std::uint8_t, kPageSize> packed;
    if (fits(leaf)) {
        // Only a wider packing was wanted.
        if (!encodeNode(leaf, format_, packed.data()))
            return unpackable(file_, leaf.offset);
        s = file_.putPage(leaf.offset, packed.data());
        if (!s.ok())
            return s;
        for (const PageStep& st : steps)
            adjustCount(st.offset, st.count, st.index, +1);
        return true;
    }
    const std::vector<std::size_t> cuts = splitPoints(leaf, false);
    if (cuts.size() != 1)
        return false;
    // The parents that change: the leaf's takes one entry more; a full one
    // is cut in two and its own parent takes one more, and so on up to one
    // with room. The root is never cut here.
    std::size_t top = steps.size();
    while (top-- > 0) {
        if (steps[top].count < interiorCapacity(format_.length))
            break;
        if (top == 0)
            return false;
    }

    // From here on the change is made whole (or the file fails).
    for (const PageStep& st : steps)
        adjustCount(st.offset, st.count, st.index, +1);
    Result<std::uint32_t> made = file_.allocatePage();
    if (!made.ok())
        return made.status();
    Node& right = pagedNodes_[0];
    emptyNode(right, made.value(), kAttrLeaf);
    const std::size_t n = leaf.count(), cut = cuts.front();
    for (std::size_t i = cut; i < n; ++i)
        copyEntry(right, right.count(), leaf, i);
    while (leaf.count() > cut)
        eraseEntry(leaf, leaf.count() - 1);
    if (!fits(leaf) || !fits(right))
        return corrupt("keys too long to share a leaf");
    s = linkInPages(leaf, right, nullptr);
    if (!s.ok())
        return s;
    std::uint32_t leftCount = static_cast<std::uint32_t>(leaf.count()),
                  rightCount = static_cast<std::uint32_t>(right.count());

    // The parents, from the leaf's up: one decoded in the cache is changed
    // there; the others in three nodes in turn (a parent, its new sibling,
    // and the next parent up, which takes the first two).
    Node* upper = pagedNodes_.data() + 1;
    std::size_t turn = 0;
    const Node* left = &leaf;
    const Node* added = &right;
    NodePtr decodedLeft; // keeps left in the cache while it is used
    for (std::size_t level = steps.size(); level-- > top; turn = (turn + 2) % 3) {
        const PageStep& st = steps[level];
        NodePtr decoded;
        if (st.decoded) {
            Result<NodePtr> n = load(st.offset);
            if (!n.ok())
                return n.status();
            decoded = n.value();
        } else {
            // Nothing here decodes a node below the ones already done.
            Result<bool> raw = checkedPage(st.offset, packed.data(), false);
            if (!raw.ok())
                return raw.status();
            if (!raw.value())
                return corrupt("node at " + std::to_string(st.offset) + " decoded under an insert");
            s = decodeNode(packed.data(), st.offset, format_, file_.size(), upper[turn]);
            if (!s.ok())
                return file_.fail(s);
        }
        Node& p = decoded ? *decoded : upper[turn];
        if (p.leaf() || p.count() != st.count || p.offset != st.offset)
            return corrupt("node at " + std::to_string(st.offset) + " changed under an insert");
        noteSplitChild(p.offset, p.count(), st.index, leftCount, rightCount);
        addEntryAfter(p, st.index, *left, *added);
        if (fits(p)) {
            if (decoded) {
                dirty(decoded);
                return true;
            }
            if (!encodeNode(p, format_, packed.data()))
                return unpackable(file_, p.offset);
            s = file_.putPage(p.offset, packed.data());
            if (!s.ok())
                return s;
            return true;
        }
        made = file_.allocatePage();
        if (!made.ok())
            return made.status();
        Node& q = upper[(turn + 1) % 3];
        emptyNode(q, made.value(), 0);
        splitInteriorEntries(p, q, leftCount, rightCount);
        s = linkInPages(p, q, decoded);
        if (!s.ok())
            return s;
        left = &p;
        added = &q;
        decodedLeft = std::move(decoded);
    }
    return corrupt("no parent with room in tag " + std::to_string(headerOffset_));
}

void Tree::emptyNode(Node& n, std::uint32_t offset, std::uint16_t attributes)
{
    // The memory of its entries stays for the next split.
    n.offset = offset;
    n.attributes = attributes;
    n.left = n.right = kNoPage;
    n.keys.clear();
    n.recnos.clear();
    n.children.clear();
    n.packedBytes = Node::kUnknownSize;
    n.maxRecno = 0;
}

Status Tree::linkInPages(Node& node, Node& added, const NodePtr& decoded)
{
    added.left = node.offset;
    added.right = node.right;
    if (node.right != kNoPage) {
        Status s = file_.relink(node.right, format_, File::Side::left, node.offset, added.offset);
        if (!s.ok())
            return s;
    }
    node.right = added.offset;
    if (decoded)
        dirty(decoded);
    std::array<std::uint8_t, kPageSize> packed;
    for (const Node* n : { &node, &added }) {
        if (n == decoded.get())
            continue;
        if (!encodeNode(*n, format_, packed.data()))
            return unpackable(file_, n->offset);
        Status s = file_.putPage(n->offset, packed.data());
        if (!s.ok())
            return s;
    }
    return {};
}

} // namespace dbf::cdx
