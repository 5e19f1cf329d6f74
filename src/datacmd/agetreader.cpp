#include "datacmd/agetreader.h"

#include "data/tags.h"
#include "datacmd/areas.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/order.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/errorlog.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// One name: its collation weights sit in a shared buffer; the first sixteen
// of them, packed big-endian, decide most comparisons on their own. A name
// left out (a deleted record) has no weights and goes last.
struct SortKey {
    std::uint64_t head[2] = { 0, 0 };
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool present = false;
};
constexpr std::uint32_t kHeadBytes = 16;

std::uint64_t packHead(const unsigned char* w, std::size_t n, std::size_t from)
{
    std::uint64_t h = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        h = (h << 8) | (i < n ? w[i] : 0u);
    return h;
}

// Records further apart than this are read with separate reads; closer ones
// in one read together with the records between them.
constexpr std::uint32_t kMaxGap = 32;
constexpr std::uint32_t kMaxRun = 512;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Reads the name field of the records `inKeyOrder` into `keys`, at the same
// positions, as collation weights with the trailing blanks cut. The records
// are read in file order, a run of neighbouring records at a time, so the
// table is read once from start to end in large pieces. Records flagged as
// deleted are left out.
dbf::Status readNames(dbf::Table& t, int field, const std::vector<std::uint32_t>& inKeyOrder, std::string& weights,
    std::vector<SortKey>& keys)
{
    keys.assign(inKeyOrder.size(), SortKey());
    if (inKeyOrder.empty())
        return {};
    // Where each record stands in key order, and the records in file order.
    const std::uint32_t last = *std::max_element(inKeyOrder.begin(), inKeyOrder.end());
    std::vector<std::uint32_t> rank(static_cast<std::size_t>(last) + 1, kNone);
    for (std::size_t i = 0; i < inKeyOrder.size(); ++i)
        rank[inKeyOrder[i]] = static_cast<std::uint32_t>(i);
    std::vector<std::uint32_t> recnos;
    recnos.reserve(inKeyOrder.size());
    for (std::uint32_t r = 1; r <= last; ++r)
        if (rank[r] != kNone)
            recnos.push_back(r);

    const std::size_t len = t.header().recordLength;
    const dbf::Field& f = t.field(field);
    weights.reserve(recnos.size() * 24);
    std::vector<char> buffer;
    for (std::size_t i = 0; i < recnos.size();) {
        const std::uint32_t first = recnos[i];
        std::size_t j = i + 1;
        while (j < recnos.size() && recnos[j] - recnos[j - 1] <= kMaxGap && recnos[j] - first < kMaxRun)
            ++j;
        const std::uint32_t count = recnos[j - 1] - first + 1;
        buffer.resize(static_cast<std::size_t>(count) * len);
        if (dbf::Status s = t.readRecords(first, count, buffer.data()); !s.ok())
            return s;
        for (std::size_t k = i; k < j; ++k) {
            const char* rec = buffer.data() + static_cast<std::size_t>(recnos[k] - first) * len;
            if (rec[0] == '*')
                continue;
            const std::string_view name
                = dbf::trimRight(std::string_view(rec + f.offset, static_cast<std::size_t>(f.width)));
            const std::size_t at = weights.size();
            weights.append(name);
            auto* w = reinterpret_cast<unsigned char*>(weights.data() + at);
            dbf::toCollationWeights(w, name.size(), w);
            keys[rank[recnos[k]]] = { { packHead(w, name.size(), 0), packHead(w, name.size(), 8) },
                static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(name.size()), true };
        }
        i = j;
    }
    return {};
}

// Sorts a sequence that is mostly in order already: the ascending runs are
// found and merged pairwise, so a list in order costs one pass and one with
// a few names out of place little more.
template <class It, class Less> void naturalMergeSort(It begin, It end, const Less& less)
{
    std::vector<It> bounds { begin };
    for (It i = begin; i != end; ++i)
        if (std::next(i) != end && less(*std::next(i), *i))
            bounds.push_back(std::next(i));
    bounds.push_back(end);
    while (bounds.size() > 2) {
        std::vector<It> merged { bounds.front() };
        for (std::size_t i = 0; i + 1 < bounds.size(); i += 2) {
            if (i + 2 < bounds.size()) {
                std::inplace_merge(bounds[i], bounds[i + 1], bounds[i + 2], less);
                merged.push_back(bounds[i + 2]);
            } else {
                merged.push_back(bounds[i + 1]);
            }
        }
        bounds = std::move(merged);
    }
}

} // namespace

dbf::Result<std::vector<std::uint32_t>> tagRecordsInKeyOrder(dbf::Table& t, std::string_view tag)
{
    const int n = t.index() ? t.index()->cdx().findTag(tag) : -1;
    if (n < 0)
        return dbf::Status::notFound("tag " + std::string(tag));
    dbf::CdxTag& found = t.index()->cdx().tag(static_cast<std::size_t>(n));
    dbf::cdx::Tree& tree = found.tree();
    std::vector<std::uint32_t> recnos;
    dbf::cdx::Cursor c;
    dbf::Status s = tree.first(c);
    while (s.ok() && c.valid()) {
        recnos.push_back(c.recno);
        s = tree.next(c);
    }
    if (!s.ok())
        return s;
    if (found.descending())
        std::reverse(recnos.begin(), recnos.end());
    return recnos;
}

QStringList readCompletionList(const AGetSource& source)
{
    dbf::Table* t = data::workAreas().find(QString::fromUtf16(source.alias).toStdString());
    if (!t)
        return {};
    const std::string savedOrder = data::orderName(*t);
    const std::uint32_t savedRecord = t->recno();
    const int field = t->fieldIndex(QString::fromUtf16(source.field).toStdString());

    // The tag holds exactly the entries of the list and kind, in the order of
    // their upper-cased names: nearly the order the list wants.
    std::string weights; // every name's collation weights, one after another
    std::vector<SortKey> keys;
    dbf::Status s = data::selectOrder(*t, QString::fromUtf16(source.tag).toStdString());
    if (s.ok() && field < 0)
        s = dbf::Status::notFound("field " + QString::fromUtf16(source.field).toStdString());
    if (s.ok()) {
        auto recnos = tagRecordsInKeyOrder(*t, QString::fromUtf16(source.tag).toStdString());
        if (!recnos.ok())
            s = recnos.status();
        else
            s = readNames(*t, field, *recnos, weights, keys);
    }
    // These fail only on a pending write, which the selectOrder above met first (s, reported).
    (void)data::selectOrder(*t, savedOrder);
    (void)t->goTo(savedRecord);
    if (!s.ok()) {
        kit::reportUnexpected(QStringLiteral("TAGet:Load"), QString::fromStdString(s.toString()));
        return {};
    }

    // Weights compare byte by byte as the texts compare by the collation,
    // the shorter first when one begins the other.
    const auto* base = reinterpret_cast<const unsigned char*>(weights.data());
    const auto less = [base](const SortKey& a, const SortKey& b) {
        if (a.present != b.present)
            return a.present;
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        const std::uint32_t n = std::min(a.length, b.length);
        if (n > kHeadBytes) {
            const int c = std::memcmp(base + a.offset + kHeadBytes, base + b.offset + kHeadBytes, n - kHeadBytes);
            if (c != 0)
                return c < 0;
        }
        return a.length < b.length;
    };
    naturalMergeSort(keys.begin(), keys.end(), less);

    dbf::fromCollationWeights(base, weights.size(), reinterpret_cast<unsigned char*>(weights.data()));
    QStringList list;
    list.reserve(static_cast<qsizetype>(keys.size()));
    for (const SortKey& k : keys)
        if (k.present)
            list.append(kit::fromAnsi(std::string_view(weights.data() + k.offset, k.length)));
    return list;
}
