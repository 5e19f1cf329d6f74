#include "catalogues/itemform/catalogueforms.h"

#include "data/schema.h"

using namespace Qt::Literals::StringLiterals;

namespace itemform {

const CatalogueForm& catalogueForm(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Books: {
        static const CatalogueForm books = describeForm<ItemKind::Books>();
        return books;
    }
    case ItemKind::Discs: {
        static const CatalogueForm discs = describeForm<ItemKind::Discs>();
        return discs;
    }
    case ItemKind::Videos: {
        static const CatalogueForm videos = describeForm<ItemKind::Videos>();
        return videos;
    }
    case ItemKind::Addresses: {
        static const CatalogueForm addresses = describeForm<ItemKind::Addresses>();
        return addresses;
    }
    case ItemKind::Software:
        break;
    }
    static const CatalogueForm software = describeForm<ItemKind::Software>();
    return software;
}

QStringList formProblems(const CatalogueForm& form)
{
    QStringList problems;
    const QString who = form.prefix + u"FORM: "_s;
    const data::TableDef* table = data::tableByAlias(form.save.alias.toStdString());
    if (!table)
        return { who + u"no table has the alias "_s + form.save.alias };
    const QString file = QString::fromStdString(table->dbfName());
    auto known = [&](const QString& field, const QString& what) {
        if (!field.isEmpty() && !table->field(field.toStdString()))
            problems << who + what + u" names "_s + field + u", which is not a field of "_s + file;
    };
    for (const QString& field : form.save.fieldOrder)
        known(field, u"the save"_s);
    if (form.editSave)
        for (const QString& field : form.editSave->fieldOrder)
            known(field, u"the edit's save"_s);
    for (const auto* list : { &form.save.cited, &form.save.editOrder, &form.cited })
        for (const CitedField& c : *list)
            known(c.field, u"a cited field"_s);
    const LoanFields& loan = form.save.loan;
    for (const QString& field : { loan.code, loan.title, loan.borrower, loan.date })
        known(field, u"the loan"_s);

    auto citing = [&](const QString& field) {
        if (citedOf(form.cited, field).field.isEmpty())
            problems << who + u"the field "_s + field + u" is shown as citing a list, but the form names none"_s;
    };
    auto checkRows = [&](const FieldTable& rows, const QString& where) {
        for (const FieldRow& row : rows) {
            QStringList edited = row.more;
            if (row.kind == FieldRow::Kind::Loan)
                edited << loan.borrower << loan.date;
            else if (!row.field.isEmpty())
                edited.prepend(row.field);
            for (const QString& field : edited) {
                known(field, where);
                if (!field.isEmpty() && !form.save.fieldOrder.contains(field))
                    problems << who + where + u" edits "_s + field + u", which the save does not write"_s;
                if (!field.isEmpty() && form.editSave && !form.editSave->fieldOrder.contains(field))
                    problems << who + where + u" edits "_s + field + u", which the edit's save does not write"_s;
            }
            known(row.enabledBy, where);
            using Kind = FieldRow::Kind;
            if (row.kind == Kind::Cited || row.kind == Kind::Collection || row.kind == Kind::Purchase)
                citing(row.field);
            else if (row.kind == Kind::Loan)
                citing(loan.borrower);
        }
    };
    checkRows(form.head, u"the dialog"_s);
    for (std::size_t i = 0; i < form.pages.size(); ++i)
        checkRows(form.pages[i], u"the page "_s + form.tabs.value(static_cast<qsizetype>(i)));
    if (static_cast<std::size_t>(form.tabs.size()) != form.pages.size())
        problems << who + QString::number(form.tabs.size()) + u" tabs for "_s + QString::number(form.pages.size())
                + u" pages"_s;
    return problems;
}

} // namespace itemform
