// The ribbon's tabs, groups and buttons, and the command each button calls.
#include "shell/ribbon.h"

#include "platform/kit/mainwindow.h"
#include "platform/kit/ribbonbar.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/settings.h"

#include <QVariant>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

// The ribbon's size and its tab strip, in pixels.
constexpr int kRibbonHeight = 120;
constexpr int kRibbonTopMargin = 25;
// Every button sits at row 4 of its group and is 65 pixels high.
constexpr int kButtonRow = 4;
constexpr int kButtonHeight = 65;

// One button: where it sits in its group, what it shows, what it calls. The
// calls run in order (only "Reindexar" has two).
struct Call {
    QString entry;
    QVariantList args;
};

struct Button {
    int column;
    int width;
    QString caption;
    std::vector<Call> calls;
    QString bitmap;
    QString tooltip;
};

struct Group {
    int tab;
    int width;
    QString caption;
    std::vector<Button> buttons;
};

// The address-book and loans group that closes the first four tabs; only the
// loans' kind letter differs from tab to tab.
Group contactsGroup(int tab, const QString& loansKind)
{
    return { tab, 290, {},
        {
            { 5, 80, u"Propietarios"_s, { { u"AGENDA"_s, { u"P"_s } } }, u"BB_PROPIET"_s,
                u"Gestión de propietarios"_s },
            { 85, 70, u"Contactos"_s, { { u"AGENDA"_s, { u"C"_s } } }, u"BB_AGENDA"_s, u"Gestión de contactos"_s },
            { 155, 60, u"Compras"_s, { { u"CCOMPRAS"_s, {} } }, u"BB_COMPRA"_s, u"Gestión de centros de compras"_s },
            { 215, 70, u"Préstamos"_s, { { u"NOTAS"_s, { loansKind } } }, u"BB_NOTAS"_s, u"Gestión de préstamos"_s },
        } };
}

std::vector<Group> ribbonTable(const QString& webAddress)
{
    std::vector<Group> t;
    // Tab 1: books.
    t.push_back({ 1, 290, {},
        {
            { 5, 60, u"Libros"_s, { { u"LIBROS"_s, {} } }, u"BB_LIBROS"_s, u"Gestión de libros"_s },
            { 65, 70, u"Escritores"_s, { { u"AUTORES"_s, { u"E"_s } } }, u"BB_LAUTOR"_s, u"Gestión de escritores"_s },
            { 135, 70, u"Editoriales"_s, { { u"EDITORES"_s, { u"L"_s } } }, u"BB_LEDITOR"_s,
                u"Gestión de editoriales"_s },
            { 205, 80, u"Colecciones"_s, { { u"COLECCIONES"_s, { u"L"_s } } }, u"BB_LCOLECC"_s,
                u"Gestión de colecciones"_s },
        } });
    t.push_back({ 1, 150, {},
        {
            { 5, 60, u"Materias"_s, { { u"MATERIAS"_s, { u"L"_s } } }, u"BB_MATERIAS"_s,
                u"Gestión de materias de libros"_s },
            { 65, 80, u"Ubicaciones"_s, { { u"UBICACIONES"_s, { u"L"_s } } }, u"BB_UBICACIONES"_s,
                u"Gestión de ubicaciones de libros"_s },
        } });
    t.push_back(contactsGroup(1, u"L"_s));
    // Tab 2: music discs.
    // Tab 2 is the widest: its buttons are no wider than their captions
    // need, so that the whole tab shows in a window 1024 pixels wide.
    t.push_back({ 2, 560, {},
        {
            { 5, 60, u"Discos"_s, { { u"DISCOS"_s, {} } }, u"BB_DISCOS"_s, u"Gestión de discos"_s },
            { 65, 70, u"Canciones"_s, { { u"CANCIONES"_s, {} } }, u"BB_MCANCIONES"_s, u"Gestión de canciones"_s },
            { 135, 70, u"Intérpretes"_s, { { u"AUTORES"_s, { u"I"_s } } }, u"BB_MINTERP"_s,
                u"Gestión de Intérpretes Musicales"_s },
            { 205, 80, u"Compositores"_s, { { u"AUTORES"_s, { u"C"_s } } }, u"BB_MCOMPOSI"_s,
                u"Gestión de compositores"_s },
            { 285, 70, u"Directores"_s, { { u"AUTORES"_s, { u"D"_s } } }, u"BB_MDIRECC"_s, u"Gestión de directores"_s },
            { 355, 70, u"Productoras"_s, { { u"EDITORES"_s, { u"D"_s } } }, u"BB_MEDITOR"_s,
                u"Gestión de productoras musicales"_s },
            { 425, 70, u"Colecciones"_s, { { u"COLECCIONES"_s, { u"D"_s } } }, u"BB_LCOLECC"_s,
                u"Gestión de colecciones de discos"_s },
            { 495, 60, u"Soportes"_s, { { u"SOPORTES"_s, {} } }, u"BB_SOPORTES"_s, u"Gestión de soportes de discos"_s },
        } });
    t.push_back({ 2, 150, {},
        {
            { 5, 60, u"Géneros"_s, { { u"MATERIAS"_s, { u"M"_s } } }, u"BB_MATERIAS"_s,
                u"Gestión de generos musicales"_s },
            { 65, 80, u"Ubicaciones"_s, { { u"UBICACIONES"_s, { u"M"_s } } }, u"BB_UBICACIONES"_s,
                u"Gestión de ubicaciones de discos"_s },
        } });
    t.push_back(contactsGroup(2, u"D"_s));
    // Tab 3: videos.
    t.push_back({ 3, 430, {},
        {
            { 5, 60, u"Videos"_s, { { u"VIDEOS"_s, {} } }, u"BB_VIDEOS"_s, u"Gestión de videos"_s },
            { 65, 60, u"Actores"_s, { { u"AUTORES"_s, { u"R"_s } } }, u"BB_VACTOR"_s,
                u"Gestión de actores y actrices"_s },
            { 125, 70, u"Directores"_s, { { u"AUTORES"_s, { u"T"_s } } }, u"BB_VDIRECC"_s,
                u"Gestión de directores de cine"_s },
            { 195, 70, u"Fotografía"_s, { { u"AUTORES"_s, { u"F"_s } } }, u"BB_VFOTO"_s,
                u"Gestión de directores de fotografía"_s },
            { 265, 80, u"Productoras"_s, { { u"EDITORES"_s, { u"V"_s } } }, u"BB_VEDITOR"_s,
                u"Gestión de productoras cinematográficas"_s },
            { 345, 80, u"Colecciones"_s, { { u"COLECCIONES"_s, { u"V"_s } } }, u"BB_LCOLECC"_s,
                u"Gestión de colecciones de videos"_s },
        } });
    t.push_back({ 3, 150, {},
        {
            { 5, 60, u"Géneros"_s, { { u"MATERIAS"_s, { u"V"_s } } }, u"BB_MATERIAS"_s,
                u"Gestión de generos cinematográficos"_s },
            { 65, 80, u"Ubicaciones"_s, { { u"UBICACIONES"_s, { u"V"_s } } }, u"BB_UBICACIONES"_s,
                u"Gestión de ubicaciones de videos"_s },
        } });
    t.push_back(contactsGroup(3, u"V"_s));
    // Tab 4: software and internet addresses.
    t.push_back({ 4, 280, u"Software"_s,
        {
            { 5, 60, u"Software"_s, { { u"SOFTWARE"_s, {} } }, u"BB_SOFTWARE"_s, u"Gestión de software"_s },
            { 65, 70, u"Compañias"_s, { { u"EDITORES"_s, { u"S"_s } } }, u"BB_SEDITOR"_s,
                u"Gestión de compañías de software"_s },
            { 135, 60, u"Materias"_s, { { u"MATERIAS"_s, { u"S"_s } } }, u"BB_MATERIAS"_s,
                u"Gestión de materias de software"_s },
            { 195, 80, u"Ubicaciones"_s, { { u"UBICACIONES"_s, { u"S"_s } } }, u"BB_UBICACIONES"_s,
                u"Gestión de ubicaciones de software"_s },
        } });
    t.push_back({ 4, 130, u"Internet"_s,
        {
            { 5, 60, u"Internet"_s, { { u"INTERNET"_s, {} } }, u"BB_INTERNET"_s,
                u"Gestión de direcciones de internet"_s },
            { 65, 60, u"Materias"_s, { { u"MATERIAS"_s, { u"I"_s } } }, u"BB_MATERIAS"_s,
                u"Gestión de materias de internet"_s },
        } });
    t.push_back(contactsGroup(4, u"S"_s));
    // Tab 5: tools.
    t.push_back({ 5, 220, {},
        {
            { 5, 80, u"Configuración"_s, { { u"UTCONFIGAPP"_s, { false } } }, u"BB_U_CONFIG"_s,
                u"Configuración del programa"_s },
            { 85, 60, u"Importar"_s, { { u"UTIMPORTARVERSION"_s, {} } }, u"BB_U_IMPORT"_s,
                u"Importar datos desde una versión anterior a la 6.0"_s },
            { 145, 70, u"Reordenar"_s, { { u"UTREORDENARCODIGOS"_s, {} } }, u"BB_U_REORDER"_s,
                u"Reordenar códigos de ejemplares"_s },
        } });
    t.push_back({ 5, 210, {},
        {
            { 5, 70, u"Reindexar"_s, { { u"UT_ACTUALIZAR"_s, {} }, { u"UT_INDEXAR"_s, { true } } }, u"BB_INDEX"_s,
                u"Regenerar índices de los ficheros de datos"_s },
            { 75, 60, u"Copiar"_s, { { u"ZIPBACKUP"_s, {} } }, u"BB_U_BACKUP"_s,
                u"Haced copia de seguridad de los ficheros de datos"_s },
            { 135, 70, u"Restaurar"_s, { { u"ZIPRESTORE"_s, {} } }, u"BB_U_RESTORE"_s,
                u"Restaurar copia de los ficheros de datos"_s },
        } });
    t.push_back({ 5, 260, {},
        {
            // The kit's help calls: the index of the help file, then its introduction.
            { 5, 60, u"Ayuda"_s, { { u"HELPINDEX"_s, {} }, { u"HELPTOPIC"_s, { u"Introducción"_s } } }, u"BB_AYUDA"_s,
                u"Ayuda del programa"_s },
            // The tips file of the current folder, not the one beside the program.
            { 65, 60, u"Truco"_s, { { u"TIPOFDAY"_s, { u"./tips.ini"_s, false } } }, u"BB_TIP"_s, u"Truco del día"_s },
            { 125, 60, u"Web"_s, { { u"GOWEB"_s, { webAddress } } }, u"BB_TARNEL"_s, u"Visite la web de Kestrova"_s },
        } });
    return t;
}

// The leading whole number of a text, as the settings file's numbers are
// read ("5" is 5, "2x" is 2, "" and "x" are 0).
int leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    int n = 0;
    int i = 0;
    for (; i < t.size() && t[i].isDigit() && n < 100000; ++i)
        n = n * 10 + t[i].digitValue();
    return n;
}

} // namespace

kit::TRibbonBar* BuildRibbon(TApplication& app)
{
    // The stored tab, read directly: nothing is written back.
    const int stored = leadingNumber(readIniString(app.cIniFile, u"Config"_s, u"Ribbon"_s, u"1"_s));

    // Built once at start-up; building again replaces the ribbon there is.
    if (app.oRebar) {
        if (app.oWndMain && app.oWndMain->topBar() == app.oRebar.data())
            app.oWndMain->setTopBar(nullptr);
        delete app.oRebar.data();
    }

    const QStringList tabs = { u"Libros"_s, u"Discos"_s, u"Videos"_s, u"Software - Internet"_s, u"Utilidades"_s };
    auto* ribbon = new kit::TRibbonBar(tabs, app.oWndMain, kRibbonHeight, kRibbonTopMargin);
    ribbon->setObjectName(u"ribbon"_s);
    ribbon->setFont(app.oFont);
    app.nBarHeight = ribbon->barHeight();
    app.oRebar = ribbon;
    if (app.oWndMain)
        app.oWndMain->setTopBar(ribbon);

    for (const Group& g : ribbonTable(app.webAddress())) {
        kit::TRibbonGroup* group = ribbon->addGroup(g.tab, g.width, g.caption);
        for (const Button& b : g.buttons) {
            const std::vector<Call> calls = b.calls;
            group->addButton(kButtonRow, b.column, b.width, kButtonHeight, b.caption, b.bitmap, b.tooltip, [calls] {
                for (const Call& c : calls)
                    callEntry(c.entry, c.args);
            });
        }
    }

    if (!ribbon->setSelectedTab(stored))
        ribbon->setSelectedTab(1);
    return ribbon;
}
