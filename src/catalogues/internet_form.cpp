#include "catalogues/internet_form.h"

#include "catalogues/internet.h"
#include "catalogues/itemform/form.h"
#include "collection/catalogue.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/kit/dialog.h"
#include "platform/kit/get.h"
#include "platform/kit/xbrowse.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "ui/tfsdi.h"
#include "ui/tvmenu.h"

#include <QApplication>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
using itemform::CitedField;
using itemform::Mode;
using itemform::RecordCopy;

namespace {

const QString kAlias = u"IN"_s;
const char* const kRatings[] = { "INDISENO", "INCONTENI", "INVALORAC" };

const CitedField kSubject { u"INMATERIA"_s, u"MA"_s, u'I', true };
const CitedField kLanguage { u"INIDIOMAC"_s, u"ID"_s, QChar(), false };

itemform::SaveSpec makeSpec(Mode mode)
{
    itemform::SaveSpec s;
    s.alias = kAlias;
    if (mode == Mode::Edit)
        s.fieldOrder = { u"INCODIGO"_s, u"INNOMBRE"_s, u"INDIRECC"_s, u"INMATERIA"_s, u"INIDIOMAC"_s, u"INSERVIC"_s,
            u"INDESCRI"_s, u"INDISENO"_s, u"INVALORAC"_s, u"INCONTENI"_s, u"INFCHVIS"_s, u"INEMAIL"_s };
    else
        s.fieldOrder = { u"INCODIGO"_s, u"INNOMBRE"_s, u"INDIRECC"_s, u"INMATERIA"_s, u"INIDIOMAC"_s, u"INDESCRI"_s,
            u"INDISENO"_s, u"INVALORAC"_s, u"INCONTENI"_s, u"INFCHVIS"_s, u"INEMAIL"_s, u"INSERVIC"_s };
    s.cited = { kSubject };
    // An address is never lent: the loan fields stay unnamed.
    return s;
}

// The form's dialog while it is open.
class InternetForm {
public:
    InternetForm(Mode mode, RecordCopy copy, const RecordCopy& stored)
        : mode_(mode)
        , copy_(std::move(copy))
        , stored_(stored)
        , service_(internetServiceOption(copy_.text(u"INSERVIC"_s)))
        , dlg_(u"IN_FORM"_s, OAPP() && OAPP()->oDlg ? static_cast<QWidget*>(OAPP()->oDlg) : nullptr,
              itemform::modeTitle(mode, u"una Dirección de Internet"_s))
    {
    }

    // Shows the form; true when it was accepted.
    bool run()
    {
        if (!dlg_.isValid())
            return false;
        build();
        return dlg_.activate() == QDialog::Accepted;
    }

    // The form's copy with the chosen service's text.
    RecordCopy result() const
    {
        RecordCopy out = copy_;
        out.set(u"INSERVIC"_s, internetServices().value(service_ - 1, internetServices().first()));
        return out;
    }

private:
    void build()
    {
        QWidget* d = &dlg_;
        new kit::TGet(100, d, copy_.binding(u"INNOMBRE"_s));
        code_ = itemform::makeCodeField(
            d, 101, 118, copy_, u"INCODIGO"_s, kAlias, u"InCodigo"_s, [this](QString& code, kit::TGet& g) {
                return INCLAVE(code, &g, itemform::modeName(mode_), stored_.text(u"INCODIGO"_s));
            });

        auto* address = new kit::TGet(102, d, copy_.binding(u"INDIRECC"_s));
        auto* visit = new kit::TButton(119, d, [address] { internet::visitAddress(address->text()); });
        visit->setToolTip(u"visitar web"_s);

        new kit::TRadMenu(d, kit::bind(service_), { 103, 104, 105, 106, 107, 108 });
        itemform::makeCitedField(d, 109, 120, copy_, kLanguage, u"selecc. idioma"_s);
        itemform::makeCitedField(d, 110, 121, copy_, kSubject, u"selecc. materia"_s);
        itemform::makeDateField(d, 111, 122, copy_, u"INFCHVIS"_s);

        int id = 112;
        for (const char* field : kRatings) {
            auto* rating = new kit::TGet(id++, d, copy_.binding(QString::fromLatin1(field)), u"9"_s);
            rating->setSpinner(1, 5);
            rating->setValid([](kit::TGet& g) {
                const double value = g.varGet().toDouble();
                if (value >= 1 && value <= 5)
                    return true;
                QApplication::beep();
                return false;
            });
        }

        auto* mail = new kit::TGet(115, d, copy_.binding(u"INEMAIL"_s));
        auto* write = new kit::TButton(123, d, [mail] { internet::writeMail(mail->text()); });
        write->setToolTip(u"selecc. e-mail"_s);
        new kit::TMultiGet(116, d, copy_.binding(u"INDESCRI"_s));

        itemform::makeAcceptButtons(&dlg_, nullptr);
    }

    Mode mode_;
    RecordCopy copy_;
    const RecordCopy& stored_;
    int service_ = 1;
    kit::TDialog dlg_;
    kit::TGet* code_ = nullptr;
};

} // namespace

const QStringList& internetServices()
{
    static const QStringList services = { u"web"_s, u"ftp"_s, u"e-mail"_s, u"news"_s, u"gopher"_s, u"archie"_s };
    return services;
}

int internetServiceOption(const QString& stored)
{
    QString text = stored;
    while (text.endsWith(u' '))
        text.chop(1);
    const qsizetype at = internetServices().indexOf(text);
    return at < 0 ? 1 : static_cast<int>(at) + 1;
}

const itemform::SaveSpec& internetSaveSpec(Mode mode)
{
    static const itemform::SaveSpec edit = makeSpec(Mode::Edit);
    static const itemform::SaveSpec add = makeSpec(Mode::Add);
    return mode == Mode::Edit ? edit : add;
}

void INFORM(kit::TXBrowse* grid, const QString& modeText, ui::TVMenu* menu, const QString& label)
{
    (void)label;
    static const itemform::FormRun run = [] {
        itemform::FormRun r;
        r.desc = &internetCatalogue();
        r.codeField = u"INCODIGO"_s;
        r.codeCounter = u"InCodigo"_s;
        r.saveSpec = internetSaveSpec;
        r.prepare = [](Mode mode, RecordCopy& copy) {
            if (mode == Mode::Add) {
                for (const char* field : kRatings)
                    copy.set(QString::fromLatin1(field), 1.0);
                copy.set(u"INFCHVIS"_s, QDate::currentDate());
                copy.set(u"INSERVIC"_s, internetServices().first());
            } else {
                // A rating stored as 0 or less (an address from an older
                // version) starts at 1, the lowest the field accepts.
                for (const char* field : kRatings) {
                    const QString name = QString::fromLatin1(field);
                    if (copy.number(name) <= 0)
                        copy.set(name, 1.0);
                }
            }
        };
        return r;
    }();
    itemform::runForm(run, grid, modeText, menu, QString(),
        [](Mode mode, RecordCopy copy, const RecordCopy& stored, bool, const itemform::SaveStep& save) {
            InternetForm form(mode, std::move(copy), stored);
            if (form.run())
                save(form.result());
        });
}

bool INCLAVE(QString& code, kit::TGet* field, const QString& modeText, const QString& storedCode)
{
    return itemform::checkCodeEntry({ kAlias, u"CODIGO"_s, u"Código de dirección de internet ya registrado."_s }, code,
        field, modeText, storedCode);
}

void registerInternetFormEntries()
{
    itemform::registerFormEntries({ u"IN"_s, INFORM,
        [](QString& code, kit::TGet* field, const QString& mode, const QString&) { return INCLAVE(code, field, mode); },
        {}, {} });
}
