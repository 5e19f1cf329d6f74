#include "data/integrity.h"

#include "data/legacy.h"
#include "data/schema.h"
#include "data/tags.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/workareas.h"
#include "platform/dbf/xbase.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

namespace data::integrity {

namespace {

constexpr std::string_view kLoanBook = "NO";

// A name as lists compare them: cut to `width`, trailing blanks dropped,
// upper-cased; written into `out` so that a walk of a million records does
// not allocate per name.
void normalise(std::string_view text, size_t width, std::string& out)
{
    out.assign(dbf::trimRight(text.substr(0, std::min(width, text.size()))));
    dbf::upperInPlace(out.data(), out.size());
}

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

// One list with the look-up tables of its names, one per width the names
// are compared at.
struct List {
    const ListDef* def = nullptr;
    dbf::Table* table = nullptr;
    Counters* counters = nullptr; // null for a list without counters
    int name = -1;
    int kind = -1;
    std::vector<int> flags;
    std::map<size_t, std::unordered_map<std::string, std::uint32_t>> byWidth;
};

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
        if (dbf::Status s = checkPlan(plan_, tables_); !s.ok())
            return s;
        if (dbf::Status s = prepare(); !s.ok())
            return s;
        if (dbf::Status s = zeroCounters(); !s.ok())
            return s;
        if (dbf::Status s = notas_->zap(); !s.ok())
            return s;
        for (size_t p = 0; p < plan_.passes.size(); ++p) {
            if (dbf::Status s = walk(static_cast<int>(p)); !s.ok())
                return s;
            if (hooks_.passDone)
                hooks_.passDone(static_cast<int>(p) + 1);
        }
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

    // The names of `list` compared at `width`, read through its tag the
    // first time they are asked for: the first entry of each name in the
    // tag's order is the one a seek finds.
    dbf::Result<std::unordered_map<std::string, std::uint32_t>*> names(List& list, size_t width)
    {
        auto found = list.byWidth.find(width);
        if (found != list.byWidth.end())
            return &found->second;
        auto& map = list.byWidth[width];
        dbf::Table& t = *list.table;
        map.reserve(t.lastRec());
        dbf::Status s = data::selectOrder(t, list.def->tag);
        std::string key;
        for (s = s.ok() ? t.goTop() : s; s.ok() && !t.eof(); s = t.skip()) {
            normalise(t.text(list.name), width, key);
            map.emplace(key, t.recno());
        }
        if (s.ok())
            s = t.selectOrder(0);
        if (!s.ok())
            return s;
        return &map;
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
        for (auto& [width, map] : list.byWidth) {
            normalise(name, width, key);
            map.emplace(key, recno);
        }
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
            out.push_back(std::move(cite));
        }
        return t.selectOrder(0);
    }

    dbf::Status cite(Cite& c, dbf::Table& t, int pass, std::string& key)
    {
        const std::string_view value = t.text(c.field);
        if (dbf::emptyText(value))
            return dbf::Status();
        normalise(value, c.width, key);
        auto names = this->names(*c.list, c.width);
        if (!names.ok())
            return names.status();
        auto found = (*names)->find(key);
        std::uint32_t entry = 0;
        if (found != (*names)->end()) {
            entry = found->second;
        } else {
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
        dbf::Status s = t.goTop();
        for (; s.ok() && !t.eof() && t.recno() <= last; s = t.skip()) {
            const std::uint32_t recno = t.recno();
            ++summary_.recordsVisited;
            if (legacy) {
                auto changed = legacy::convertRecord(t, pass.alias);
                if (!changed.ok())
                    return changed.status();
                if (*changed) {
                    ++summary_.converted;
                    touched_.insert(&t);
                }
            }
            for (Cite& c : cites) {
                if (!c.members.empty() && (recno >= c.members.size() || !c.members[recno]))
                    continue;
                if (s = cite(c, t, p, key); !s.ok())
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
        if (s = writeCounters(); !s.ok())
            return s;
        return commitTouched();
    }

    dbf::Status writeCounters()
    {
        for (auto& [table, c] : counters_) {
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
    std::vector<List> lists_;
    std::map<dbf::Table*, Counters> counters_;
    std::set<dbf::Table*> touched_;
    Summary summary_;
    std::uint32_t sinceTick_ = 0; // records walked since the last tick
};

} // namespace

dbf::Status checkPlan(const Plan& plan, const Tables& tables)
{
    auto table = [&](std::string_view alias, dbf::Status& s) -> dbf::Table* {
        dbf::Table* t = tables ? tables(alias) : nullptr;
        if (!t && s.ok())
            s = dbf::Status::invalidArgument("no table is open under " + std::string(alias));
        return t;
    };
    dbf::Status s;
    table(kLoanBook, s);
    for (const ListDef& l : plan.lists) {
        dbf::Table* t = table(l.alias, s);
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
    for (const Pass& p : plan.passes) {
        dbf::Table* t = table(p.alias, s);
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
    }
    return s;
}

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
