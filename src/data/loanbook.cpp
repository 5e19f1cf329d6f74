#include "data/loanbook.h"

#include "data/catalogues.h"
#include "data/tags.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/xbase.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

namespace loanbook {

namespace {

constexpr std::string_view kType = "NOTIPO";
constexpr std::string_view kDate = "NOFECHA";
constexpr std::string_view kCode = "NOCODIGO";
constexpr std::string_view kTitle = "NOTITULO";
constexpr std::string_view kBorrower = "NOAQUIEN";

constexpr const char* kPendingName = "devolucion.pendiente";
constexpr const char* kPendingLendName = "prestamo.pendiente";

// The fields of the catalogue that lends under a loan-book type.
ItemFields fieldsOf(int type)
{
    const data::CatalogueDef& c = *data::catalogueByLoanType(type);
    return { c.alias, c.codeField, c.titleField, c.borrowerField, c.loanDateField };
}

// A text as names are compared: cut to `width`, trailing blanks dropped,
// upper-cased.
std::string normal(std::string_view text, size_t width = std::string_view::npos)
{
    return dbf::upper(dbf::trimRight(text.substr(0, std::min(width, text.size()))));
}

// The width of a character field of the table, or "no limit" when the
// table has no such field.
size_t widthOf(const dbf::Table& t, std::string_view field)
{
    const int i = t.fieldIndex(field);
    return i < 0 ? std::string_view::npos : static_cast<size_t>(t.field(i).width);
}

char typeDigit(ItemType type) { return static_cast<char>('0' + static_cast<int>(type)); }

// Keeps a table's order and current record across a look-up.
class Position {
public:
    explicit Position(dbf::Table& t)
        : t_(t)
        , order_(t.orderName())
        , recno_(t.recno())
    {
    }
    dbf::Status restore()
    {
        dbf::Status s = data::selectOrder(t_, order_);
        if (!s.ok())
            return s;
        return t_.goTo(recno_);
    }

private:
    dbf::Table& t_;
    std::string order_;
    std::uint32_t recno_;
};

// The result of `work`, with the table put back where it was; the first
// error wins.
template <class T, class Work> dbf::Result<T> keeping(dbf::Table& t, Work work)
{
    Position kept(t);
    dbf::Result<T> result = work();
    dbf::Status back = kept.restore();
    if (result.ok() && !back.ok())
        return back;
    return result;
}

bool liveEntryOfType(const dbf::Table& notas, ItemType type)
{
    return !notas.eof() && !notas.deleted() && static_cast<int>(notas.number(kType)) == static_cast<int>(type);
}

// Deletes the loan-book entry `recno` and commits.
dbf::Status deleteEntryAt(dbf::Table& notas, std::uint32_t recno)
{
    dbf::Status s = notas.goTo(recno);
    if (s.ok())
        s = notas.deleteRecord();
    if (s.ok())
        s = notas.commit();
    return s;
}

// Records of `t` whose `field`, normalised, equals `wanted` and that `keep`
// lets through. Through the tag `tag` when the table has it: sought at
// `key` and walked while `inRange` holds and the field still begins with
// `wanted` (keys beginning with a value hold every equal value: a byte below
// the blank may sort an equal value's longer neighbours first); otherwise by
// a walk in record order.
template <class InRange, class Keep>
dbf::Result<std::vector<std::uint32_t>> recordsWhere(dbf::Table& t, std::string_view tag, const std::string& key,
    std::string_view field, const std::string& wanted, InRange inRange, Keep keep)
{
    std::vector<std::uint32_t> found;
    const size_t width = widthOf(t, field);
    if (data::selectOrder(t, tag).ok()) {
        auto hit = data::seekKey(t, key);
        if (!hit.ok())
            return hit.status();
        if (!*hit)
            return found;
        while (!t.eof() && inRange(t)) {
            const std::string value = normal(t.text(field), width);
            if (value.compare(0, wanted.size(), wanted) != 0)
                break;
            if (value == wanted && keep(t))
                found.push_back(t.recno());
            if (dbf::Status s = t.skip(); !s.ok())
                return s;
        }
        return found;
    }
    if (dbf::Status s = t.selectOrder(0); !s.ok())
        return s;
    for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
        if (dbf::Status s = t.goTo(r); !s.ok())
            return s;
        if (keep(t) && normal(t.text(field), width) == wanted)
            found.push_back(r);
    }
    return found;
}

// The entries of `type` whose title equals `wanted` (normalised), in the
// order of the tag TIPO, which is keyed by type and title; by a walk in
// record order when the table has no such tag.
dbf::Result<std::vector<std::uint32_t>> entriesByTitle(dbf::Table& notas, ItemType type, const std::string& wanted)
{
    const auto ofType = [type](const dbf::Table& t) { return liveEntryOfType(t, type); };
    return recordsWhere(notas, "TIPO", std::string(1, typeDigit(type)) + wanted, kTitle, wanted, ofType, ofType);
}

dbf::Result<std::uint32_t> findEntryHere(
    dbf::Table& notas, ItemType type, std::string_view code, std::string_view title)
{
    const std::string wantedCode = normal(code, widthOf(notas, kCode));
    const std::string wantedTitle = normal(title, widthOf(notas, kTitle));
    // Entries with the item's title and code: the usual case, found by key.
    auto byTitle = entriesByTitle(notas, type, wantedTitle);
    if (!byTitle.ok())
        return byTitle.status();
    for (std::uint32_t r : *byTitle) {
        dbf::Status s = notas.goTo(r);
        if (!s.ok())
            return s;
        if (normal(notas.text(kCode)) == wantedCode)
            return r;
    }
    // An empty code identifies nothing without the title.
    if (wantedCode.empty())
        return std::uint32_t { 0 };
    // The title changed since the loan: the code alone, by a walk.
    dbf::Status s = notas.selectOrder(0);
    if (!s.ok())
        return s;
    for (std::uint32_t r = 1; r <= notas.lastRec(); ++r) {
        s = notas.goTo(r);
        if (!s.ok())
            return s;
        if (liveEntryOfType(notas, type) && normal(notas.text(kCode)) == wantedCode)
            return r;
    }
    return std::uint32_t { 0 };
}

dbf::Status writeLoan(dbf::Table& notas, const Loan& loan)
{
    dbf::Status s = notas.putDate(kDate, loan.date);
    if (s.ok())
        s = notas.putText(kBorrower, loan.borrower);
    return s;
}

// Items of `items` whose normalised `field` equals `wanted`, through the
// tag `tag` keyed by that field upper-cased, or by a walk without it.
dbf::Result<std::vector<std::uint32_t>> itemsWhere(
    dbf::Table& items, std::string_view tag, std::string_view field, const std::string& wanted)
{
    return recordsWhere(
        items, tag, wanted, field, wanted, [](const dbf::Table&) { return true; },
        [](const dbf::Table& t) { return !t.deleted(); });
}

// Among `candidates`, those for which `test` holds, unless none does.
template <class Test> dbf::Status narrow(dbf::Table& items, std::vector<std::uint32_t>& candidates, Test test)
{
    std::vector<std::uint32_t> kept;
    for (std::uint32_t r : candidates) {
        dbf::Status s = items.goTo(r);
        if (!s.ok())
            return s;
        if (test())
            kept.push_back(r);
    }
    if (!kept.empty())
        candidates.swap(kept);
    return dbf::Status();
}

dbf::Result<std::uint32_t> findItemHere(dbf::Table& items, ItemType type, std::string_view code, std::string_view title)
{
    const ItemFields& f = itemFields(type);
    const size_t titleWidth = widthOf(items, f.title);
    const std::string wantedCode = normal(code, widthOf(items, f.code));
    const std::string wantedTitle = normal(title, titleWidth);
    auto sameTitle = [&] { return normal(items.text(f.title), titleWidth) == wantedTitle; };

    std::vector<std::uint32_t> candidates;
    if (!wantedCode.empty()) {
        auto byCode = itemsWhere(items, "CODIGO", f.code, wantedCode);
        if (!byCode.ok())
            return byCode.status();
        candidates = std::move(*byCode);
        if (candidates.size() > 1) {
            dbf::Status s = narrow(items, candidates, sameTitle);
            if (!s.ok())
                return s;
        }
    } else {
        auto byTitle = itemsWhere(items, "TITULO", f.title, wantedTitle);
        if (!byTitle.ok())
            return byTitle.status();
        for (std::uint32_t r : *byTitle) {
            dbf::Status s = items.goTo(r);
            if (!s.ok())
                return s;
            // The title tag keys the whole title: compare it at the entry's
            // width, and only items without a code stand for this entry.
            if (sameTitle() && normal(items.text(f.code)).empty())
                candidates.push_back(r);
        }
    }
    if (candidates.size() > 1) {
        dbf::Status s = narrow(items, candidates, [&] { return isLent(items, type); });
        if (!s.ok())
            return s;
    }
    return candidates.empty() ? std::uint32_t { 0 } : candidates.front();
}

dbf::Status writeFileDurably(const std::filesystem::path& path, const std::string& bytes)
{
    const std::filesystem::path temp = path.string() + ".tmp";
    std::error_code stale;
    std::filesystem::remove(temp, stale); // left by an earlier failure
    auto created = dbf::File::create(temp);
    if (!created.ok())
        return created.status();
    dbf::File file = std::move(*created);
    dbf::Status s = file.writeAt(0, bytes.data(), bytes.size());
    if (s.ok())
        s = file.sync();
    file.close();
    if (s.ok() && std::rename(temp.c_str(), path.c_str()) != 0)
        s = dbf::Status::fromErrno("rename", path.string(), errno);
    if (!s.ok()) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return s;
    }
    return dbf::syncFolder(path.parent_path());
}

dbf::Status removeDurably(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::remove(path, ec)) {
        if (ec)
            return dbf::Status::ioError("remove " + path.string() + ": " + ec.message(), ec.value());
        return dbf::Status();
    }
    return dbf::syncFolder(path.parent_path());
}

// The marker holds the entry's record number and type: "<recno> <type>\n".
std::string markerText(std::uint32_t recno, ItemType type)
{
    return std::to_string(recno) + ' ' + std::to_string(static_cast<int>(type)) + '\n';
}

struct Marker {
    std::uint32_t recno = 0;
    int type = 0;
};

dbf::Result<std::optional<Marker>> readMarker(const std::filesystem::path& path)
{
    auto opened = dbf::File::open(path, dbf::Access::readOnly);
    if (!opened.ok()) {
        if (opened.status().code() == dbf::Status::Code::notFound)
            return std::optional<Marker>();
        return opened.status();
    }
    char buffer[64] = {};
    auto n = opened->readAt(0, buffer, sizeof buffer - 1);
    if (!n.ok())
        return n.status();
    const std::string_view text(buffer, *n);
    Marker m;
    const char* end = text.data() + text.size();
    auto r1 = std::from_chars(text.data(), end, m.recno);
    const char* next = r1.ptr < end ? r1.ptr + 1 : end;
    auto r2 = std::from_chars(next, end, m.type);
    if (r1.ec != std::errc() || r2.ec != std::errc())
        return std::optional<Marker>(Marker {}); // unreadable: nothing to finish
    return std::optional<Marker>(m);
}

// The lending marker: "<type>\n<code>\n<title>\n", the texts as the item
// holds them (a code or title never holds a line break).
std::string lendMarkerText(const Loan& loan)
{
    return std::to_string(static_cast<int>(loan.type)) + '\n' + std::string(dbf::trimRight(loan.code)) + '\n'
        + std::string(dbf::trimRight(loan.title)) + '\n';
}

struct LendMarker {
    int type = 0;
    std::string code;
    std::string title;
};

dbf::Result<std::optional<LendMarker>> readLendMarker(const std::filesystem::path& path)
{
    auto opened = dbf::File::open(path, dbf::Access::readOnly);
    if (!opened.ok()) {
        if (opened.status().code() == dbf::Status::Code::notFound)
            return std::optional<LendMarker>();
        return opened.status();
    }
    char buffer[1024] = {};
    auto n = opened->readAt(0, buffer, sizeof buffer);
    if (!n.ok())
        return n.status();
    std::string_view text(buffer, *n);
    std::string_view lines[3];
    for (std::string_view& line : lines) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return std::optional<LendMarker>(LendMarker {}); // cut short: nothing to finish
        line = text.substr(0, end);
        text.remove_prefix(end + 1);
    }
    LendMarker m;
    auto r = std::from_chars(lines[0].data(), lines[0].data() + lines[0].size(), m.type);
    if (r.ec != std::errc())
        m.type = 0;
    m.code = std::string(lines[1]);
    m.title = std::string(lines[2]);
    return std::optional<LendMarker>(std::move(m));
}

// The two writes of a return, in the order a crash can be repaired from:
// the item's loan cleared, then entry `entry` deleted, each committed, with
// the marker naming the entry in between. `items` keeps its order and
// record; the loan book is left on the deleted entry.
dbf::Status clearAndDelete(dbf::Table& notas, std::uint32_t entry, dbf::Table& items, std::uint32_t item, ItemType type)
{
    const std::filesystem::path marker = pendingReturnPath(notas);
    dbf::Status s = writeFileDurably(marker, markerText(entry, type));
    if (!s.ok())
        return s;
    {
        const ItemFields& f = itemFields(type);
        Position kept(items);
        s = items.goTo(item);
        if (s.ok())
            s = items.putText(f.borrower, "");
        if (s.ok())
            s = items.putDate(f.date, dbf::Date {});
        if (s.ok())
            s = items.commit();
        dbf::Status back = kept.restore();
        if (s.ok())
            s = back;
    }
    if (s.ok())
        s = deleteEntryAt(notas, entry);
    if (!s.ok())
        return s;
    return removeDurably(marker);
}

} // namespace

std::optional<ItemType> itemTypeOf(int notipo)
{
    if (!data::catalogueByLoanType(notipo))
        return std::nullopt;
    return static_cast<ItemType>(notipo);
}

const ItemFields& itemFields(ItemType type)
{
    static const ItemFields fields[] = { fieldsOf(1), fieldsOf(2), fieldsOf(3), fieldsOf(4) };
    return fields[static_cast<int>(type) - 1];
}

bool isLent(const dbf::Table& items, ItemType type)
{
    const ItemFields& f = itemFields(type);
    if (items.eof())
        return false;
    return !dbf::emptyText(items.text(f.borrower)) || !items.date(f.date).empty();
}

dbf::Status addEntry(dbf::Table& notas, const Loan& loan)
{
    dbf::Status s = notas.appendBlank();
    if (s.ok())
        s = notas.putNumber(kType, static_cast<int>(loan.type));
    if (s.ok())
        s = notas.putText(kCode, loan.code);
    if (s.ok())
        s = notas.putText(kTitle, loan.title);
    if (s.ok())
        s = writeLoan(notas, loan);
    return s;
}

dbf::Status lend(dbf::Table& notas, const Loan& loan)
{
    Position kept(notas);
    dbf::Status s = addEntry(notas, loan);
    if (s.ok())
        s = notas.commit();
    if (!s.ok())
        return s;
    return kept.restore();
}

Loan loanOf(const dbf::Table& items, ItemType type)
{
    const ItemFields& f = itemFields(type);
    Loan loan;
    loan.type = type;
    loan.code = std::string(items.text(f.code));
    loan.title = std::string(items.text(f.title));
    loan.borrower = std::string(items.text(f.borrower));
    loan.date = items.date(f.date);
    return loan;
}

dbf::Result<std::uint32_t> findEntry(dbf::Table& notas, ItemType type, std::string_view code, std::string_view title)
{
    return keeping<std::uint32_t>(notas, [&] { return findEntryHere(notas, type, code, title); });
}

dbf::Status relend(dbf::Table& notas, const Loan& loan)
{
    Position kept(notas);
    auto found = findEntryHere(notas, loan.type, loan.code, loan.title);
    dbf::Status s = found.status();
    if (s.ok() && *found != 0) {
        s = notas.goTo(*found);
        if (s.ok())
            s = writeLoan(notas, loan);
        if (s.ok())
            s = notas.commit();
    }
    if (!s.ok())
        return s;
    return kept.restore();
}

dbf::Status endLoan(dbf::Table& notas, ItemType type, std::string_view code, std::string_view title)
{
    Position kept(notas);
    auto found = findEntryHere(notas, type, code, title);
    dbf::Status s = found.status();
    if (s.ok() && *found != 0)
        s = deleteEntryAt(notas, *found);
    if (!s.ok())
        return s;
    return kept.restore();
}

dbf::Result<std::uint32_t> findItem(dbf::Table& items, ItemType type, std::string_view code, std::string_view title)
{
    return keeping<std::uint32_t>(items, [&] { return findItemHere(items, type, code, title); });
}

std::filesystem::path pendingReturnPath(const dbf::Table& notas) { return notas.path().parent_path() / kPendingName; }

dbf::Result<ReturnOutcome> returnEntry(dbf::Table& notas, dbf::Table& items)
{
    if (notas.eof() || notas.deleted())
        return ReturnOutcome::notAnEntry;
    const auto type = itemTypeOf(static_cast<int>(notas.number(kType)));
    if (!type)
        return ReturnOutcome::notAnEntry;
    const std::uint32_t entry = notas.recno();
    const std::string code(notas.text(kCode));
    const std::string title(notas.text(kTitle));

    auto found = findItem(items, *type, code, title);
    if (!found.ok())
        return found.status();

    // No item stands for the entry: it is left as it is for the re-index
    // the user is asked to run, which rebuilds the loan book from the items
    // themselves (the item may only be out of reach of a damaged index).
    if (*found == 0)
        return ReturnOutcome::itemMissing;

    dbf::Status s = clearAndDelete(notas, entry, items, *found, *type);
    if (!s.ok())
        return s;
    return ReturnOutcome::returned;
}

dbf::Result<bool> returnItem(dbf::Table& notas, dbf::Table& items, ItemType type)
{
    if (items.eof() || items.deleted())
        return false;
    const ItemFields& f = itemFields(type);
    const std::uint32_t item = items.recno();
    auto entry = findEntry(notas, type, items.text(f.code), items.text(f.title));
    if (!entry.ok())
        return entry.status();
    if (*entry == 0)
        return false;
    Position kept(notas);
    dbf::Status s = clearAndDelete(notas, *entry, items, item, type);
    if (s.ok())
        s = kept.restore();
    if (!s.ok())
        return s;
    return true;
}

dbf::Result<bool> finishPendingReturn(dbf::Table& notas, const ItemTables& items, std::string* title)
{
    const std::filesystem::path marker = pendingReturnPath(notas);
    auto read = readMarker(marker);
    if (!read.ok())
        return read.status();
    if (!*read)
        return false;
    const Marker m = **read;
    bool removed = false;
    const auto type = itemTypeOf(m.type);
    if (type && m.recno >= 1 && m.recno <= notas.lastRec()) {
        Position kept(notas);
        dbf::Status s = notas.goTo(m.recno);
        if (!s.ok())
            return s;
        dbf::Table* table = items ? items(*type) : nullptr;
        if (liveEntryOfType(notas, *type) && table) {
            const std::string code(notas.text(kCode));
            const std::string entryTitle(notas.text(kTitle));
            auto found = findItem(*table, *type, code, entryTitle);
            if (!found.ok())
                return found.status();
            bool lent = false;
            if (*found != 0) {
                Position itemKept(*table);
                s = table->goTo(*found);
                if (!s.ok())
                    return s;
                lent = isLent(*table, *type);
                s = itemKept.restore();
                if (!s.ok())
                    return s;
            }
            if (!lent) {
                s = deleteEntryAt(notas, m.recno);
                if (!s.ok())
                    return s;
                removed = true;
                if (title)
                    *title = std::string(dbf::trimRight(entryTitle));
            }
        }
        s = kept.restore();
        if (!s.ok())
            return s;
    }
    dbf::Status s = removeDurably(marker);
    if (!s.ok())
        return s;
    return removed;
}

std::filesystem::path pendingLendPath(const dbf::Table& notas) { return notas.path().parent_path() / kPendingLendName; }

dbf::Status beginLend(dbf::Table& notas, const Loan& loan)
{
    return writeFileDurably(pendingLendPath(notas), lendMarkerText(loan));
}

dbf::Status endLend(dbf::Table& notas) { return removeDurably(pendingLendPath(notas)); }

dbf::Result<bool> finishPendingLend(dbf::Table& notas, const ItemTables& items, std::string* title)
{
    const std::filesystem::path marker = pendingLendPath(notas);
    auto read = readLendMarker(marker);
    if (!read.ok())
        return read.status();
    if (!*read)
        return false;
    const LendMarker& m = **read;
    bool made = false;
    const auto type = itemTypeOf(m.type);
    dbf::Table* table = type && items ? items(*type) : nullptr;
    if (table) {
        auto found = findItem(*table, *type, m.code, m.title);
        if (!found.ok())
            return found.status();
        if (*found != 0) {
            Position kept(*table);
            dbf::Status s = table->goTo(*found);
            if (!s.ok())
                return s;
            const bool lent = isLent(*table, *type);
            const Loan loan = loanOf(*table, *type);
            s = kept.restore();
            if (!s.ok())
                return s;
            if (lent) {
                auto entry = findEntry(notas, *type, loan.code, loan.title);
                if (!entry.ok())
                    return entry.status();
                if (*entry == 0) {
                    s = lend(notas, loan);
                    if (!s.ok())
                        return s;
                    made = true;
                    if (title)
                        *title = std::string(dbf::trimRight(loan.title));
                }
            }
        }
    }
    dbf::Status s = removeDurably(marker);
    if (!s.ok())
        return s;
    return made;
}

} // namespace loanbook
