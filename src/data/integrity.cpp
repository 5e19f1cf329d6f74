#include "data/integrity.h"

#include "data/legacy.h"
#include "data/schema.h"
#include "data/tags.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/workareas.h"
#include "platform/dbf/xbase.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

namespace data::integrity {

namespace {

constexpr std::string_view kLoanBook = "NO";

constexpr const char* kPendingPassName = "integridad.pendiente";

// A name as lists compare them: cut to `width`, trailing blanks dropped,
// upper-cased; written into `out` so that a walk of a million records does
// not allocate per name.
void normalise(std::string_view text, size_t width, std::string& out)
{
    out.assign(dbf::trimRight(text.substr(0, std::min(width, text.size()))));
    dbf::upperInPlace(out.data(), out.size());
}

std::uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

// The names of a list at one width, each with the entry it finds: a flat
// table probed by hash, its keys side by side in one buffer, so that a
// look-up costs a probe or two and no allocation. Reading it from several
// threads at once is safe while none changes it.
class NameIndex {
public:
    explicit NameIndex(size_t expected = 0) { grow(std::max<size_t>(16, expected * 2)); }

    // The entry of `key`, or 0.
    std::uint32_t find(std::string_view key, std::uint64_t hash) const
    {
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.entry == 0)
                return 0;
            if (slot.hash == hash && slot.length == key.size()
                && std::memcmp(keys_.data() + slot.at, key.data(), key.size()) == 0)
                return slot.entry;
        }
    }

    // Adds `key` unless it is there (the entry first given stays).
    void emplace(std::string_view key, std::uint64_t hash, std::uint32_t entry)
    {
        if (find(key, hash) != 0)
            return;
        if ((count_ + 1) * 2 > slots_.size())
            grow(slots_.size() * 2);
        const auto at = static_cast<std::uint32_t>(keys_.size());
        keys_.append(key);
        place(Slot { hash, at, static_cast<std::uint32_t>(key.size()), entry });
        ++count_;
    }

    // Every key with its entry, in no particular order.
    template <typename F> void forEach(const F& f) const
    {
        for (const Slot& slot : slots_)
            if (slot.entry != 0)
                f(std::string_view(keys_.data() + slot.at, slot.length), slot.hash, slot.entry);
    }

    void clear()
    {
        std::fill(slots_.begin(), slots_.end(), Slot {});
        keys_.clear();
        count_ = 0;
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t at = 0; // in keys_
        std::uint32_t length = 0;
        std::uint32_t entry = 0; // 0: a free slot (record numbers start at 1)
    };

    void place(const Slot& slot)
    {
        size_t i = slot.hash & mask_;
        while (slots_[i].entry != 0)
            i = (i + 1) & mask_;
        slots_[i] = slot;
    }

    void grow(size_t wanted)
    {
        size_t size = 16;
        while (size < wanted)
            size *= 2;
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        mask_ = size - 1;
        for (const Slot& slot : old)
            if (slot.entry != 0)
                place(slot);
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    std::string keys_;
    size_t count_ = 0;
};

std::optional<loanbook::ItemType> lendingType(std::string_view alias)
{
    for (int n = 1; n <= 4; ++n) {
        const auto type = static_cast<loanbook::ItemType>(n);
        if (loanbook::itemFields(type).alias == alias)
            return type;
    }
    return std::nullopt;
}

// The largest value a numeric field of `width` digits holds.
int largestFitting(int width)
{
    int n = 0;
    for (int i = 0; i < std::min(width, 9); ++i)
        n = n * 10 + 9;
    return n;
}

int fieldOf(const dbf::Table& t, std::string_view name, dbf::Status& status, std::string_view what)
{
    const int i = t.fieldIndex(name);
    if (i < 0 && status.ok())
        status = dbf::Status::invalidArgument(
            std::string(what) + ": " + t.path().filename().string() + " has no field " + std::string(name));
    return i;
}

dbf::Status checkTag(dbf::Table& t, std::string_view tag)
{
    const std::string kept = data::orderName(t);
    dbf::Status s = data::selectOrder(t, tag);
    if (!s.ok())
        return dbf::Status::invalidArgument(t.path().filename().string() + " has no tag " + std::string(tag));
    return data::selectOrder(t, kept);
}

bool among(const std::vector<std::string>& aliases, std::string_view alias);
dbf::Status checkPass(const Plan& plan, const Pass& p, const Tables& tables);
dbf::Status checkPlanBut(const Plan& plan, const Tables& tables, const std::vector<std::string>& late);

// The usage counters of one reference table, as recounted so far.
struct Counters {
    dbf::Table* table = nullptr;
    int field = -1;
    int largest = 0;
    struct Count {
        int value = 0;
        int pass = -1; // the last pass that moved it
    };
    std::vector<Count> counts; // by record number, grown as entries are cited
    std::vector<std::uint32_t> moved; // in this pass

    void add(std::uint32_t recno, int pass)
    {
        if (recno >= counts.size())
            counts.resize(std::max<std::size_t>(recno + 1, table ? table->lastRec() + 1 : 0));
        Count& c = counts[recno];
        ++c.value;
        if (c.pass != pass) {
            c.pass = pass;
            moved.push_back(recno);
        }
    }
};

// The names of a list compared at one width, read through the list's tag:
// the first entry of each name in the tag's order is the one a seek finds.
// While a walk runs, `base` is what its look-up threads read and does not
// change: the names the walk adds go into `added`, and into `base` when the
// walk ends.
struct Names {
    std::unique_ptr<NameIndex> base;
    NameIndex added;
    // Replaced during the walk; still read by its look-up threads until it
    // ends.
    std::vector<std::unique_ptr<NameIndex>> retired;
    // Looked up at least once. Until then the names are read again whenever
    // names were added to the list since they were read, so that they are
    // what a read at their first look-up gives.
    bool used = false;
    std::uint64_t readAt = 0; // the list's appends when they were read
    // The look-up threads' answers stand: false once the names were read
    // again during the walk.
    bool shared = true;

    std::uint32_t find(std::string_view key, std::uint64_t hash) const
    {
        if (const std::uint32_t entry = base->find(key, hash))
            return entry;
        return added.find(key, hash);
    }
};

// One list with the look-up tables of its names, one per width the names
// are compared at.
struct List {
    const ListDef* def = nullptr;
    dbf::Table* table = nullptr;
    Counters* counters = nullptr; // null for a list without counters
    int name = -1;
    int kind = -1;
    std::vector<int> flags;
    std::map<size_t, Names> byWidth;
    std::uint64_t appends = 0; // entries appended by this run
};

// A look-up's answer for one citation of one record, made ahead of the
// walk on other threads: the entry found, or one of these.
constexpr std::uint32_t kBlank = 0; // nothing to look up (empty, or not a record the citation applies to)
constexpr std::uint32_t kMissing = UINT32_MAX; // not among the names when the walk began
constexpr std::uint32_t kUnknown = UINT32_MAX - 1; // not looked up ahead: the walk looks it up

// Records handed to the look-up threads at a time.
constexpr std::uint32_t kChunkRecords = 8192;

unsigned lookUpThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 6u);
}

class Run {
public:
    Run(const Plan& plan, const Tables& tables, const Hooks& hooks)
        : plan_(plan)
        , tables_(tables)
        , hooks_(hooks)
    {
    }

    dbf::Result<Summary> go()
    {
        if (dbf::Status s = checkPlanBut(plan_, tables_, hooks_.late); !s.ok())
            return s;
        if (dbf::Status s = prepare(); !s.ok())
            return s;
        if (dbf::Status s = markUnderWay(); !s.ok())
            return s.withContext(kPendingPassName);
        if (dbf::Status s = zeroCounters(); !s.ok())
            return s;
        if (dbf::Status s = notas_->zap(); !s.ok())
            return s;
        for (size_t p = 0; p < plan_.passes.size(); ++p) {
            const Pass& pass = plan_.passes[p];
            if (hooks_.beforeWalk)
                if (dbf::Status s = hooks_.beforeWalk(pass.alias); !s.ok())
                    return s;
            if (among(hooks_.late, pass.alias))
                if (dbf::Status s = checkPass(plan_, pass, tables_); !s.ok())
                    return s;
            if (dbf::Status s = walk(static_cast<int>(p)); !s.ok())
                return s;
            if (hooks_.passDone)
                hooks_.passDone(static_cast<int>(p) + 1);
        }
        if (dbf::Status s = unmarkUnderWay(); !s.ok())
            return s.withContext(kPendingPassName);
        return summary_;
    }

private:
    dbf::Status prepare()
    {
        notas_ = tables_(kLoanBook);
        lists_.resize(plan_.lists.size());
        dbf::Status s;
        for (size_t i = 0; i < plan_.lists.size(); ++i) {
            const ListDef& def = plan_.lists[i];
            List& l = lists_[i];
            l.def = &def;
            l.table = tables_(def.alias);
            l.name = fieldOf(*l.table, def.nameField, s, "list");
            if (!def.kindField.empty())
                l.kind = fieldOf(*l.table, def.kindField, s, "list");
            for (const auto& flag : def.flags)
                l.flags.push_back(fieldOf(*l.table, flag.first, s, "list"));
            if (!def.counterField.empty()) {
                const int field = fieldOf(*l.table, def.counterField, s, "list");
                Counters& c = counters_[l.table];
                if (!c.table) {
                    c.table = l.table;
                    c.field = field;
                    c.largest = field >= 0 ? largestFitting(l.table->field(field).width) : 0;
                }
                l.counters = &c;
            }
        }
        return s;
    }

    // The marker of a pass under way, written and synced before the pass's
    // first write and held open, and so locked, until it is removed after
    // its last: a run cut short leaves it for the next start, and another
    // copy of the program meeting it while this one runs finds it held.
    // A marker left by a run cut short is taken over.
    dbf::Status markUnderWay()
    {
        const std::filesystem::path path = pendingPassPath(notas_->path().parent_path());
        auto opened = dbf::File::open(path, dbf::Access::readWrite);
        if (!opened.ok() && opened.status().code() == dbf::Status::Code::notFound)
            opened = dbf::File::create(path);
        if (!opened.ok())
            return opened.status();
        marker_ = std::move(*opened);
        static constexpr std::string_view kText = "integridad en curso\n";
        dbf::Status s = marker_.truncate(0);
        if (s.ok())
            s = marker_.writeAt(0, kText.data(), kText.size());
        if (s.ok())
            s = marker_.sync();
        if (s.ok())
            s = dbf::syncFolder(path.parent_path());
        return s;
    }

    // Every walk committed: the marker goes, the removal synced.
    dbf::Status unmarkUnderWay()
    {
        const std::filesystem::path path = marker_.path();
        std::error_code ec;
        std::filesystem::remove(path, ec);
        marker_.close();
        if (ec)
            return dbf::Status::ioError("remove " + path.string() + ": " + ec.message(), ec.value());
        return dbf::syncFolder(path.parent_path());
    }

    // Every counter of every counted table to 0, committed before any is
    // counted again.
    dbf::Status zeroCounters()
    {
        for (auto& [table, c] : counters_) {
            dbf::Status s = table->selectOrder(0);
            for (s = s.ok() ? table->goTop() : s; s.ok() && !table->eof(); s = table->skip()) {
                if (table->number(c.field) != 0) {
                    s = table->putNumber(c.field, 0);
                    if (!s.ok())
                        return s;
                    ++summary_.countersWritten;
                }
            }
            if (s.ok())
                s = table->commit();
            if (!s.ok())
                return s;
        }
        return dbf::Status();
    }

    // The names of `list` compared at `width`, read through its tag.
    static dbf::Result<std::unique_ptr<NameIndex>> readNames(List& list, size_t width)
    {
        dbf::Table& t = *list.table;
        auto names = std::make_unique<NameIndex>(t.lastRec());
        dbf::Status s = data::selectOrder(t, list.def->tag);
        std::string key;
        for (s = s.ok() ? t.goTop() : s; s.ok() && !t.eof(); s = t.skip()) {
            normalise(t.text(list.name), width, key);
            names->emplace(key, hashOf(key), t.recno());
        }
        if (s.ok())
            s = t.selectOrder(0);
        if (!s.ok())
            return s;
        return names;
    }

    // Before a walk: the names its citations look up, read if they were
    // never read, or read again if never looked up and names were added to
    // the list since.
    static dbf::Result<Names*> prepareNames(List& list, size_t width)
    {
        Names& names = list.byWidth[width];
        if (!names.base || (!names.used && names.readAt != list.appends)) {
            auto read = readNames(list, width);
            if (!read.ok())
                return read.status();
            names.base = std::move(*read);
            names.added.clear();
            names.readAt = list.appends;
        }
        return &names;
    }

    // The names of `list` compared at `width` for a look-up during a walk:
    // on their first look-up they are what a read of the tag gives at that
    // moment.
    static dbf::Result<Names*> names(List& list, size_t width)
    {
        Names& names = list.byWidth[width];
        if (!names.base || (!names.used && names.readAt != list.appends)) {
            auto read = readNames(list, width);
            if (!read.ok())
                return read.status();
            if (names.base)
                names.retired.push_back(std::move(names.base));
            names.base = std::move(*read);
            names.added.clear();
            names.readAt = list.appends;
            names.shared = false;
        }
        names.used = true;
        return &names;
    }

    // After a walk, its look-up threads ended: the names it added join the
    // others.
    void settleNames()
    {
        for (List& list : lists_)
            for (auto& [width, names] : list.byWidth) {
                names.added.forEach([&names](std::string_view key, std::uint64_t hash, std::uint32_t entry) {
                    names.base->emplace(key, hash, entry);
                });
                names.added.clear();
                names.retired.clear();
                names.shared = true;
            }
    }

    // Appends `name` (as the citing record holds it) to `list`.
    dbf::Result<std::uint32_t> append(List& list, std::string_view name)
    {
        dbf::Table& t = *list.table;
        const ListDef& def = *list.def;
        dbf::Status s = t.appendBlank();
        if (s.ok())
            s = t.putText(list.name, name.substr(0, std::min<size_t>(name.size(), def.nameWidth)));
        if (s.ok() && list.kind >= 0)
            s = t.putText(list.kind, std::string(1, def.kind));
        for (size_t i = 0; s.ok() && i < list.flags.size(); ++i)
            s = t.putLogical(list.flags[i], def.flags[i].second);
        if (s.ok() && list.counters)
            s = t.putNumber(list.counters->field, 0);
        if (!s.ok())
            return s;
        const std::uint32_t recno = t.recno();
        std::string key;
        for (auto& [width, names] : list.byWidth) {
            normalise(name, width, key);
            const std::uint64_t hash = hashOf(key);
            if (names.find(key, hash) == 0)
                names.added.emplace(key, hash, recno);
        }
        ++list.appends;
        touched_.insert(&t);
        ++summary_.namesAdded;
        return recno;
    }

    struct Cite {
        const Citation* citation;
        List* list;
        int field;
        size_t width; // names compared at the narrower of the two fields
        std::vector<char> members; // empty: every record
        const dbf::Field* fieldDef = nullptr; // of the walked table
        Names* names = nullptr; // of the list at `width`
        const NameIndex* shared = nullptr; // the names the look-up threads read

        bool appliesTo(std::uint32_t recno) const
        {
            return members.empty() || (recno < members.size() && members[recno]);
        }
    };

    dbf::Status prepareCitations(const Pass& pass, dbf::Table& t, std::vector<Cite>& out)
    {
        dbf::Status s;
        for (const Citation& c : pass.citations) {
            Cite cite { &c, &lists_[c.list], fieldOf(t, c.field, s, "pass"), 0, {} };
            if (!s.ok())
                return s;
            cite.width = std::min<size_t>(t.field(cite.field).width, cite.list->def->nameWidth);
            if (!c.onlyInTag.empty()) {
                cite.members.assign(t.lastRec() + 1, 0);
                s = data::selectOrder(t, c.onlyInTag);
                for (s = s.ok() ? t.goTop() : s; s.ok() && !t.eof(); s = t.skip())
                    cite.members[t.recno()] = 1;
                if (!s.ok())
                    return s;
            }
            auto names = prepareNames(*cite.list, cite.width);
            if (!names.ok())
                return names.status();
            cite.fieldDef = &t.field(cite.field);
            cite.names = *names;
            cite.shared = (*names)->base.get();
            out.push_back(std::move(cite));
        }
        return t.selectOrder(0);
    }

    // Looks the record's name up (`known`: the look-up threads' answer) and
    // counts the citation, adding the name to its list when it lacks it.
    dbf::Status cite(Cite& c, dbf::Table& t, int pass, std::string& key, std::uint32_t known)
    {
        if (known == kBlank)
            return dbf::Status();
        const std::string_view value = t.text(c.field);
        if (known == kUnknown && dbf::emptyText(value))
            return dbf::Status();
        Names* names = c.names;
        if (!names->used) {
            auto first = this->names(*c.list, c.width);
            if (!first.ok())
                return first.status();
            names = *first;
        }
        std::uint32_t entry = known;
        if (known == kUnknown || known == kMissing || !names->shared) {
            normalise(value, c.width, key);
            entry = names->find(key, hashOf(key));
        }
        if (entry == 0) {
            // `value` views the walked table's record, which the append to
            // another table leaves in place.
            auto added = append(*c.list, value);
            if (!added.ok())
                return added.status();
            entry = *added;
        }
        if (c.citation->counted && c.list->counters)
            c.list->counters->add(entry, pass);
        return dbf::Status();
    }

    dbf::Status lendingEntry(dbf::Table& t, loanbook::ItemType type)
    {
        if (!loanbook::isLent(t, type))
            return dbf::Status();
        const loanbook::ItemFields& f = loanbook::itemFields(type);
        if (dbf::emptyText(t.text(f.code)) && hooks_.askCode) {
            const std::string code = hooks_.askCode(type, t);
            if (!dbf::emptyText(code)) {
                dbf::Status s = t.putText(f.code, code);
                if (s.ok())
                    s = t.commit();
                if (!s.ok())
                    return s;
                ++summary_.codesGiven;
            }
        }
        dbf::Status s = loanbook::addEntry(*notas_, loanbook::loanOf(t, type));
        if (!s.ok())
            return s;
        touched_.insert(notas_);
        ++summary_.loans;
        return dbf::Status();
    }

    // Records of the walked table read ahead and looked up on other threads.
    struct Chunk {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        std::vector<char> records;
        std::vector<std::uint32_t> found; // count × citations: an entry, kBlank or kMissing
        std::vector<std::future<void>> parts; // last: ends its threads before the buffers go

        bool holds(std::uint32_t recno) const { return recno >= first && recno - first < count; }
    };

    // The look-ups of records [from, to) of a chunk; runs on a thread of its
    // own, reading only the chunk, the citations and their shared names.
    static void lookUp(
        Chunk& chunk, const std::vector<Cite>& cites, size_t length, std::uint32_t from, std::uint32_t to)
    {
        std::string key;
        for (std::uint32_t k = from; k < to; ++k) {
            const char* record = chunk.records.data() + size_t(k) * length;
            std::uint32_t* found = chunk.found.data() + size_t(k) * cites.size();
            for (size_t i = 0; i < cites.size(); ++i) {
                const Cite& c = cites[i];
                const dbf::Field& f = *c.fieldDef;
                const std::string_view value(record + f.offset, static_cast<size_t>(f.width));
                if (!c.appliesTo(chunk.first + k) || dbf::emptyText(value)) {
                    found[i] = kBlank;
                    continue;
                }
                normalise(value, c.width, key);
                const std::uint32_t entry = c.shared->find(key, hashOf(key));
                found[i] = entry != 0 ? entry : kMissing;
            }
        }
    }

    // Reads the next chunk of `t` from `next` on and starts its look-ups.
    dbf::Result<std::unique_ptr<Chunk>> readAhead(
        dbf::Table& t, const std::vector<Cite>& cites, std::uint32_t& next, std::uint32_t last)
    {
        auto chunk = std::make_unique<Chunk>();
        chunk->first = next;
        chunk->count = std::min(kChunkRecords, last - next + 1);
        const size_t length = t.header().recordLength;
        chunk->records.resize(size_t(chunk->count) * length);
        if (dbf::Status s = t.readRecords(chunk->first, chunk->count, chunk->records.data()); !s.ok())
            return s;
        next += chunk->count;
        chunk->found.resize(size_t(chunk->count) * cites.size());
        const std::uint32_t parts = std::min<std::uint32_t>(lookUpThreads(), (chunk->count + 1023) / 1024);
        Chunk& c = *chunk;
        for (std::uint32_t i = 0; i < parts; ++i) {
            const std::uint32_t from = static_cast<std::uint32_t>(std::uint64_t(c.count) * i / parts);
            const std::uint32_t to = static_cast<std::uint32_t>(std::uint64_t(c.count) * (i + 1) / parts);
            try {
                c.parts.push_back(std::async(
                    std::launch::async, [&c, &cites, length, from, to] { lookUp(c, cites, length, from, to); }));
            } catch (const std::system_error&) {
                lookUp(c, cites, length, from, to); // no thread: looked up here
            }
        }
        return chunk;
    }

    // Waits for a chunk's look-ups, letting the program's messages through.
    void await(Chunk& chunk)
    {
        for (std::future<void>& part : chunk.parts) {
            while (part.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
                if (hooks_.waiting)
                    hooks_.waiting();
            part.get();
        }
        chunk.parts.clear();
    }

    dbf::Status walk(int p)
    {
        const Pass& pass = plan_.passes[static_cast<size_t>(p)];
        dbf::Table& t = *tables_(pass.alias);
        std::vector<Cite> cites;
        if (dbf::Status s = prepareCitations(pass, t, cites); !s.ok())
            return s;
        const bool legacy = legacy::hasLegacyFields(pass.alias);
        const auto lending = lendingType(pass.alias);
        const std::uint32_t last = t.lastRec();
        std::string key;
        // Two chunks ahead of the walk: one being looked up while the walk
        // goes through the other.
        std::deque<std::unique_ptr<Chunk>> ahead;
        std::uint32_t next = 1;
        const auto keepAhead = [&]() -> dbf::Status {
            while (!cites.empty() && ahead.size() < 2 && next <= last) {
                auto chunk = readAhead(t, cites, next, last);
                if (!chunk.ok())
                    return chunk.status();
                ahead.push_back(std::move(*chunk));
            }
            return dbf::Status();
        };
        dbf::Status s = keepAhead();
        for (s = s.ok() ? t.goTop() : s; s.ok() && !t.eof() && t.recno() <= last; s = t.skip()) {
            const std::uint32_t recno = t.recno();
            ++summary_.recordsVisited;
            while (!ahead.empty() && !ahead.front()->holds(recno) && recno >= ahead.front()->first) {
                await(*ahead.front());
                ahead.pop_front();
                if (s = keepAhead(); !s.ok())
                    return s;
            }
            Chunk* chunk = !ahead.empty() && ahead.front()->holds(recno) ? ahead.front().get() : nullptr;
            if (chunk)
                await(*chunk);
            bool changed = false;
            if (legacy) {
                auto converted = legacy::convertRecord(t, pass.alias);
                if (!converted.ok())
                    return converted.status();
                if (*converted) {
                    changed = true;
                    ++summary_.converted;
                    touched_.insert(&t);
                }
            }
            // A record the conversion changed is looked up as it now is.
            const std::uint32_t* found
                = chunk && !changed ? chunk->found.data() + size_t(recno - chunk->first) * cites.size() : nullptr;
            for (size_t i = 0; i < cites.size(); ++i) {
                Cite& c = cites[i];
                if (!c.appliesTo(recno))
                    continue;
                if (s = cite(c, t, p, key, found ? found[i] : kUnknown); !s.ok())
                    return s;
            }
            if (lending)
                if (s = lendingEntry(t, *lending); !s.ok())
                    return s;
            if (hooks_.TEST_afterRecord)
                hooks_.TEST_afterRecord(p, recno);
            if (hooks_.tick && ++sinceTick_ == kRecordsPerTick) {
                sinceTick_ = 0;
                hooks_.tick();
            }
        }
        if (!s.ok())
            return s;
        while (!ahead.empty()) {
            await(*ahead.front());
            ahead.pop_front();
        }
        settleNames();
        if (s = writeCounters(); !s.ok())
            return s;
        return commitTouched();
    }

    dbf::Status writeCounters()
    {
        for (auto& [table, c] : counters_) {
            std::sort(c.moved.begin(), c.moved.end());
            for (std::uint32_t recno : c.moved) {
                dbf::Status s = table->goTo(recno);
                if (s.ok())
                    s = table->putNumber(c.field, std::min(c.counts[recno].value, c.largest));
                if (!s.ok())
                    return s;
                ++summary_.countersWritten;
            }
            if (!c.moved.empty())
                touched_.insert(table);
            c.moved.clear();
        }
        return dbf::Status();
    }

    dbf::Status commitTouched()
    {
        for (dbf::Table* t : touched_)
            if (dbf::Status s = t->commit(); !s.ok())
                return s;
        touched_.clear();
        return dbf::Status();
    }

    const Plan& plan_;
    const Tables& tables_;
    const Hooks& hooks_;
    dbf::Table* notas_ = nullptr;
    dbf::File marker_; // open while the pass is under way
    std::vector<List> lists_;
    std::map<dbf::Table*, Counters> counters_;
    std::set<dbf::Table*> touched_;
    Summary summary_;
    std::uint32_t sinceTick_ = 0; // records walked since the last tick
};

} // namespace

namespace {

dbf::Table* openTable(const Tables& tables, std::string_view alias, dbf::Status& s)
{
    dbf::Table* t = tables ? tables(alias) : nullptr;
    if (!t && s.ok())
        s = dbf::Status::invalidArgument("no table is open under " + std::string(alias));
    return t;
}

bool among(const std::vector<std::string>& aliases, std::string_view alias)
{
    return std::find(aliases.begin(), aliases.end(), alias) != aliases.end();
}

dbf::Status checkPass(const Plan& plan, const Pass& p, const Tables& tables)
{
    dbf::Status s;
    dbf::Table* t = openTable(tables, p.alias, s);
    if (!t)
        return s;
    for (const Citation& c : p.citations) {
        if (c.list >= plan.lists.size())
            return dbf::Status::invalidArgument("citation of " + c.field + " names no list");
        if (plan.lists[c.list].alias == p.alias)
            return dbf::Status::invalidArgument("citation of " + c.field + " names a list of its own table");
        fieldOf(*t, c.field, s, "pass");
        if (s.ok() && !c.onlyInTag.empty())
            s = checkTag(*t, c.onlyInTag);
        if (!s.ok())
            return s;
    }
    return s;
}

// checkPlan, but for the passes over `late` tables, checked when they open.
dbf::Status checkPlanBut(const Plan& plan, const Tables& tables, const std::vector<std::string>& late)
{
    dbf::Status s;
    if (among(late, kLoanBook))
        return dbf::Status::invalidArgument("the loan book cannot open late");
    openTable(tables, kLoanBook, s);
    for (const ListDef& l : plan.lists) {
        if (among(late, l.alias))
            return dbf::Status::invalidArgument("the list table " + l.alias + " cannot open late");
        dbf::Table* t = openTable(tables, l.alias, s);
        if (!t)
            return s;
        fieldOf(*t, l.nameField, s, "list");
        if (!l.kindField.empty())
            fieldOf(*t, l.kindField, s, "list");
        if (!l.counterField.empty())
            fieldOf(*t, l.counterField, s, "list");
        for (const auto& flag : l.flags)
            fieldOf(*t, flag.first, s, "list");
        if (s.ok())
            s = checkTag(*t, l.tag);
        if (!s.ok())
            return s;
    }
    for (const Pass& p : plan.passes)
        if (!among(late, p.alias))
            if (s = checkPass(plan, p, tables); !s.ok())
                return s;
    return s;
}

} // namespace

dbf::Status checkPlan(const Plan& plan, const Tables& tables) { return checkPlanBut(plan, tables, {}); }

std::filesystem::path pendingPassPath(const std::filesystem::path& folder) { return folder / kPendingPassName; }

dbf::Result<Summary> run(const Plan& plan, const Tables& tables, const Hooks& hooks)
{
    Run r(plan, tables, hooks);
    return r.go();
}

dbf::Result<Summary> runOnFolder(const std::filesystem::path& folder, const Plan& plan, const Hooks& hooks)
{
    dbf::WorkAreas areas;
    for (const TableDef& def : data::tables()) {
        if (!def.hasIndex())
            continue;
        if (dbf::Status s = areas.open(folder, def.file, def.alias); !s.ok())
            return s;
    }
    auto result = run(
        plan, [&](std::string_view alias) { return areas.find(alias); }, hooks);
    dbf::Status closed = areas.closeAll();
    if (result.ok() && !closed.ok())
        return closed;
    return result;
}

} // namespace data::integrity
