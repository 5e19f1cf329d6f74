#include "catalogues/itemform/form.h"

#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/kit/folder.h"
#include "platform/kit/get.h"
#include "platform/kit/xbrowse.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/msgbox.h"
#include "ui/tvmenu.h"
#include "ui/tzoomimage.h"

using namespace Qt::Literals::StringLiterals;
namespace itemform {

QString modeName(Mode mode) { return formModeText(mode); }

QString modeTitle(Mode mode, const QString& item)
{
    switch (mode) {
    case Mode::Edit:
        return u"Modificar "_s + item;
    case Mode::Dup:
        return u"Duplicar "_s + item;
    case Mode::Add:
    case Mode::Aux:
        break;
    }
    return u"Añadir "_s + item;
}

CitedField citedOf(const std::vector<CitedField>& all, const QString& field)
{
    for (const CitedField& c : all)
        if (c.field == field)
            return c;
    return {};
}

std::vector<CitedField> citedFieldsOf(
    const SaveSpec& save, const QString& prefix, std::initializer_list<CitedField> more)
{
    std::vector<CitedField> all = save.cited;
    all.push_back({ prefix + u"IDIOMA"_s, u"ID"_s, QChar(), false });
    all.push_back({ prefix + u"PROPIET"_s, u"AG"_s, u'P', false });
    all.push_back({ prefix + u"PROVEED"_s, u"AG"_s, u'O', false });
    all.push_back({ prefix + u"PRESTAD"_s, u"AG"_s, u'C', false });
    all.insert(all.end(), more);
    return all;
}

bool checkCodeEntry(
    const CodeCheck& rule, QString& code, kit::TGet* field, const QString& modeText, const QString& storedCode)
{
    Mode mode = Mode::Add;
    if (!parseMode(modeText, mode))
        mode = Mode::Add;
    const bool ok = checkItemCode(rule, code, mode, storedCode);
    if (!ok && field)
        field->setFocus();
    return ok;
}

void registerFormEntries(const FormEntries& entries)
{
    defineEntry(entries.prefix + u"FORM"_s, [form = entries.form](const QVariantList& args) {
        form(widgetArg<kit::TXBrowse>(args, 0), args.value(1).toString(), widgetArg<ui::TVMenu>(args, 2),
            args.value(3).toString());
        return QVariant();
    });
    defineEntry(entries.prefix + u"CLAVE"_s, [check = entries.check](const QVariantList& args) {
        QString code = args.value(0).toString();
        const bool ok = check(code, widgetArg<kit::TGet>(args, 1), args.value(2).toString(), args.value(3).toString());
        return QVariant(QVariantList { ok, code });
    });
    if (entries.zoom)
        defineEntry(entries.prefix + u"ZOOMIMAGEN"_s, [zoom = entries.zoom](const QVariantList& args) {
            zoom(args.value(0).toString(), args.value(1).toString());
            return QVariant();
        });
    if (entries.choose)
        defineEntry(entries.prefix + u"GETIMAGEN"_s, [choose = entries.choose](const QVariantList& args) {
            choose(widgetArg<ui::TZoomImage>(args, 0), widgetArg<ui::TZoomImage>(args, 1),
                widgetArg<kit::TGet>(args, 2), widgetArg<QWidget>(args, 3));
            return QVariant();
        });
}

std::uint32_t runForm(const FormRun& run, kit::TXBrowse* grid, const QString& modeText, ui::TVMenu* menu,
    const QString& label, const FormDialog& dialog)
{
    Mode mode = Mode::Edit;
    if (!parseMode(modeText, mode))
        return 0;
    const catalogue::Catalogue* desc = run.desc;
    if (mode != Mode::Add && desc && catalogue::emptyGuard(*desc))
        return 0;
    const QString alias = desc ? desc->alias : run.alias;
    dbf::Table* t = data::workAreas().find(alias.toStdString());
    if (!t || (mode != Mode::Add && t->eof()))
        return 0;
    const EditGuard editing;
    TApplication* app = OAPP();

    const bool atEnd = t->eof();
    const std::uint32_t recnoAtOpen = t->recno();
    const RecordCopy stored = RecordCopy::read(*t);
    RecordCopy copy = mode == Mode::Add ? RecordCopy::blank(*t) : stored;
    if (run.prepare)
        run.prepare(mode, copy);
    if (mode != Mode::Edit && !run.codeField.isEmpty()) {
        if (app && app->lCodAut) {
            QString code = copy.value(run.codeField).toString();
            GETNEWCOD(false, alias, run.codeCounter, code);
            copy.set(run.codeField, code);
        } else if (mode == Mode::Dup) {
            copy.set(run.codeField, QString());
        }
    }
    // Title and code of an item lent to someone on a known date stay as they
    // are: the loan book finds its entry by them.
    const bool editable = run.borrowerField.isEmpty() || mode != Mode::Edit || stored.text(run.borrowerField).isEmpty()
        || !stored.date(run.loanDateField).isValid();

    std::uint32_t returnTo = atEnd ? 0 : recnoAtOpen;
    bool newLoan = false;
    std::uint32_t written = 0;
    dialog(mode, std::move(copy), stored, editable, [&](const RecordCopy& now) {
        // A change moves the counters and the loan book from the record as
        // it now stands: a picker's rename cascade may have rewritten it
        // since the form opened.
        RecordCopy current = mode == Mode::Edit ? RecordCopy::readAt(*t, recnoAtOpen) : stored;
        if (current.recno() == 0)
            current = stored;
        written = saveItem(run.saveSpec(mode), mode, current, now, recnoAtOpen, newLoan);
        return written;
    });
    if (written) {
        returnTo = written;
        const QString question = run.receiptQuestion ? run.receiptQuestion(mode) : QString();
        if (newLoan && !question.isEmpty()) {
            // The save committed: goTo has nothing to write and cannot fail.
            (void)t->goTo(written);
            if (MSGYESNO(question))
                callEntry(run.receiptEntry);
        }
    }

    if (returnTo)
        // goTo fails only on a pending write, which the save has said.
        (void)t->goTo(returnTo);
    if (menu && desc) {
        REFRESHCONT(menu, desc->alias, label.isEmpty() ? desc->label : label);
        if (!run.pictureRefreshEntry.isEmpty())
            callEntry(run.pictureRefreshEntry);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
    return written;
}

} // namespace itemform
