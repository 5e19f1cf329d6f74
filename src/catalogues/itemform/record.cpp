#include "catalogues/itemform/record.h"

#include "data/loanbook.h"
#include "data/tags.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/date.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/trim.h"
#include "reference/namecheck.h"
#include "reference/reflists.h"
#include "shell/app.h"
#include "shell/causes.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace itemform {

namespace {

QDate toQDate(const dbf::Date& d) { return d.empty() ? QDate() : QDate(d.year, d.month, d.day); }
dbf::Date toDbfDate(const QDate& d) { return d.isValid() ? dbf::makeDate(d.year(), d.month(), d.day()) : dbf::Date {}; }

// An engine error met while saving reaches the kit's error path; the step
// goes on with what it has, as the rest of the program does.
dbf::Table* area(const char* alias) { return data::workAreas().find(alias); }

// Keeps a table's order and current record across a piece of work.
class KeepPosition {
public:
    explicit KeepPosition(dbf::Table& t)
        : table_(t)
        , order_(t.orderNumber())
        , recno_(t.recno())
        , eof_(t.eof())
    {
    }
    ~KeepPosition()
    {
        // goTo and selectOrder fail only on a pending write, which the command met and said first.
        (void)table_.selectOrder(order_);
        if (eof_)
            (void)table_.goBottom(), (void)table_.skip(1);
        else
            (void)table_.goTo(recno_);
    }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

private:
    dbf::Table& table_;
    int order_;
    std::uint32_t recno_;
    bool eof_;
};

} // namespace

bool parseMode(const QString& text, Mode& mode)
{
    const std::optional<FormMode> m = formModeOf(text);
    if (!m || *m == FormMode::Aux)
        return false;
    mode = *m;
    return true;
}

// ---------------------------------------------------------------------------
// The copy of a record

RecordCopy RecordCopy::blank(const dbf::Table& table)
{
    RecordCopy c;
    for (const dbf::Field& f : table.fields()) {
        const QString name = QString::fromStdString(f.name).toUpper();
        c.types_[name] = static_cast<char>(f.type);
        switch (f.type) {
        case dbf::FieldType::character:
            c.widths_[name] = f.width;
            c.values_[name] = QString(f.width, u' ');
            break;
        case dbf::FieldType::numeric:
        case dbf::FieldType::floating:
            c.values_[name] = 0.0;
            break;
        case dbf::FieldType::date:
            c.values_[name] = QDate();
            break;
        case dbf::FieldType::logical:
            c.values_[name] = false;
            break;
        case dbf::FieldType::memo:
            c.values_[name] = QString();
            break;
        }
    }
    return c;
}

RecordCopy RecordCopy::read(const dbf::Table& table)
{
    RecordCopy c = blank(table);
    if (table.eof() || table.bof())
        return c;
    c.recno_ = table.recno();
    for (int i = 0; i < table.fieldCount(); ++i) {
        const dbf::Field& f = table.field(i);
        const QString name = QString::fromStdString(f.name).toUpper();
        switch (f.type) {
        case dbf::FieldType::character: {
            QString text = kit::fromAnsi(table.text(i));
            c.values_[name] = text.leftJustified(f.width, u' ');
            break;
        }
        case dbf::FieldType::numeric:
        case dbf::FieldType::floating:
            c.values_[name] = table.number(i);
            break;
        case dbf::FieldType::date:
            c.values_[name] = toQDate(table.date(i));
            break;
        case dbf::FieldType::logical:
            c.values_[name] = table.logical(i);
            break;
        case dbf::FieldType::memo: {
            auto memo = table.memo(i);
            c.values_[name] = memo.ok() ? kit::fromAnsi(*memo) : QString();
            break;
        }
        }
    }
    return c;
}

RecordCopy RecordCopy::readAt(dbf::Table& table, std::uint32_t recno)
{
    if (recno == 0)
        return blank(table);
    if (table.recno() == recno && !table.eof() && !table.bof())
        return read(table);
    const KeepPosition keep(table);
    // A failure here is the caller's to say, in its own words.
    if (const dbf::Status s = table.goTo(recno); !s.ok() || table.eof()) {
        logEngineFailure(u"readAt"_s, s);
        return blank(table);
    }
    return read(table);
}

void RecordCopy::set(const QString& field, const QVariant& value)
{
    const QString name = field.toUpper();
    const int w = widths_.value(name);
    if (w > 0)
        values_[name] = value.toString().leftJustified(w, u' ');
    else
        values_[name] = value;
}

QString RecordCopy::text(const QString& field) const { return kit::withoutPadding(value(field).toString()); }

kit::Binding RecordCopy::binding(const QString& field)
{
    const QString name = field.toUpper();
    return kit::bind([this, name] { return values_.value(name); }, [this, name](const QVariant& v) { set(name, v); });
}

dbf::Status RecordCopy::put(dbf::Table& table, const QStringList& order) const
{
    for (const QString& field : order) {
        const QString name = field.toUpper();
        const std::string n = name.toStdString();
        const QVariant v = values_.value(name);
        dbf::Status s;
        switch (types_.value(name)) {
        case 'C':
            s = table.putText(n, kit::toAnsi(kit::withoutPadding(v.toString())));
            break;
        case 'N':
        case 'F':
            s = table.putNumber(n, v.toDouble());
            break;
        case 'D':
            s = table.putDate(n, toDbfDate(v.toDate()));
            break;
        case 'L':
            s = table.putLogical(n, v.toBool());
            break;
        case 'M':
            s = table.putMemo(n, kit::toAnsi(v.toString()));
            break;
        default:
            continue; // a field this table has not: nothing to write
        }
        if (!s.ok())
            return s.withContext(n);
    }
    return {};
}

bool RecordCopy::write(dbf::Table& table, const QStringList& order, QString* error) const
{
    const dbf::Status s = put(table, order);
    if (!s.ok() && error)
        *error = engineFailureMessage(s);
    return s.ok();
}

QStringList takeStoredNames(
    const std::vector<CitedField>& cited, const RecordCopy& stored, RecordCopy& copy, RecordCopy& shown)
{
    QStringList taken;
    for (const CitedField& c : cited) {
        if (c.field.isEmpty() || !stored.has(c.field) || taken.contains(c.field))
            continue;
        const QVariant before = shown.value(c.field);
        const QVariant now = stored.value(c.field);
        if (copy.value(c.field) != before || now == before)
            continue;
        copy.set(c.field, now);
        shown.set(c.field, now);
        taken << c.field;
    }
    return taken;
}

// ---------------------------------------------------------------------------
// Usage counters

const reference::RefList* listOf(const CitedField& cited)
{
    return reference::findRefList(cited.listAlias, cited.kind);
}

QString liveEntryName(const reference::RefList& list, std::uint32_t recno)
{
    dbf::Table* t = data::workAreas().find(list.alias.toStdString());
    if (!t || recno == 0)
        return {};
    const KeepPosition keep(*t);
    if (const dbf::Status s = t->goTo(recno); !s.ok() || t->eof()) {
        logEngineFailure(u"liveEntryName"_s, s);
        return {};
    }
    if (!reference::isEntryOf(list, *t))
        return {};
    return RecordCopy::read(*t).text(list.nameField);
}

bool adjustCounter(const reference::RefList& list, const QString& name, int width, int delta)
{
    if (kit::withoutPadding(name).isEmpty() || delta == 0 || list.counterField.isEmpty())
        return false;
    dbf::Table* t = data::workAreas().find(list.alias.toStdString());
    if (!t)
        return false;
    const std::vector<std::uint32_t> hits = reference::matchingEntries(list, name, width);
    if (hits.empty())
        return false;
    const KeepPosition keep(*t);
    if (!checkStatus("goTo", t->goTo(hits.front())))
        return false;
    const std::string counter = list.counterField.toStdString();
    const double now = std::max(0.0, t->number(counter) + delta);
    return checkStatus("putNumber", t->putNumber(counter, now)) && checkStatus("commit", t->commit());
}

namespace {

int citingWidth(const RecordCopy& item, const CitedField& cited) { return item.width(cited.field); }

} // namespace

void countItem(const std::vector<CitedField>& cited, const RecordCopy& item, int delta)
{
    for (const CitedField& c : cited)
        if (c.counted)
            if (const reference::RefList* list = listOf(c))
                adjustCounter(*list, item.text(c.field), citingWidth(item, c), delta);
}

void moveCounters(const std::vector<CitedField>& cited, const RecordCopy& stored, const RecordCopy& now)
{
    for (const CitedField& c : cited) {
        if (!c.counted)
            continue;
        const reference::RefList* list = listOf(c);
        if (!list)
            continue;
        const int width = citingWidth(now, c);
        const QString before = stored.text(c.field);
        const QString after = now.text(c.field);
        if (reference::matchKey(before, width) == reference::matchKey(after, width))
            continue;
        adjustCounter(*list, before, width, -1);
        adjustCounter(*list, after, width, +1);
    }
}

// ---------------------------------------------------------------------------
// The loan book

bool isLent(const LoanFields& loan, const RecordCopy& item)
{
    return !item.text(loan.borrower).isEmpty() || item.date(loan.date).isValid();
}

namespace {

loanbook::Loan loanOf(const LoanFields& loan, const RecordCopy& item)
{
    loanbook::Loan l;
    l.type = static_cast<loanbook::ItemType>(loan.type);
    l.code = kit::toAnsi(item.text(loan.code));
    l.title = kit::toAnsi(item.text(loan.title));
    l.borrower = kit::toAnsi(item.text(loan.borrower));
    l.date = toDbfDate(item.date(loan.date));
    return l;
}

// The live entry of `item` in the loan book, or 0.
std::uint32_t entryOf(dbf::Table& notas, const LoanFields& loan, const RecordCopy& item)
{
    const loanbook::Loan l = loanOf(loan, item);
    auto found = loanbook::findEntry(notas, l.type, l.code, l.title);
    return checkStatus("findEntry", found.status()) ? *found : 0;
}

} // namespace

bool lendItem(const LoanFields& loan, const RecordCopy& item)
{
    dbf::Table* notas = area("NO");
    // A failure keeps the lending marker: the next start makes the entry.
    return notas && checkStatus("lend", loanbook::lend(*notas, loanOf(loan, item)))
        && checkStatus("endLend", loanbook::endLend(*notas));
}

bool relendItem(const LoanFields& loan, const RecordCopy& stored, const RecordCopy& now)
{
    dbf::Table* notas = area("NO");
    if (!notas || entryOf(*notas, loan, stored) == 0)
        return false; // no entry to keep in step: the integrity pass rebuilds it
    const loanbook::Loan before = loanOf(loan, stored);
    const loanbook::Loan after = loanOf(loan, now);
    if (before.code == after.code && before.title == after.title)
        return checkStatus("relend", loanbook::relend(*notas, after));
    // A new code or title: the one entry moves along with the item.
    return checkStatus("endLoan", loanbook::endLoan(*notas, before.type, before.code, before.title))
        && checkStatus("lend", loanbook::lend(*notas, after));
}

bool endItemLoan(const LoanFields& loan, const RecordCopy& stored)
{
    dbf::Table* notas = area("NO");
    if (!notas || entryOf(*notas, loan, stored) == 0)
        return false;
    const loanbook::Loan l = loanOf(loan, stored);
    return checkStatus("endLoan", loanbook::endLoan(*notas, l.type, l.code, l.title));
}

// ---------------------------------------------------------------------------
// Saving

namespace {

// What the user is told when the item could not be saved: the form stays
// open with what he typed.
QString saveFailure()
{
    return u"No se ha podido guardar la ficha. El formulario sigue abierto con lo que ha escrito."_s;
}

// What the user is told when the item reached the data file but its save
// could not finish (the index, or the sync, failed after the record was
// written): the item is saved, and no put back could undo it, since an
// index whose write failed refuses every later write until it is rebuilt.
QString savedUnfinished()
{
    return u"La ficha se ha guardado en el fichero de datos, pero el guardado no ha podido completarse: regenere "
           u"los índices (Utilidades, Reindexar) en cuanto se haya resuelto la causa."_s;
}

// A put that passed and a commit that failed: true when the record had
// reached the data file all the same (the table holds no pending change).
bool reachedDataFile(const dbf::Table& t, const dbf::Status& commit) { return !commit.ok() && !t.recordChanged(); }

// After a write into record `recno` that failed, or whose commit failed: the
// fields written go back to what `stored` holds (a memo only when its text
// changed, as writing it again costs the memo file room), and the record is
// committed so. What fails here is only logged: the user hears of the first
// failure, and a record still pending holds the stored values, not his.
void putBack(dbf::Table& t, const QStringList& order, const RecordCopy& stored, std::uint32_t recno)
{
    if (t.recno() != recno)
        return; // the write never reached it
    for (const QString& field : order) {
        const int i = t.fieldIndex(field.toUpper().toStdString());
        if (i < 0)
            continue;
        if (t.field(i).type == dbf::FieldType::memo) {
            const auto memo = t.memo(i);
            if (memo.ok() && kit::fromAnsi(*memo) == stored.value(field).toString())
                continue;
        }
        logEngineFailure(u"saveItem: put back "_s + field, stored.put(t, { field }));
    }
    logEngineFailure(u"saveItem: commit"_s, t.commit());
}

// After an appended record that failed to be written or committed: it is
// deleted (and committed so, when the disk lets it).
void dropAppended(dbf::Table& t)
{
    logEngineFailure(u"saveItem: delete"_s, t.deleteRecord());
    logEngineFailure(u"saveItem: commit"_s, t.commit());
}

// A new loan's marker (data/loanbook.h), written before the item is: the
// next start then finds an item lent without its entry if the program
// stops between the two writes. No loan book open: nothing to keep in step.
dbf::Status markNewLoan(const LoanFields& loan, const RecordCopy& item)
{
    dbf::Table* notas = area("NO");
    return notas ? loanbook::beginLend(*notas, loanOf(loan, item)) : dbf::Status();
}

// The item was not written after all: its loan is not under way.
void unmarkNewLoan()
{
    if (dbf::Table* notas = area("NO"))
        logEngineFailure(u"saveItem: endLend"_s, loanbook::endLend(*notas));
}

} // namespace

std::uint32_t saveItem(const SaveSpec& plan, Mode mode, const RecordCopy& stored, const RecordCopy& now,
    std::uint32_t recno, bool& newLoan)
{
    newLoan = false;
    dbf::Table* t = data::workAreas().find(plan.alias.toStdString());
    if (!t)
        return 0;
    if (mode == Mode::Edit) {
        // The item first: the loan book and the counters move only for an
        // item that the table holds.
        if (const dbf::Status s = t->goTo(recno); !s.ok()) {
            reportCommandFailure(saveFailure(), u"saveItem: goTo"_s, s);
            return 0;
        }
        const bool lending = !isLent(plan.loan, stored) && isLent(plan.loan, now);
        if (lending)
            if (const dbf::Status s = markNewLoan(plan.loan, now); !s.ok()) {
                reportCommandFailure(saveFailure(), u"saveItem: beginLend"_s, s);
                return 0;
            }
        dbf::Status s = now.put(*t, plan.fieldOrder);
        bool reached = false;
        if (s.ok()) {
            s = t->commit();
            reached = reachedDataFile(*t, s);
        }
        if (!s.ok() && !reached) {
            putBack(*t, plan.fieldOrder, stored, recno);
            if (lending)
                unmarkNewLoan();
            reportCommandFailure(saveFailure(), u"saveItem"_s, s);
            return 0;
        }
        // Saved in the data file even when its commit failed further on:
        // the loan book and the counters follow the item the file holds.
        if (reached)
            reportCommandFailure(savedUnfinished(), u"saveItem"_s, s);
        const bool wasLent = isLent(plan.loan, stored);
        const bool nowLent = isLent(plan.loan, now);
        if (lending)
            newLoan = lendItem(plan.loan, now);
        else if (wasLent && nowLent)
            relendItem(plan.loan, stored, now);
        else if (wasLent && !nowLent)
            endItemLoan(plan.loan, stored);
        moveCounters(plan.editOrder.empty() ? plan.cited : plan.editOrder, stored, now);
        // Back on the record saved: goTo fails only on a pending write, said above.
        (void)t->goTo(recno);
        return recno;
    }
    // Add and duplicate: the record exists only from here on.
    const bool lending = isLent(plan.loan, now);
    if (lending)
        if (const dbf::Status s = markNewLoan(plan.loan, now); !s.ok()) {
            reportCommandFailure(saveFailure(), u"saveItem: beginLend"_s, s);
            return 0;
        }
    if (const dbf::Status s = t->appendBlank(); !s.ok()) {
        if (lending)
            unmarkNewLoan();
        reportCommandFailure(saveFailure(), u"saveItem: appendBlank"_s, s);
        return 0;
    }
    const std::uint32_t written = t->recno();
    dbf::Status s = now.put(*t, plan.fieldOrder);
    bool reached = false;
    if (s.ok()) {
        s = t->commit();
        reached = reachedDataFile(*t, s);
    }
    if (!s.ok() && !reached) {
        dropAppended(*t);
        if (lending)
            unmarkNewLoan();
        reportCommandFailure(saveFailure(), u"saveItem"_s, s);
        return 0;
    }
    if (reached)
        reportCommandFailure(savedUnfinished(), u"saveItem"_s, s);
    countItem(plan.cited, now, +1);
    if (lending)
        newLoan = lendItem(plan.loan, now);
    // Back on the record saved: goTo fails only on a pending write, said above.
    (void)t->goTo(written);
    return written;
}

// ---------------------------------------------------------------------------
// The code check

bool checkItemCode(const CodeCheck& rule, QString& code, Mode mode, const QString& storedCode)
{
    const TApplication* app = OAPP();
    const bool compulsory = app && app->lCodOblig;
    const bool zeroPad = app && app->lCodZero;
    if (kit::withoutPadding(code).isEmpty()) {
        if (!compulsory)
            return true;
        MSGSTOP(u"Es obligatorio rellenar este campo."_s);
        return false;
    }
    dbf::Table* t = data::workAreas().find(rule.alias.toStdString());
    if (!t)
        return true;
    // The code read as a number: leading blanks skipped, digits up to the
    // first character that cannot continue a number.
    {
        const QString s = code.trimmed();
        qsizetype n = 0;
        if (n < s.size() && (s[n] == u'+' || s[n] == u'-'))
            ++n;
        qsizetype digits = n;
        while (digits < s.size() && s[digits].isDigit())
            ++digits;
        const qlonglong value = s.mid(n, digits - n).toLongLong();
        if (value != 0 && zeroPad && s[0] != u'-')
            code = QString::number(value).rightJustified(10, u'0');
    }
    if (mode == Mode::Edit && kit::withoutPadding(code).toUpper() == kit::withoutPadding(storedCode).toUpper())
        return true;
    const KeepPosition keep(*t);
    // A code the table cannot look up is not taken for a free one: the
    // failure is told here, once, and the form is not saved on a code
    // nobody checked (its save would meet the same failure and tell it a
    // second time).
    const dbf::Status ordered = data::selectOrder(*t, rule.tag.toStdString());
    const dbf::Result<bool> found = ordered.ok() ? data::seekKey(*t, dbf::upper(kit::toAnsi(kit::withoutPadding(code))))
                                                 : dbf::Result<bool>(ordered);
    if (!found.ok()) {
        reportCommandFailure(
            u"No se ha podido comprobar si el código ya está registrado."_s, u"checkItemCode"_s, found.status());
        return false;
    }
    if (!*found)
        return true;
    MSGSTOP(rule.duplicateMessage);
    return false;
}

// ---------------------------------------------------------------------------
// Pictures

bool checkPicturePath(const QString& path, int width)
{
    const QString trimmed = kit::withoutPadding(path);
    bool lossless = true;
    const std::string bytes = kit::toAnsi(trimmed, &lossless);
    if (!lossless) {
        MSGSTOP(u"La ruta de la imagen contiene caracteres que no se pueden guardar."_s + u'\n'
            + u"Por favor, cambie el nombre del fichero o de la carpeta."_s);
        return false;
    }
    if (width > 0 && static_cast<int>(bytes.size()) > width) {
        MSGSTOP(u"La ruta de la imagen es demasiado larga (máximo %1 caracteres)."_s.arg(width) + u'\n'
            + u"Por favor, mueva la imagen a una carpeta de nombre más corto."_s);
        return false;
    }
    return true;
}

} // namespace itemform
