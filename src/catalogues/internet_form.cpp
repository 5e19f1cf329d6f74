#include "catalogues/internet_form.h"

#include "catalogues/internet.h"
#include "catalogues/itemform/catalogueforms.h"

#include <QDate>

using namespace Qt::Literals::StringLiterals;
using itemform::Mode;
using itemform::RecordCopy;

namespace {

const char* const kRatings[] = { "INDISENO", "INCONTENI", "INVALORAC" };

// The service shown by the radio group: the stored text as one of the six
// (any other text shows, and is saved as, the first).
QString serviceShown(const RecordCopy& copy)
{
    return internetServices().value(internetServiceOption(copy.text(u"INSERVIC"_s)) - 1);
}

// The values a form opens with: a new address rates 1 on every count, was
// visited today and is a web page; a stored one keeps its own, but for a
// rating of 0 or less (an address from an older version), which starts at
// 1, the lowest the field accepts.
void prepare(Mode mode, RecordCopy& copy)
{
    if (mode == Mode::Add) {
        for (const char* field : kRatings)
            copy.set(QString::fromLatin1(field), 1.0);
        copy.set(u"INFCHVIS"_s, QDate::currentDate());
        copy.set(u"INSERVIC"_s, internetServices().first());
    } else {
        for (const char* field : kRatings) {
            const QString name = QString::fromLatin1(field);
            if (copy.number(name) <= 0)
                copy.set(name, 1.0);
        }
    }
    copy.set(u"INSERVIC"_s, serviceShown(copy));
}

} // namespace

namespace itemform {

// The addresses form over the one-page dialog `IN_FORM`: no folder, no
// picture and no loans; an edit writes the service after the address's
// subject and language, an addition or a duplicate writes it last.
template <> CatalogueForm describeForm<ItemKind::Addresses>()
{
    using R = FieldRow;
    CatalogueForm f = catalogueFormOf(u"IN"_s, &internetCatalogue, u"una Dirección de Internet"_s);
    f.save.fieldOrder = { u"INCODIGO"_s, u"INNOMBRE"_s, u"INDIRECC"_s, u"INMATERIA"_s, u"INIDIOMAC"_s, u"INDESCRI"_s,
        u"INDISENO"_s, u"INVALORAC"_s, u"INCONTENI"_s, u"INFCHVIS"_s, u"INEMAIL"_s, u"INSERVIC"_s };
    // The only usage counter is the subject's (an internet subject); the
    // language has none. An address is never lent: the loan fields stay
    // unnamed.
    const CitedField subject { u"INMATERIA"_s, u"MA"_s, u'I', true };
    f.save.cited = { subject };
    f.editSave = f.save;
    f.editSave->fieldOrder = { u"INCODIGO"_s, u"INNOMBRE"_s, u"INDIRECC"_s, u"INMATERIA"_s, u"INIDIOMAC"_s,
        u"INSERVIC"_s, u"INDESCRI"_s, u"INDISENO"_s, u"INVALORAC"_s, u"INCONTENI"_s, u"INFCHVIS"_s, u"INEMAIL"_s };
    f.cited = { subject, { u"INIDIOMAC"_s, u"ID"_s, QChar(), false } };
    f.codeCounter = u"InCodigo"_s;
    f.duplicateCode = u"Código de dirección de internet ya registrado."_s;
    f.prepare = prepare;

    f.head = {
        R::text(100, u"INNOMBRE"_s),
        R::code(101, 118, u"INCODIGO"_s),
        R::action(102, 119, u"INDIRECC"_s, u"visitar web"_s, internet::visitAddress),
        R::radio({ 103, 104, 105, 106, 107, 108 },
            { [](const RecordCopy& copy) { return internetServiceOption(copy.text(u"INSERVIC"_s)); },
                [](RecordCopy& copy, int option) {
                    copy.set(u"INSERVIC"_s, internetServices().value(option - 1, internetServices().first()));
                } }),
        R::cited(109, 120, u"INIDIOMAC"_s, u"selecc. idioma"_s),
        R::cited(110, 121, u"INMATERIA"_s, u"selecc. materia"_s),
        R::date(111, 122, u"INFCHVIS"_s),
    };
    int id = 112;
    for (const char* field : kRatings)
        f.head.push_back(R::bounded(id++, QString::fromLatin1(field), u"9"_s, 1, 5));
    f.head.push_back(R::action(115, 123, u"INEMAIL"_s, u"selecc. e-mail"_s, internet::writeMail));
    f.head.push_back(R::memo(116, u"INDESCRI"_s));
    return f;
}

} // namespace itemform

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
    return itemform::saveFor(itemform::catalogueForm(itemform::ItemKind::Addresses), mode);
}

void INFORM(kit::TXBrowse* grid, const QString& modeText, ui::TVMenu* menu, const QString& label)
{
    (void)label;
    itemform::openForm(itemform::catalogueForm(itemform::ItemKind::Addresses), grid, modeText, menu);
}

bool INCLAVE(QString& code, kit::TGet* field, const QString& modeText, const QString& storedCode)
{
    return itemform::checkFormCode(
        itemform::catalogueForm(itemform::ItemKind::Addresses), code, field, modeText, storedCode);
}

void registerInternetFormEntries()
{
    itemform::registerFormEntries({ u"IN"_s, INFORM,
        [](QString& code, kit::TGet* field, const QString& mode, const QString&) { return INCLAVE(code, field, mode); },
        {}, {} });
}
