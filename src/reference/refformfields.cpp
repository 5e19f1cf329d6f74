/*
 * Builds, on first use, the constant table of form descriptions for the reference lists, and
 * answers lookups into it. The small constructors fill in a `FormField` by kind, and `build` puts
 * the lists' descriptions together from them. `formFor` finds a description by prefix, and
 * `citedKind` and `kindLabel` read the pair strings stored in the fields and labels for a given
 * kind letter. The table is built once and is never changed afterwards, so the pointers and
 * references handed out stay valid.
 */
#include "reference/refformfields.h"

#include "reference/reflists.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace reference {

namespace {

// The base that every other constructor starts from; only id, table field and kind are set, and
// the rest keeps its defaults.
FormField field(int id, const QString& name, FormFieldKind kind = FormFieldKind::Text)
{
    FormField f;
    f.id = id;
    f.field = name;
    f.kind = kind;
    return f;
}

FormField number(int id, const QString& name, const QString& picture)
{
    FormField f = field(id, name, FormFieldKind::Number);
    f.picture = picture;
    return f;
}

// `kinds` is a space-separated list of two-letter pairs: the first letter is this list's kind, the
// second is the kind of the cited list. An empty string keeps the same letter (see `citedKind`).
FormField cited(int id, const QString& name, const QString& alias, const QString& kinds, int picker, const QString& tip)
{
    FormField f = field(id, name, FormFieldKind::Cited);
    f.citedAlias = alias;
    f.citedKinds = kinds;
    f.pickerId = picker;
    f.pickerTip = tip;
    return f;
}

// Every date field gets the same picker tooltip; only the button id varies.
FormField date(int id, const QString& name, int picker)
{
    FormField f = field(id, name, FormFieldKind::Date);
    f.pickerId = picker;
    f.pickerTip = u"selecc. fecha"_s;
    return f;
}

// A link stays a plain Text field; it only gains the button id and whether that button opens a
// message or a web page.
FormField link(int id, const QString& name, int button, bool mail)
{
    FormField f = field(id, name);
    f.linkId = button;
    f.mail = mail;
    return f;
}

// The order matters to `formFor`, which returns the first description whose prefix matches. Each
// prefix appears once here.
std::vector<FormDescription> build()
{
    std::vector<FormDescription> out;

    // Persons: the subject field cites the subject list of the role's
    // catalogue (books, music, videos).
    out.push_back({ u"AU"_s, u"AU_FORM"_s,
        { field(100, u"AUNOMBRE"_s, FormFieldKind::Name),
            cited(101, u"AUMATERIA"_s, u"MA"_s, u"EL IM CM DM TV RV FV"_s, 110, u"selecc. materia"_s),
            field(102, u"AUDIRECC"_s), field(103, u"AULOCALI"_s), field(104, u"AUPAIS"_s), field(105, u"AUTELEFONO"_s),
            link(106, u"AUEMAIL"_s, 111, true), link(107, u"AUURL"_s, 112, false),
            field(108, u"AUNOTAS"_s, FormFieldKind::Memo) },
        { { 201, u"E=Materia|I=Género|C=Género|D=Género|T=Materia|R=Materia|F=Materia"_s } }, u"Nombre"_s, u"&Nuevo"_s,
        QString() });

    // Publishers have no cited fields and no kind labels, so their template's labels stay as
    // written.
    out.push_back({ u"ED"_s, u"ED_FORM"_s,
        { field(100, u"EDNOMBRE"_s, FormFieldKind::Name), field(101, u"EDDIRECC"_s), field(102, u"EDLOCALI"_s),
            field(103, u"EDPAIS"_s), field(104, u"EDTELEFO"_s), field(105, u"EDFAX"_s),
            link(106, u"EDEMAIL"_s, 110, true), link(107, u"EDURL"_s, 111, false),
            field(108, u"EDNOTAS"_s, FormFieldKind::Memo) },
        {}, u"Nombre"_s, u"&Nuevo"_s, QString() });

    // Collections: a disc collection's subject is a music genre; its
    // publisher is always of the collection's own kind.
    out.push_back({ u"CL"_s, u"CL_FORM"_s,
        { field(100, u"CLNOMBRE"_s, FormFieldKind::Name),
            cited(101, u"CLMATERIA"_s, u"MA"_s, u"LL DM VV"_s, 107, u"selecc. materia"_s),
            cited(102, u"CLEDITOR"_s, u"ED"_s, QString(), 108, u"selecc. editorial"_s),
            number(103, u"CLTOMOS"_s, u"@E 999,999"_s), number(104, u"CLPRECIO"_s, u"@E 9,999,999,999.99"_s),
            field(105, u"CLNOTAS"_s, FormFieldKind::Memo) },
        { { 202, u"L=Editorial|D=Productora|V=Productora"_s }, { 203, u"L=Nº Tomos|D=Nº Discos|V=Nº Vídeos"_s } },
        u"Colección"_s, u"&Nueva"_s, u"CLTOMOS"_s });

    // The usage counter is shown, never written, and both of its labels change with the list's
    // kind.
    out.push_back({ u"MA"_s, u"MA_FORM"_s,
        { field(100, u"MAMATERIA"_s, FormFieldKind::Name), field(101, u"MANUMLIBR"_s, FormFieldKind::Usage) },
        { { 200, u"L=Materia|M=Género|V=Materia|S=Materia|I=Materia"_s },
            { 201, u"L=Nº de Libros|M=Nº de Discos|V=Nº de Vídeos|S=Nº de Programas|I=Nº de Direcciones"_s } },
        u"Materia"_s, u"&Nueva"_s, QString() });

    out.push_back({ u"UB"_s, u"UB_FORM"_s,
        { field(100, u"UBUBICACI"_s, FormFieldKind::Name), field(101, u"UBITEMS"_s, FormFieldKind::Usage) },
        { { 201, u"L=Nº de Libros|M=Nº de Discos|V=Nº de Vídeos|S=Nº de Programas"_s } }, u"Ubicación"_s, u"&Nueva"_s,
        QString() });

    // Languages, disc media and leisure categories: the name alone.
    out.push_back({ u"ID"_s, u"ID_FORM"_s, { field(100, u"IDIOMA"_s, FormFieldKind::Name) }, {}, u"Idioma"_s,
        u"&Nuevo"_s, QString() });
    out.push_back({ u"SM"_s, u"SM_FORM"_s, { field(100, u"SMSOPORTE"_s, FormFieldKind::Name) }, {}, u"Soporte"_s,
        u"&Nuevo"_s, QString() });
    out.push_back({ u"CA"_s, u"CA_FORM"_s, { field(100, u"CATEGORIA"_s, FormFieldKind::Name) }, {}, u"Categoría"_s,
        u"&Nueva"_s, QString() });

    // The address book's owners and contacts: the personal fields. The
    // cascades' entries take the role first.
    FormDescription agenda { u"AG"_s, u"AGP_FORM"_s,
        { field(100, u"PENOMBRE"_s, FormFieldKind::Name), field(101, u"PENOTAS"_s, FormFieldKind::Memo),
            field(102, u"PEPDIRECC"_s), field(103, u"PEPLOCALI"_s), field(104, u"PEPCODPOS"_s),
            field(105, u"PEPTELEFO1"_s), field(106, u"PEPTELEFO2"_s), field(107, u"PEPFAX"_s),
            date(108, u"PEPFCHNAC"_s, 3), date(109, u"PEPFCHANIV"_s, 4), link(110, u"PEPEMAIL"_s, 5, true),
            link(111, u"PEPURL"_s, 6, false) },
        {}, u"Nombre"_s, u"&Nuevo"_s, QString() };
    // Same cascade entry names as the purchase centres, but with `kindFirst` set the kind is
    // passed before the names.
    agenda.renameEntry = u"REV"_s;
    agenda.deleteEntry = u"DELREV"_s;
    agenda.kindFirst = true;
    out.push_back(agenda);

    // The purchase centres: the business fields of the same table.
    FormDescription centres { u"CC"_s, u"AGC_FORM"_s,
        { field(100, u"PENOMBRE"_s, FormFieldKind::Name), field(101, u"PENOTAS"_s, FormFieldKind::Memo),
            field(102, u"PENEMPRESA"_s), field(103, u"PENCONTAC"_s), field(104, u"PENDIRECC"_s),
            field(105, u"PENLOCALI"_s), field(106, u"PENCODPOS"_s), field(107, u"PENTELEFO1"_s),
            field(108, u"PENTELEFO2"_s), field(109, u"PENFAX"_s), link(110, u"PENEMAIL"_s, 310, true),
            link(111, u"PENURL"_s, 311, false) },
        {}, u"Nombre"_s, u"&Nuevo"_s, QString() };
    // `kindFirst` keeps its default of false, so the centres' cascades take the kind after the
    // names.
    centres.renameEntry = u"REV"_s;
    centres.deleteEntry = u"DELREV"_s;
    out.push_back(centres);
    return out;
}

} // namespace

const std::vector<FormDescription>& formDescriptions()
{
    // A function-local static is initialised once, on the first call, and thread-safely under
    // C++11 and later.
    static const std::vector<FormDescription> forms = build();
    return forms;
}

const FormDescription* formFor(const QString& prefix)
{
    // The prefix is compared without case, so "au", "Au" and "AU" all find the same description.
    for (const FormDescription& f : formDescriptions())
        if (f.prefix.compare(prefix, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const FormDescription* formFor(const RefList& list) { return formFor(list.prefix); }

QChar citedKind(const FormField& field, QChar kind)
{
    // Without a mapping, the cited list has this entry's own kind, upper-cased: 'l' gives 'L'.
    if (field.citedKinds.isEmpty())
        return kind.toUpper();
    const QChar k = kind.toUpper();
    // A worked case: kind 'e' against "EL IM CM DM TV RV FV" matches "EL" and gives 'L'. A kind
    // with no pair, for example 'X', falls through to the null QChar, and so does any pair that is
    // not exactly two characters long.
    for (const QString& pair : field.citedKinds.split(u' ', Qt::SkipEmptyParts))
        if (pair.size() == 2 && pair[0] == k)
            return pair[1];
    return QChar();
}

QString kindLabel(const KindLabel& label, QChar kind)
{
    const QChar k = kind.toUpper();
    // A worked case: for kind 'i', "E=Materia|I=Género" gives "Género". A piece counts only when
    // its second character is '=', so "E=" gives an empty text, and an unknown kind gives an empty
    // result.
    for (const QString& pair : label.texts.split(u'|', Qt::SkipEmptyParts))
        if (pair.size() >= 2 && pair[0] == k && pair[1] == u'=')
            return pair.mid(2);
    return {};
}

} // namespace reference
