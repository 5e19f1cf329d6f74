#include "reference/integrityplan.h"

#include "data/catalogues.h"
#include "data/schema.h"
#include "datacmd/integrity.h"
#include "reference/reflists.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace reference {

namespace {

// The tables walked, in the order they are walked: the catalogues first
// (data/catalogues.h), then the tables whose own names cite other lists.
constexpr std::array<std::string_view, 5> kCitingTables = { "CN", "AU", "CL", "AG", "CD" };

std::vector<std::string_view> passOrder()
{
    std::vector<std::string_view> order;
    for (const data::CatalogueDef& c : data::catalogues())
        order.push_back(c.alias);
    order.insert(order.end(), kCitingTables.begin(), kCitingTables.end());
    return order;
}

// The catalogues of items: their citations count in the usage counters.
bool isItemCatalogue(std::string_view alias) { return data::catalogueByAlias(alias) != nullptr; }

// Citations of counted lists that keep no count: a video's soundtrack.
constexpr std::array<std::string_view, 2> kNeverCounted = { "VIBSOAUT", "VIBSOEDI" };

// Citations the pass does not look up: a track's copy of its disc's
// performer (the disc's own field is looked up) and the loan book's
// borrowers. The contacts list as a whole is never filled by the pass.
constexpr std::array<std::string_view, 2> kNotLookedUp = { "CDMUINTERP", "NOAQUIEN" };

template <size_t N> bool among(const std::array<std::string_view, N>& set, std::string_view value)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

std::string latin(const QString& s) { return s.toLatin1().toStdString(); }

// The position of a field in its table, for looking a record's names up in
// the order they stand in it.
int fieldPosition(std::string_view alias, std::string_view field)
{
    const data::TableDef* t = data::tableByAlias(alias);
    if (!t)
        return 0;
    for (size_t i = 0; i < t->fields.size(); ++i)
        if (t->fields[i].name == field)
            return static_cast<int>(i);
    return 0;
}

data::integrity::Plan makePlan()
{
    data::integrity::Plan plan;
    for (std::string_view alias : passOrder())
        plan.passes.push_back({ std::string(alias), {} });
    for (const RefList& r : refLists()) {
        if (r.alias == u"AG" && r.kind == u'C')
            continue; // borrowers enter the address book through their forms only
        data::integrity::ListDef def;
        def.alias = latin(r.alias);
        def.tag = latin(r.nameTag);
        def.nameField = latin(r.nameField);
        def.nameWidth = r.nameWidth;
        if (!r.kindField.isEmpty()) {
            def.kindField = latin(r.kindField);
            def.kind = static_cast<char>(r.kind.toLatin1());
        }
        for (const RoleFlag& f : r.roleFlags)
            def.flags.emplace_back(latin(f.field), f.value);
        def.counterField = latin(r.counterField);
        const size_t list = plan.lists.size();
        plan.lists.push_back(std::move(def));
        for (const CitingField& c : r.citing) {
            const std::string alias = latin(c.alias);
            const std::string field = latin(c.field);
            if (among(kNotLookedUp, field))
                continue;
            auto pass = std::find_if(plan.passes.begin(), plan.passes.end(),
                [&](const data::integrity::Pass& p) { return p.alias == alias; });
            if (pass == plan.passes.end())
                continue;
            const bool counted = !r.counterField.isEmpty() && isItemCatalogue(alias) && !among(kNeverCounted, field);
            pass->citations.push_back({ field, list, counted, latin(c.kindTag) });
        }
    }
    for (data::integrity::Pass& p : plan.passes)
        std::stable_sort(p.citations.begin(), p.citations.end(),
            [&](const data::integrity::Citation& a, const data::integrity::Citation& b) {
                return fieldPosition(p.alias, a.field) < fieldPosition(p.alias, b.field);
            });
    return plan;
}

} // namespace

const data::integrity::Plan& integrityPlan()
{
    static const data::integrity::Plan plan = makePlan();
    return plan;
}

void registerIntegrity()
{
    setIntegrityPlan(&integrityPlan);
    registerIntegrityEntries();
}

} // namespace reference
