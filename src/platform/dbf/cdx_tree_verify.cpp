// One tag's B+tree: the check of every invariant (see cdx_tree.h and the
// list in cdx_tree.cpp).
#include "platform/dbf/cdx_tree.h"

#include "platform/dbf/codepage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dbf::cdx {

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
            if (n.left != (k == 0 ? kNoPage : level[k - 1].offset)
                || n.right != (k + 1 == level.size() ? kNoPage : level[k + 1].offset))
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
