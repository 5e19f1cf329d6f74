// The loan book's report dialog, lists and receipts.
#include "catalogues/prestamos_print.h"

#include "catalogues/prestamos.h"
#include "data/loanbook.h"
#include "data/tags.h"
#include "datacmd/areas.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/date.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/controls.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/get.h"
#include "platform/kit/xbrowse.h"
#include "reports/tablesource.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "ui/datepicker.h"

#include <algorithm>
#include <map>

using namespace Qt::Literals::StringLiterals;
using reports::TInforme;

namespace {

const QString kAlias = u"NO"_s;

dbf::Table* notas() { return data::workAreas().find("NO"); }

dbf::Date toDbfDate(const QDate& d) { return d.isValid() ? dbf::Date { d.year(), d.month(), d.day() } : dbf::Date {}; }

// A name as the lists compare names: upper-cased, without trailing blanks.
std::string nameKey(std::string_view stored) { return dbf::upper(dbf::trimRight(stored)); }

void report(const dbf::Status& s)
{
    if (!s.ok())
        kit::reportUnexpected(u"NOIMPRIMIR"_s, QString::fromStdString(s.toString()));
}

// Leaves the loan book's order and current record as they were found, with
// no scope and no filter, however the report ends.
class KeepLoansPosition {
public:
    explicit KeepLoansPosition(dbf::Table& t)
        : t_(t)
        , order_(t.orderNumber())
        , recno_(t.eof() ? 0 : t.recno())
    {
    }
    ~KeepLoansPosition()
    {
        t_.clearFilter();
        t_.clearScopes();
        // goTo and selectOrder fail only on a pending write, which the command met and said first.
        (void)t_.selectOrder(order_);
        (void)t_.goTo(recno_ > 0 ? recno_ : t_.lastRec() + 1);
    }
    KeepLoansPosition(const KeepLoansPosition&) = delete;
    KeepLoansPosition& operator=(const KeepLoansPosition&) = delete;

private:
    dbf::Table& t_;
    int order_;
    std::uint32_t recno_;
};

// Selects the order, scope and filter of a list kind (2 to 7); kind 1 keeps
// the window's order. False (after the unexpected-error report) when the
// engine refused.
bool selectKind(dbf::Table& t, const LoansChoice& c)
{
    if (c.kind == 1)
        return true;
    dbf::Status s = data::selectOrder(t, "TIPO");
    if (s.ok() && c.kind >= 2 && c.kind <= 5)
        s = t.setScope(std::string(1, static_cast<char>('0' + c.kind - 1)));
    if (s.ok() && c.kind == 6) {
        const std::string wanted = dbf::upper(kit::toAnsi(c.borrower.trimmed()));
        t.setFilter([wanted](const dbf::Table& tt) { return nameKey(tt.text("NOAQUIEN")) == wanted; });
    }
    if (s.ok() && c.kind == 7) {
        // An empty "desde" has no lower bound: every entry up to "hasta",
        // those without a date too; an emptied "hasta" has no upper bound.
        const dbf::Date from = toDbfDate(c.from);
        const dbf::Date to = toDbfDate(c.to);
        t.setFilter([from, to](const dbf::Table& tt) {
            const dbf::Date d = tt.date("NOFECHA");
            return (from.empty() || d >= from) && (to.empty() || d <= to);
        });
    }
    report(s);
    return s.ok();
}

// The receipt of the current entry's item, printed by its catalogue with the
// item made current in its own table (which is put back afterwards).
void printReceipt(dbf::Table& t)
{
    if (t.eof())
        return;
    const auto type = loanbook::itemTypeOf(static_cast<int>(t.number("NOTIPO")));
    if (!type)
        return;
    const loanbook::ItemFields& fields = loanbook::itemFields(*type);
    dbf::Table* items = data::workAreas().find(std::string(fields.alias));
    if (!items)
        return;
    auto found = loanbook::findItem(*items, *type, t.text("NOCODIGO"), t.text("NOTITULO"));
    if (!found.ok()) {
        report(found.status());
        return;
    }
    if (*found == 0) {
        MSGALERT(itemNotFoundText(*type));
        return;
    }
    const std::uint32_t before = items->eof() ? items->lastRec() + 1 : items->recno();
    if (items->goTo(*found).ok())
        callEntry(QString::fromLatin1(fields.alias.data(), static_cast<qsizetype>(fields.alias.size()))
            + u"IMPRIMIRJUSTIF"_s);
    // Printing writes nothing: goTo has nothing to write and cannot fail.
    (void)items->goTo(before);
}

} // namespace

reports::ReportColumns loansReportColumns()
{
    reports::ReportColumns c;
    c.add(u"NOTIPO"_s, u"Tipo"_s, 10, u"NO01"_s);
    c.add(u"NOFECHA"_s, u"Fch.Préstamo"_s, 10);
    c.add(u"NOTITULO"_s, u"Título"_s, 20);
    c.add(u"NOCODIGO"_s, u"Código"_s, 10);
    c.add(u"NOAQUIEN"_s, u"Destinatario"_s, 10);
    return c;
}

const QList<int>& loansKindIds()
{
    static const QList<int> ids = { 100, 101, 102, 103, 104, 105, 107, 110 };
    return ids;
}

QStringList loanBorrowers()
{
    dbf::Table* t = notas();
    if (!t)
        return {};
    std::map<std::string, std::string> byKey; // compared name -> the first spelling met
    {
        KeepLoansPosition keep(*t);
        for (std::uint32_t r = 1; r <= t->lastRec(); ++r) {
            if (!t->goTo(r).ok())
                break;
            if (t->deleted())
                continue;
            const std::string_view name = dbf::trimRight(t->text("NOAQUIEN"));
            if (!name.empty())
                byKey.emplace(nameKey(name), std::string(name));
        }
    }
    std::vector<std::string> names;
    for (auto& [key, name] : byKey)
        names.push_back(name);
    std::sort(names.begin(), names.end(), dbf::CollatedLess());
    QStringList out;
    for (const std::string& n : names)
        out << kit::fromAnsi(n);
    return out;
}

void printLoans(TInforme& informe, const LoansChoice& choice)
{
    dbf::Table* t = notas();
    if (!t)
        return;
    {
        KeepLoansPosition keep(*t);
        if (choice.kind == 8) {
            printReceipt(*t);
        } else if (selectKind(*t, choice)) {
            // notas() above found it open: selecting it cannot fail.
            (void)data::workAreas().select("NO");
            reports::TableSource source(*t);
            source.goTop();
            informe.Report(source);
            informe.run(u"Total préstamos: "_s);
            if (!source.error().ok())
                report(source.error());
            // The engine's pages no longer read the table once it has run.
            informe.oReport.reset();
        }
        informe.End(true);
    }
}

void NOIMPRIMIR(kit::TXBrowse* grid)
{
    if (NODBFVACIA())
        return;
    if (!notas())
        return;
    TApplication* app = OAPP();
    if (app)
        ++app->nEdit;

    LoansChoice choice;
    const QStringList borrowers = loanBorrowers();
    choice.borrower = borrowers.value(0);
    choice.to = QDate::currentDate();

    auto informe = TInforme::New(loansReportColumns(), kAlias);
    informe->Dialog();
    if (QWidget* page = informe->firstPage()) {
        TInforme* d = informe.get();
        auto kindIs = [d](int kind) { return [d, kind] { return d->nRadio == kind; }; };
        d->oRadio = new kit::TRadMenu(page, kit::bind(d->nRadio), loansKindIds());
        d->oRadio->setChange([page] { kit::evalWhens(page); });
        (new kit::TComboBox(106, page, kit::bind(choice.borrower), borrowers))->setWhen(kindIs(6));
        new kit::TSay(200, page);
        new kit::TSay(201, page);
        auto* from = new kit::TGet(108, page, kit::bind(choice.from));
        auto* to = new kit::TGet(109, page, kit::bind(choice.to));
        from->setWhen(kindIs(7));
        to->setWhen(kindIs(7));
        for (auto [button, field] : { std::pair { 111, from }, std::pair { 112, to } }) {
            auto* b = new kit::TButton(button, page, [field] {
                // The date picker writes the chosen day into the field.
                ui::SELECFECHA(field->varGet().toDate(), field);
                field->refresh();
                field->setFocus();
            });
            b->setWhen(kindIs(7));
            b->setToolTip(u"selecc. fecha"_s);
        }
    }
    informe->Folders();
    if (informe->Activate()) {
        choice.kind = informe->nRadio;
        printLoans(*informe, choice);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
    if (app)
        --app->nEdit;
}

void registerLoansPrintEntries()
{
    defineEntry(u"NOIMPRIMIR"_s, [](const QVariantList& args) {
        NOIMPRIMIR(qobject_cast<kit::TXBrowse*>(args.value(0).value<QObject*>()));
        return QVariant();
    });
}
