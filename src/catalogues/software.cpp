#include "catalogues/software.h"

#include "catalogues/itemchoices.h"
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/software_delete.h"
#include "catalogues/software_search.h"
#include "platform/dbf/table.h"

using namespace Qt::Literals::StringLiterals;
using namespace catalogue;

namespace {

QString yesNoBitmap(const dbf::Table& t, const char* field, const QString& on, const QString& off)
{
    return t.logical(field) ? on : off;
}

Catalogue makeSoftware()
{
    Catalogue s = collection({
        .name = u"SOFTWARE"_s,
        .alias = u"SO"_s,
        .label = u"Software: "_s,
        .title = u"Gestión de Software"_s,
        .titleBitmap = u"BB_SOFTWARE"_s,
        .emptyMessage = u"No hay ningún software registrado."_s,
        .titleField = u"SOTITULO"_s,
    });
    s.passLabel = true;
    s.picturePane = PicturePane { u"Icono"_s, u"SOIMAGEN"_s };

    using K = ColumnKind;
    using C = Column;
    C environment = C::of(u"Entorno"_s, u"SOENTORNO6"_s, 70, K::Computed);
    environment.text = [](dbf::Table& t) { return softwareEnvironmentName(t.number("SOENTORNO6")); };
    C demo = C::of(u"Demo"_s, u"SODEMO"_s, 28, K::Bitmap);
    demo.bitmapOf = [](const dbf::Table& t) { return yesNoBitmap(t, "SODEMO", u"BR_DEMO1"_s, u"BR_DEMO2"_s); };
    C disks = C::of(u"Disquette"_s, u"SODISCOS"_s, 28, K::Bitmap);
    disks.bitmapOf = [](const dbf::Table& t) { return yesNoBitmap(t, "SODISCOS", u"BR_DISK1"_s, u"BR_DISK2"_s); };
    C cd = C::of(u"CD"_s, u"SOCD"_s, 28, K::Bitmap);
    cd.bitmapOf = [](const dbf::Table& t) { return yesNoBitmap(t, "SOCD", u"BR_CD1"_s, u"BR_CD2"_s); };
    s.columns = {
        C::of(u"Código"_s, u"SOCODIGO"_s, 70),
        C::of(u"Nombre"_s, u"SOTITULO"_s, 147),
        C::of(u"Descripción"_s, u"SODESCRI"_s, 150, K::Memo),
        C::of(u"Materia"_s, u"SOMATERIA"_s, 190),
        C::of(u"Idioma"_s, u"SOIDIOMA"_s, 80),
        C::of(u"Propietario"_s, u"SOPROPIET"_s, 141),
        C::of(u"Ubicación"_s, u"SOGUARDADO"_s, 100),
        C::of(u"Compañía"_s, u"SOEDITOR"_s, 150),
        C::of(u"Nº Serie"_s, u"SONUMSER"_s, 79),
        environment,
        demo,
        disks,
        C::of(u"Nº Discos"_s, u"SONUMDISK"_s, 30, K::Number, 2),
        cd,
        C::of(u"Título CD"_s, u"SOUBICACI"_s, 126),
        C::of(u"Dir./Nombre CD"_s, u"SONOMDIR"_s, 130),
        C::of(u"Fch.Compra"_s, u"SOFCHCOMP"_s, 65, K::Date),
        C::of(u"Centro Compra"_s, u"SOPROVEED"_s, 100),
        C::of(u"Precio"_s, u"SOPRECIO"_s, 56, K::Number),
    };
    addLoanColumns(s.columns, u"SOIMAGEN"_s, u"SOFECHA"_s, u"SOPRESTAD"_s, 150);

    s.items = commandMenu({ .own = loanItems() });

    s.tabs = {
        { u" Nombre "_s, u"TITULO"_s },
        { u" Código "_s, u"CODIGO"_s },
        { u" Materia "_s, u"MATERIA"_s },
        { u" Propietario "_s, u"PROPIETARIO"_s },
        { u" Ubicación "_s, u"UBICACION"_s },
        { u" Compañía "_s, u"EDITOR"_s },
        { u" Fch.Compra "_s, u"FCHCOMPRA"_s },
        { u" Fch.Préstamo "_s, u"FCHPRESTAMO"_s },
    };
    return s;
}

} // namespace

const QStringList& softwareEnvironments()
{
    static const QStringList names = { u"DOS"_s, u"Windows"_s, u"Linux"_s, u"MacOS"_s, u"Otro"_s };
    return names;
}

QString softwareEnvironmentName(double stored)
{
    // A program saved before it had an environment holds 0: it reads as the
    // first name.
    if (stored == 0)
        return softwareEnvironments().front();
    return itemchoices::textOf(softwareEnvironments(), stored);
}

const Catalogue& softwareCatalogue() { return describedOnce<makeSoftware, registerSoftwareEntries>(); }

void registerSoftwareEntries()
{
    itemform::registerFormEntries(itemform::catalogueForm(itemform::ItemKind::Software));
    registerSoftwareDeleteEntries();
    registerSoftwareSearchEntries();
}
