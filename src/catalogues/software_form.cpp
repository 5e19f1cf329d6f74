#include "catalogues/itemchoices.h"
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/software.h"

using namespace Qt::Literals::StringLiterals;

namespace itemform {

namespace {

const QString kEnvironment = u"SOENTORNO6"_s;

// The environment a new program starts with: 2, "Windows".
constexpr int kDefaultEnvironment = 2;

// The environment radio button a stored number selects: 1 to 5 their own, a
// stored 0 the first ("DOS", as the window shows it), anything else none.
// Only a button the user picks writes a number, so a value that old data
// holds outside the list stays as it was unless one is chosen.
Choice environmentChoice()
{
    return { [](const RecordCopy& copy) {
                const double stored = copy.number(kEnvironment);
                if (stored == 0)
                    return 1;
                return itemchoices::positionOf(stored, static_cast<int>(softwareEnvironments().size()));
            },
        [](RecordCopy& copy, int option) {
            if (option >= 1)
                copy.set(kEnvironment, double(option));
        } };
}

} // namespace

// The software form over the dialog `SO_FORM` and its six pages: every field
// but the legacy `SOENTORNO` in the table's order (the re-index converts that
// one), the three counted references (subject, location, company), the
// loan-book fields (type 4) and the controls that edit them.
template <> CatalogueForm describeForm<ItemKind::Software>()
{
    using R = FieldRow;
    CatalogueForm f = catalogueFormOf(u"SO"_s, &softwareCatalogue, u"un Software"_s);
    f.save.fieldOrder = { u"SOCODIGO"_s, u"SOTITULO"_s, u"SOPROPIET"_s, u"SOMATERIA"_s, u"SOIDIOMA"_s, u"SONUMSER"_s,
        u"SOEDITOR"_s, u"SOPRECIO"_s, u"SOFCHCOMP"_s, u"SOPROVEED"_s, u"SODESCRI"_s, u"SOGUARDADO"_s, u"SONOMDIR"_s,
        kEnvironment, u"SODEMO"_s, u"SODISCOS"_s, u"SONUMDISK"_s, u"SOCD"_s, u"SOUBICACI"_s, u"SOPRESTAD"_s,
        u"SOFECHA"_s, u"SOIMAGEN"_s };
    // The counted references, in the order their counters move.
    f.save.cited = {
        { u"SOMATERIA"_s, u"MA"_s, u'S', true },
        { u"SOGUARDADO"_s, u"UB"_s, u'S', true },
        { u"SOEDITOR"_s, u"ED"_s, u'S', true },
    };
    f.save.loan = { 4, u"SOCODIGO"_s, u"SOTITULO"_s, u"SOPRESTAD"_s, u"SOFECHA"_s };
    f.cited = citedFieldsOf(f.save, f.prefix);
    f.codeCounter = u"SoCodigo"_s;
    f.duplicateCode = u"Código de software ya registrado."_s;
    // The picture view needs no table guard in the form (the program may
    // not be written yet); its refusals are information boxes.
    f.pictures = { { u"El software no tiene asociada ninguna imagen."_s,
                       u"No existe el fichero de imagen asociado al software."_s },
        true, false };
    f.prepare = [](Mode mode, RecordCopy& copy) {
        if (mode == Mode::Add)
            copy.set(kEnvironment, double(kDefaultEnvironment));
    };
    f.receiptQuestion = [](Mode mode) {
        return mode == Mode::Edit ? u"¿Desea imprimir el justificante de préstamo?"_s
                                  : u"¿Desea imprimir el justificante de préstamo"_s;
    };

    f.head = {
        R::title(100, u"SOTITULO"_s),
        R::code(101, 109, u"SOCODIGO"_s),
        R::cited(102, 110, u"SOMATERIA"_s, u"selecc. materia"_s),
        R::cited(103, 111, u"SOIDIOMA"_s, u"selecc. idioma"_s),
        R::cited(104, 112, u"SOPROPIET"_s, u"selecc. propietario"_s),
        R::cited(105, 113, u"SOGUARDADO"_s, u"selecc. ubicación"_s),
    };
    f.formBox = 117;
    f.loanBitmap = 108;
    f.folder = 106;
    f.tabs = { u"&Edición"_s, u"&Soporte"_s, u"&Observaciones"_s, u"&Imagen"_s, u"Co&mpra"_s, u"&Préstamo"_s };
    f.pages = {
        {
            R::cited(100, 108, u"SOEDITOR"_s, u"selecc. compañía"_s),
            R::text(101, u"SONUMSER"_s),
            R::radio({ 102, 103, 104, 105, 106 }, environmentChoice()),
            R::check(107, u"SODEMO"_s),
        },
        {
            R::check(100, u"SODISCOS"_s),
            R::text(101, u"SONUMDISK"_s, u"99"_s).enabledWhile(u"SODISCOS"_s),
            R::check(102, u"SOCD"_s),
            R::text(103, u"SOUBICACI"_s).enabledWhile(u"SOCD"_s),
            R::text(104, u"SONOMDIR"_s).enabledWhile(u"SOCD"_s),
        },
        { R::memo(100, u"SODESCRI"_s) },
        { R::picture(u"SOIMAGEN"_s) },
        { R::purchase(u"SOPROVEED"_s, u"SOFCHCOMP"_s, u"SOPRECIO"_s, u"@E 999,999.99"_s) },
        { R::loan(u"¿Desea anotar la devolución del software?"_s) },
    };
    return f;
}

} // namespace itemform
