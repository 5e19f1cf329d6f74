// Navigation over a tag within its scopes (see order.h).
//
// The cursor always works in the tree's stored (ascending) order; "forward"
// means ascending for an ascending tag and descending for a descending one.
// Between entries, the cursor stands on the first stored entry after where
// the current record's key would be (or nowhere, past the stored end).
#include "platform/dbf/order.h"

#include <cstring>

namespace dbf {

namespace {

constexpr std::uint32_t kAfterAll = 0xFFFFFFFFu;

// Tags up to this many entries are counted at once: a few milliseconds.
constexpr std::uint64_t kCountAtOnce = 50000;

int comparePrefix(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& bound)
{
    return std::memcmp(key.data(), bound.data(), bound.size());
}

} // namespace

Order::Order(CdxTag& tag)
    : tag_(tag)
{
}

Status Order::setScope(
    std::optional<std::vector<std::uint8_t>>& bound, std::optional<KeyValue>& keep, const KeyValue& value)
{
    Result<std::vector<std::uint8_t>> key = tag_.searchKey(value);
    if (!key.ok())
        return key.status();
    bound = key.value();
    keep = value;
    return {};
}

Status Order::setTopScope(const KeyValue& value) { return setScope(top_, topValue_, value); }

Status Order::setBottomScope(const KeyValue& value) { return setScope(bottom_, bottomValue_, value); }

bool Order::inScope(const cdx::Cursor& c) const
{
    if (!c.valid())
        return false;
    if (lo() && comparePrefix(c.key, *lo()) < 0)
        return false;
    if (hi() && comparePrefix(c.key, *hi()) > 0)
        return false;
    return true;
}

Status Order::storedFirst(cdx::Cursor& c)
{
    if (lo())
        return tag_.tree().seek(lo()->data(), lo()->size(), 0, c);
    return tag_.tree().first(c);
}

Status Order::storedLast(cdx::Cursor& c)
{
    if (!hi())
        return tag_.tree().last(c);
    Status s = tag_.tree().seek(hi()->data(), hi()->size(), kAfterAll, c);
    if (!s.ok())
        return s;
    return c.valid() ? tag_.tree().prev(c) : tag_.tree().last(c);
}

Status Order::settle(cdx::Cursor& c, bool forwardDirection, bool& found)
{
    found = false;
    while (inScope(c)) {
        if (!filter_ || filter_(c.recno)) {
            found = true;
            return {};
        }
        Status s = forwardDirection ? forward(c) : backward(c);
        if (!s.ok())
            return s;
    }
    return {};
}

Status Order::goTop()
{
    Status s = tag_.descending() ? storedLast(cursor_) : storedFirst(cursor_);
    if (!s.ok())
        return s;
    bool found = false;
    s = settle(cursor_, true, found);
    where_ = found ? Where::entry : Where::eof;
    return s;
}

Status Order::goBottom()
{
    Status s = tag_.descending() ? storedFirst(cursor_) : storedLast(cursor_);
    if (!s.ok())
        return s;
    bool found = false;
    s = settle(cursor_, false, found);
    where_ = found ? Where::entry : Where::eof;
    return s;
}

Status Order::locate(std::uint32_t recno, bool member, const std::uint8_t* key)
{
    cdx::Tree& tree = tag_.tree();
    if (!key) {
        // Nothing known of the record: stand before the order's first entry.
        where_ = Where::between;
        if (tag_.descending()) {
            cursor_ = cdx::Cursor {};
            return {};
        }
        return tree.first(cursor_);
    }
    Status s = tree.seek(key, tag_.keyLength(), recno, cursor_);
    if (!s.ok())
        return s;
    const bool there = member && cursor_.valid() && cursor_.recno == recno
        && std::memcmp(cursor_.key.data(), key, tag_.keyLength()) == 0;
    if (!there && cursor_.valid() && cursor_.recno == recno
        && std::memcmp(cursor_.key.data(), key, tag_.keyLength()) == 0) {
        // Not a member but under its key all the same: step past it.
        s = tree.next(cursor_);
        if (!s.ok())
            return s;
    }
    where_ = there ? Where::entry : Where::between;
    return {};
}

Status Order::skip(std::int64_t n)
{
    if (n == 0)
        return {};
    const bool ahead = n > 0;
    std::uint64_t steps = static_cast<std::uint64_t>(ahead ? n : -n);
    Status s;
    if (where_ == Where::eof) {
        if (ahead)
            return {};
        s = goBottom();
        if (!s.ok() || where_ == Where::eof)
            return s;
        --steps;
    } else if (where_ == Where::between || !inScope(cursor_)) {
        if (where_ != Where::between) {
            // Standing on an entry outside the scopes: move from the gap
            // just after it.
            s = tag_.tree().next(cursor_);
            if (!s.ok())
                return s;
            where_ = Where::between;
        }
        s = firstStepFromGap(ahead);
        if (!s.ok() || where_ != Where::entry)
            return s;
        --steps;
    }
    for (; steps > 0; --steps) {
        cdx::Cursor next = cursor_;
        s = ahead ? forward(next) : backward(next);
        if (!s.ok())
            return s;
        bool found = false;
        s = settle(next, ahead, found);
        if (!s.ok())
            return s;
        if (!found) {
            if (ahead)
                where_ = Where::eof;
            else
                where_ = Where::bof; // stays on the first entry
            return {};
        }
        cursor_ = std::move(next);
        where_ = Where::entry;
    }
    if (where_ == Where::bof)
        where_ = Where::entry;
    return {};
}

Status Order::endBehind(bool ahead)
{
    // Nothing more on that side: EOF going forward; going backward, BOF
    // standing on the first entry (or EOF when the order is empty).
    if (ahead) {
        where_ = Where::eof;
        return {};
    }
    Status s = goTop();
    if (s.ok() && where_ != Where::eof)
        where_ = Where::bof;
    return s;
}

Status Order::firstStepFromGap(bool ahead)
{
    cdx::Tree& tree = tag_.tree();
    const bool storedAhead = ahead != tag_.descending();
    cdx::Cursor c = cursor_; // the first stored entry after the gap, or nowhere
    Status s;
    if (!storedAhead) {
        s = c.valid() ? tree.prev(c) : tree.last(c);
        if (!s.ok())
            return s;
    }
    if (c.valid() && !inScope(c)) {
        const bool belowLo = lo() && comparePrefix(c.key, *lo()) < 0;
        const bool scopeAhead = storedAhead == belowLo;
        if (!scopeAhead)
            return endBehind(ahead);
        s = storedAhead ? storedFirst(c) : storedLast(c);
        if (!s.ok())
            return s;
    }
    bool found = false;
    s = settle(c, ahead, found);
    if (!s.ok())
        return s;
    if (!found)
        return endBehind(ahead);
    cursor_ = std::move(c);
    where_ = Where::entry;
    return {};
}

Status Order::seek(const KeyValue& value, bool& found)
{
    found = false;
    Result<std::vector<std::uint8_t>> key = tag_.searchKey(value);
    if (!key.ok())
        return key.status();
    const std::vector<std::uint8_t>& k = key.value();
    cdx::Tree& tree = tag_.tree();
    // Start at the first key with that beginning, or at the near end of the
    // scopes when that comes later in the order.
    cdx::Cursor edge;
    Status s;
    if (!tag_.descending()) {
        s = tree.seek(k.data(), k.size(), 0, cursor_);
        if (s.ok() && lo())
            s = storedFirst(edge);
        if (s.ok() && lo() && cursor_.valid()
            && (!edge.valid() || edge.key > cursor_.key || (edge.key == cursor_.key && edge.recno > cursor_.recno)))
            cursor_ = edge;
    } else {
        s = tree.seek(k.data(), k.size(), kAfterAll, cursor_);
        if (s.ok())
            s = cursor_.valid() ? tree.prev(cursor_) : tree.last(cursor_);
        if (s.ok() && hi())
            s = storedLast(edge);
        if (s.ok() && hi() && cursor_.valid()
            && (!edge.valid() || edge.key < cursor_.key || (edge.key == cursor_.key && edge.recno < cursor_.recno)))
            cursor_ = edge;
    }
    if (!s.ok())
        return s;
    // Among the keys that begin with the value, the first visible one.
    while (cursor_.valid() && comparePrefix(cursor_.key, k) == 0 && inScope(cursor_)) {
        if (!filter_ || filter_(cursor_.recno)) {
            found = true;
            where_ = Where::entry;
            return {};
        }
        s = forward(cursor_);
        if (!s.ok())
            return s;
    }
    where_ = Where::eof;
    return {};
}

Result<std::uint64_t> Order::rankLo()
{
    if (!lo())
        return std::uint64_t { 0 };
    cdx::Cursor c;
    Status s = tag_.tree().seek(lo()->data(), lo()->size(), 0, c);
    if (!s.ok())
        return s;
    return tag_.tree().rank(c);
}

Result<std::uint64_t> Order::rankHi()
{
    if (!hi())
        return tag_.tree().size();
    cdx::Cursor c;
    Status s = tag_.tree().seek(hi()->data(), hi()->size(), kAfterAll, c);
    if (!s.ok())
        return s;
    return tag_.tree().rank(c);
}

Result<std::uint64_t> Order::count()
{
    if (filter_) {
        cdx::Cursor c;
        Status s = storedFirst(c);
        std::uint64_t n = 0;
        for (; s.ok() && inScope(c); s = tag_.tree().next(c))
            if (filter_(c.recno))
                ++n;
        if (!s.ok())
            return s;
        return n;
    }
    Result<std::uint64_t> lo = rankLo();
    if (!lo.ok())
        return lo;
    Result<std::uint64_t> hi = rankHi();
    if (!hi.ok())
        return hi;
    return hi.value() > lo.value() ? hi.value() - lo.value() : 0;
}

Result<std::uint64_t> Order::position()
{
    if (where_ != Where::entry && where_ != Where::bof)
        return std::uint64_t { 0 };
    bool found = false;
    Status s = tag_.tree().refresh(cursor_, found);
    if (!s.ok())
        return s;
    if (!found) {
        where_ = Where::between; // the entry went away under us
        return std::uint64_t { 0 };
    }
    if (!inScope(cursor_) || (filter_ && !filter_(cursor_.recno)))
        return std::uint64_t { 0 };
    if (filter_) {
        cdx::Cursor c;
        s = goTopCursor(c);
        std::uint64_t n = 0;
        for (; s.ok() && inScope(c); s = forward(c)) {
            if (!filter_(c.recno))
                continue;
            ++n;
            if (c.recno == cursor_.recno && c.key == cursor_.key)
                return n;
        }
        if (!s.ok())
            return s;
        return std::uint64_t { 0 };
    }
    Result<std::uint64_t> r = tag_.tree().rank(cursor_);
    if (!r.ok())
        return r;
    if (tag_.descending()) {
        Result<std::uint64_t> hi = rankHi();
        if (!hi.ok())
            return hi;
        return hi.value() - r.value();
    }
    Result<std::uint64_t> lo = rankLo();
    if (!lo.ok())
        return lo;
    return r.value() - lo.value() + 1;
}

Status Order::goTopCursor(cdx::Cursor& c) { return tag_.descending() ? storedLast(c) : storedFirst(c); }

Status Order::goToPosition(std::uint64_t n)
{
    where_ = Where::eof;
    if (n == 0)
        return {};
    if (filter_) {
        cdx::Cursor c;
        Status s = goTopCursor(c);
        std::uint64_t seen = 0;
        for (; s.ok() && inScope(c); s = forward(c)) {
            if (filter_(c.recno) && ++seen == n) {
                cursor_ = c;
                where_ = Where::entry;
                return {};
            }
        }
        return s;
    }
    Result<std::uint64_t> total = count();
    if (!total.ok())
        return total.status();
    if (n > total.value())
        return {};
    std::uint64_t rank = 0;
    if (tag_.descending()) {
        Result<std::uint64_t> hi = rankHi();
        if (!hi.ok())
            return hi.status();
        rank = hi.value() - n;
    } else {
        Result<std::uint64_t> lo = rankLo();
        if (!lo.ok())
            return lo.status();
        rank = lo.value() + n - 1;
    }
    Status s = tag_.tree().atRank(rank, cursor_);
    if (!s.ok())
        return s;
    where_ = cursor_.valid() ? Where::entry : Where::eof;
    return {};
}

Result<Order::Guess> Order::guess()
{
    const auto exact = [this]() -> Result<Guess> {
        Result<std::uint64_t> n = count();
        if (!n.ok())
            return n.status();
        Result<std::uint64_t> p = position();
        if (!p.ok())
            return p.status();
        return Guess { p.value(), n.value(), true };
    };
    cdx::Tree& tree = tag_.tree();
    if (filter_ || lo() || hi() || tree.counted())
        return exact();
    const bool onEntry = where_ == Where::entry || where_ == Where::bof;
    if (onEntry) {
        bool found = false;
        Status s = tree.refresh(cursor_, found);
        if (!s.ok())
            return s;
        if (!found)
            where_ = Where::between; // the entry went away under us
    }
    const bool on = where_ == Where::entry || where_ == Where::bof;
    std::uint64_t rank = 0, size = 0;
    Status s = tree.guess(on ? cursor_ : cdx::Cursor {}, rank, size);
    if (!s.ok())
        return s;
    if (size <= kCountAtOnce)
        return exact();
    Guess g { 0, size, false };
    if (on)
        g.position = tag_.descending() ? size - rank : rank + 1;
    return g;
}

Status Order::countSome(std::uint64_t keys, bool& done) { return tag_.tree().countSome(keys, done); }

} // namespace dbf
