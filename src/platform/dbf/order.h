// Navigation over one tag as a table's current order: the tag's direction,
// top and bottom scopes, an optional record filter, seek, skip, and the key
// position and key count that the window counter and the grid's scroll bar
// show.
//
// An Order knows the tag, not the table. It stands on an entry of the tag,
// at the end (EOF), before the start (BOF), or "between" entries, where a
// record that is not in the tag would be; the table tells it where the
// current record is (locate) and moves the record to whatever recno() says
// after each move.
//
// Scopes compare the beginning of each key with the scope value, as long as
// the value is: with top "ANA" and bottom "ANA", the order holds the keys
// that begin with "ANA". The top scope bounds the order where go-top lands,
// so on a descending tag the top value is the greater one. Without a filter,
// position, count and go-to-position cost a walk from the root to one leaf;
// with a filter they read every record of the scope.
//
// Not thread-safe.
#pragma once

#include "platform/dbf/cdx_index.h"

#include <functional>
#include <optional>

namespace dbf {

class Order {
public:
    explicit Order(CdxTag& tag);

    CdxTag& tag() { return tag_; }

    // Scopes; a value longer than the key is cut to the key's length. Fails
    // with invalidArgument for a value of the wrong kind (see CdxTag).
    Status setTopScope(const KeyValue& value);
    Status setBottomScope(const KeyValue& value);
    void clearTopScope() { top_.reset(); }
    void clearBottomScope() { bottom_.reset(); }
    const std::optional<KeyValue>& topScope() const { return topValue_; }
    const std::optional<KeyValue>& bottomScope() const { return bottomValue_; }

    // A predicate on record numbers that hides records (nullptr: none).
    void setFilter(std::function<bool(std::uint32_t recno)> filter) { filter_ = std::move(filter); }
    bool hasFilter() const { return static_cast<bool>(filter_); }

    // Where the order stands.
    bool eof() const { return where_ == Where::eof; }
    bool bof() const { return where_ == Where::bof; }
    // The key (sort form) of the current entry; REQUIRES recno() != 0.
    const std::vector<std::uint8_t>& key() const { return cursor_.key; }
    // The record of the current entry (at BOF, the first entry's); 0 at EOF
    // or between entries.
    std::uint32_t recno() const { return where_ == Where::entry || where_ == Where::bof ? cursor_.recno : 0; }

    // Tells the order that the current record is recno, with its key in this
    // tag (sort form) when member is true. The order stands on its entry, or
    // between entries where the record's key would be.
    Status locate(std::uint32_t recno, bool member, const std::uint8_t* key);

    Status goTop();
    Status goBottom();
    // Moves n entries forward (n < 0: backward) in the order, within the
    // scopes and the filter. Past the last entry: EOF; before the first: BOF
    // (standing on the first entry, as xBase does).
    Status skip(std::int64_t n);
    // SOFTSEEK off: the first entry, in the order's direction, whose key
    // begins with the value (cut to the key length); found tells whether
    // there is one; when there is none the order is at EOF.
    Status seek(const KeyValue& value, bool& found);

    // Number of entries within the scopes (and the filter).
    Result<std::uint64_t> count();
    // 1-based position of the current entry within the scopes; 0 when the
    // order is at EOF or BOF, between entries, or outside the scopes.
    Result<std::uint64_t> position();
    // Moves to the n-th entry (1-based) within the scopes; EOF when n is 0
    // or beyond count().
    Status goToPosition(std::uint64_t n);

    // Counting a large tag reads every leaf of it once (count() and
    // position() keep the counts after that). A reader that can show a guess
    // first asks guess(): position() and count() as a guess read from the
    // path to the current entry, exact when the counts are known or cheap to
    // know (a small tag, or one whose filter or scopes make count() walk
    // anyway); then countSome() until exact.
    struct Guess {
        std::uint64_t position = 0;
        std::uint64_t count = 0;
        bool exact = true;
    };
    Result<Guess> guess();
    // Counts about `keys` more entries of the tag; done once count() and
    // position() need no more than one path.
    Status countSome(std::uint64_t keys, bool& done);

private:
    enum class Where { entry, between, eof, bof };

    Status setScope(
        std::optional<std::vector<std::uint8_t>>& bound, std::optional<KeyValue>& keep, const KeyValue& value);
    // Stored-order bounds of the scopes: lo and hi limit the stored keys.
    const std::optional<std::vector<std::uint8_t>>& lo() const { return tag_.descending() ? bottom_ : top_; }
    const std::optional<std::vector<std::uint8_t>>& hi() const { return tag_.descending() ? top_ : bottom_; }
    bool inScope(const cdx::Cursor& c) const;
    bool visible(const cdx::Cursor& c) const { return inScope(c) && (!filter_ || filter_(c.recno)); }
    // Stored-order moves.
    Status storedFirst(cdx::Cursor& c);
    Status storedLast(cdx::Cursor& c);
    Status forward(cdx::Cursor& c) { return tag_.descending() ? tag_.tree().prev(c) : tag_.tree().next(c); }
    Status backward(cdx::Cursor& c) { return tag_.descending() ? tag_.tree().next(c) : tag_.tree().prev(c); }
    // Moves c forward (or backward) to the nearest visible entry, c included.
    Status settle(cdx::Cursor& c, bool forwardDirection, bool& found);
    Status goTopCursor(cdx::Cursor& c);
    Status firstStepFromGap(bool ahead);
    Status endBehind(bool ahead);
    Result<std::uint64_t> rankLo();
    Result<std::uint64_t> rankHi();

    CdxTag& tag_;
    std::optional<std::vector<std::uint8_t>> top_, bottom_;
    std::optional<KeyValue> topValue_, bottomValue_;
    std::function<bool(std::uint32_t)> filter_;
    cdx::Cursor cursor_;
    Where where_ = Where::eof;
};

} // namespace dbf
