/*
 * Checks a reference list's name field for uniqueness, or for existence when another form cites
 * the list. matchKey reduces a name to the bytes it is compared by. matchingEntries seeks that key
 * in the list's name tag and walks the run of entries that follow it, putting the table's order
 * and record back when it returns. CLAVE branches on the mode: "add" and "dup" refuse any hit, and
 * "edt" refuses only a hit on another record. In "aux" mode a hit is accepted; otherwise the user
 * may add the entry through the form stored by setAddNowForm.
 */
#include "reference/namecheck.h"

#include "data/schema.h"
#include "datacmd/areas.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/expr.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/errorlog.h"
#include "reference/position.h"
#include "shell/msgbox.h"

using namespace Qt::Literals::StringLiterals;

namespace reference {

namespace {

AddNowForm& addNowForm()
{
    // Holds an empty std::function until setAddNowForm stores one, and CLAVE tests it before
    // calling.
    static AddNowForm form;
    return form;
}

} // namespace

std::string matchKey(std::string_view ansi, int width)
{
    // The cut comes before the trim, so blanks exposed by the cut go too: "Ana Maria" at width 4
    // gives "Ana ", then "Ana", then "ANA".
    if (width > 0 && ansi.size() > static_cast<size_t>(width))
        ansi = ansi.substr(0, static_cast<size_t>(width));
    while (!ansi.empty() && ansi.back() == ' ')
        ansi.remove_suffix(1);
    return dbf::upper(ansi);
}

std::string matchKey(const QString& name, int width) { return matchKey(kit::toAnsi(name), width); }

std::optional<CheckMode> checkMode(const QString& text) { return formModeOf(text); }

bool isEntryOf(const RefList& list, const dbf::Table& table)
{
    if (table.eof() || table.bof() || table.recno() == 0 || table.deleted())
        return false;
    const data::TableDef* def = data::tableByAlias(list.alias.toStdString());
    const data::TagDef* tag = def ? data::findTag(*def, list.nameTag.toStdString()) : nullptr;
    if (!tag)
        return false;
    const dbf::CurrentRecord record(table);
    // The tag's condition is parsed again on every call. A parse failure is reported, and it
    // counts as not an entry, as does a condition that is not logical.
    dbf::Result<dbf::Expression> condition = dbf::Expression::parse(tag->condition, record);
    if (!condition.ok()) {
        reportFailure("isEntryOf", condition.status());
        return false;
    }
    if (condition->type() != dbf::ValueType::logical)
        return false;
    return condition->evalLogical(record);
}

void setAddNowForm(AddNowForm form) { addNowForm() = std::move(form); }

std::vector<std::uint32_t> matchingEntries(const RefList& list, const QString& name, int width)
{
    std::vector<std::uint32_t> found;
    dbf::Table* t = data::workAreas().find(list.alias.toStdString());
    if (!t)
        return found;
    // A citing width can only narrow the comparison: width 30 with nameWidth 40 gives 30, and
    // width 0 gives 40.
    const int w = width > 0 ? std::min(width, list.nameWidth) : list.nameWidth;
    const std::string key = matchKey(name, w);
    // A blank name matches nothing rather than every entry.
    if (key.empty())
        return found;
    const int nameField = t->fieldIndex(list.nameField.toStdString());
    // Restores the order and record on every return below, including the early failure returns.
    KeepPosition keep(*t);
    if (const dbf::Status s = t->selectOrder(list.nameTag.toStdString()); !s.ok()) {
        reportFailure("selectOrder", s);
        return found;
    }
    // The tag's key is the upper-cased name: every entry whose name matches
    // begins with the key, and those entries stand together in the order.
    dbf::Result<bool> hit = t->seek(key);
    if (!hit.ok()) {
        reportFailure("seek", hit.status());
        return found;
    }
    if (!*hit)
        return found;
    while (!t->eof()) {
        const std::string_view stored = t->text(nameField);
        const std::string upperStored = dbf::upper(stored);
        // Stops at the first stored name whose upper-cased start differs from the key, which ends
        // the run.
        if (upperStored.compare(0, key.size(), key) != 0)
            break;
        // A longer name in the run fails here: key "ANA" against "Ana Maria" gives "ANA MARIA",
        // which is not kept.
        if (matchKey(stored, w) == key)
            found.push_back(t->recno());
        if (const dbf::Status s = t->skip(1); !s.ok()) {
            reportFailure("skip", s);
            break;
        }
    }
    return found;
}

bool CLAVE(const RefList& list, QString& name, const QString& modeText, int citingWidth)
{
    // Mode text that checkMode cannot read is treated as "add".
    const CheckMode mode = checkMode(modeText).value_or(CheckMode::Add);
    if (matchKey(name, 0).empty()) {
        if (mode == CheckMode::Aux)
            return true; // a citing field may stay empty
        MSGSTOP(u"Es obligatorio rellenar este campo."_s);
        return false;
    }

    dbf::Table* t = data::workAreas().find(list.alias.toStdString());
    if (!t) {
        kit::reportUnexpected(list.prefix + u"CLAVE"_s, u"La tabla "_s + list.alias + u" no está abierta."_s);
        return false;
    }
    // Read before the search; matchingEntries puts the record back afterwards.
    const std::uint32_t edited = t->recno();
    const std::vector<std::uint32_t> hits = matchingEntries(list, name, mode == CheckMode::Aux ? citingWidth : 0);

    switch (mode) {
    case CheckMode::Add:
    case CheckMode::Dup:
        if (hits.empty())
            return true;
        MSGSTOP(list.alreadyPresent);
        return false;
    case CheckMode::Edit:
        // Only another entry's name is refused.
        for (std::uint32_t recno : hits) {
            if (recno != edited) {
                MSGSTOP(list.alreadyPresent);
                return false;
            }
        }
        return true;
    case CheckMode::Aux:
        break;
    }

    // Reached only in "aux" mode, where any existing entry makes the citing name valid.
    if (!hits.empty())
        return true;
    if (!MSGYESNO(list.addNowQuestion()))
        return false;
    const AddNowForm& form = addNowForm();
    if (!form)
        return false;
    // The form works on a copy, so `name` changes only when the form is accepted.
    QString accepted = name;
    bool ok = false;
    {
        // The form moves the list's table; the caller's position comes back.
        KeepPosition keep(*t);
        ok = form(list, accepted);
    }
    if (ok)
        name = accepted;
    return ok;
}

} // namespace reference
