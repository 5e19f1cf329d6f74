#include "reference/reflists.h"

#include "data/catalogues.h"
#include "data/schema.h"

#include "shell/aget.h"

using namespace Qt::Literals::StringLiterals;

namespace reference {

QString RefList::addNowQuestion() const
{
    return notPresent + u"\r\n\r\n"_s
        + (feminine ? u"¿Desea darla de alta ahora?"_s : u"¿Desea darlo de alta ahora?"_s);
}

namespace {

// What every list of one table shares.
struct TableTraits {
    QString module, prefix, alias, table, kindField, nameField, counterField, emptyMessage;
    int nameWidth;
    bool feminine;
    bool cascadeOnlyWhenUsed;
};

// What tells one list of a table from the others, besides its texts.
struct ListKeys {
    char16_t kind;
    const char16_t* tag; // the name tag
    const char16_t* settings; // the window's settings prefix
    const char16_t* picker; // the picker's settings prefix
    const char16_t* reportKey; // the lists filed under a catalogue take theirs from it (filed())
    std::vector<CitingField> citing;
};

// A list's description with everything but its texts filled in: the table's
// traits, the list's keys, and its completion list (the cache's own key for
// the table and kind).
RefList base(const TableTraits& t, const ListKeys& k)
{
    RefList r;
    r.module = t.module;
    r.prefix = t.prefix;
    r.alias = t.alias;
    r.table = t.table;
    r.kind = k.kind ? QChar(k.kind) : QChar();
    r.kindField = t.kindField;
    r.nameTag = QString::fromUtf16(k.tag);
    r.nameField = t.nameField;
    r.nameWidth = t.nameWidth;
    r.counterField = t.counterField;
    r.emptyMessage = t.emptyMessage;
    r.feminine = t.feminine;
    r.cascadeOnlyWhenUsed = t.cascadeOnlyWhenUsed;
    r.settingsPrefix = QString::fromUtf16(k.settings);
    r.pickerPrefix = QString::fromUtf16(k.picker);
    r.cacheKey = TAGet::keyFor(r.alias, r.kind);
    r.reportKey = QString::fromUtf16(k.reportKey);
    r.citing = k.citing;
    return r;
}

// The name check's two messages: "Escritor ya registrado.", "Editorial no
// registrada." ...
void messages(RefList& r, const QString& noun)
{
    const QString ending = r.feminine ? u"registrada."_s : u"registrado."_s;
    r.alreadyPresent = noun + u" ya "_s + ending;
    r.notPresent = noun + u" no "_s + ending;
}

// The form titles "Añadir un Escritor", "Modificar una Editorial" ...
void titles(RefList& r, const QString& article, const QString& noun)
{
    r.noun = noun;
    r.titleAdd = u"Añadir "_s + article + u' ' + noun;
    r.titleEdit = u"Modificar "_s + article + u' ' + noun;
    r.titleDup = u"Duplicar "_s + article + u' ' + noun;
}

CitingField cite(const QString& alias, const QString& field, int width, const QString& kindTag = {})
{
    return CitingField { alias, field, width, kindTag };
}

QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// A field of catalogue `c`'s own table that cites a list, as the
// catalogue's declaration names it, at the width its table gives it.
CitingField citeOwn(const data::CatalogueDef& c, std::string_view field)
{
    return cite(latin1(c.alias), latin1(field), c.table().field(field)->width);
}

// What tells one list filed under a catalogue (its publishers, collections,
// subjects or locations) from the others of its table: the catalogue's own
// citing field and the list's report key come from the catalogue's
// declaration, found by the kind letter.
struct FiledKeys {
    char16_t kind;
    const char16_t* tag;
    const char16_t* settings;
    const char16_t* picker;
    const char16_t* itemsSection; // the items list's grid state: this, the catalogue's settings name, a dash
    std::vector<CitingField> others; // the other tables' citing fields, after the catalogue's own
};

// The catalogue `c` cites the list in its field `own` first; the report key
// is the table's alias followed by the catalogue's report suffix ("EDLI").
RefList filed(
    const TableTraits& t, const FiledKeys& k, const data::CatalogueDef& c, std::string_view data::CatalogueDef::*own)
{
    ListKeys keys { k.kind, k.tag, k.settings, k.picker, u"", { citeOwn(c, c.*own) } };
    keys.citing.insert(keys.citing.end(), k.others.begin(), k.others.end());
    RefList r = base(t, keys);
    r.reportKey = t.alias + latin1(c.reportSuffix);
    r.itemsSettingsPrefix = QString::fromUtf16(k.itemsSection) + QString::fromStdString(c.settingsName()) + u'-';
    return r;
}

// The catalogue of a publishers' or collections' list, and of a subjects'
// or locations' list, by its kind letter.
const data::CatalogueDef& byHouseKind(char16_t kind) { return *data::catalogueByHouseKind(char(kind)); }
const data::CatalogueDef& byKind(char16_t kind) { return *data::catalogueByKind(char(kind)); }

// ---------------------------------------------------------------------------
// Persons: seven roles in autores.dbf.

void addPersons(std::vector<RefList>& out)
{
    const TableTraits t { u"AUTORES"_s, u"AU"_s, u"AU"_s, u"autores"_s, u"AUCATEGOR"_s, u"AUNOMBRE"_s, u"AUNUMEJEM"_s,
        u"No hay ningún registro."_s, 60, false, false };
    // What the window of a kind of person says and shows of its own.
    struct Window {
        const char16_t *gridSubject, *printSubject, *resultHeader, *itemsTag, *itemsPrefix;
        ItemsColumn instead; // no field: the catalogue's columns as they are
    };
    struct Row {
        ListKeys keys;
        const char16_t *label, *bitmap, *noun, *pickerTitle, *items, *searchTitle, *total;
        const char16_t* prompt; // null: "Introduzca el Nombre del " + noun
        Window window;
    };
    const Row rows[] = {
        { { u'E', u"ESCRITORES", u"AuLiEsAbm-", u"AuLiEsAux-", u"AULI", { cite(u"LI"_s, u"LIAUTOR"_s, 60) } },
            u"Escritores", u"BB_LAUTOR", u"Escritor", u"Selección de Escritores", u"libros", u"Búsqueda de Escritores",
            u"Total escritores:", nullptr, { u"Materia", u"Materia", u"Escritor", u"AUTOR", u"AuExtEjLi-", {} } },
        { { u'I', u"INTERPRETES", u"AuMuInAbm-", u"AuMuInAux-", u"AUMI",
              { cite(u"MU"_s, u"MUAUTOR"_s, 60), cite(u"CD"_s, u"CDMUINTERP"_s, 60),
                  cite(u"VI"_s, u"VIBSOAUT"_s, 60) } },
            u"Intérpretes", u"BB_MINTERP", u"Intérprete Musical", u"Selección de Intérpretes Musicales", u"discos",
            u"Búsqueda de Intérpretes Musicales", u"Total intérpretes musicales:", nullptr,
            { u"Género", u"Género", u"Intérprete", u"INTERPRETE", u"AUExtEjMuIn-", {} } },
        { { u'C', u"COMPOSITORES", u"AuMuCoAbm-", u"AuMuCoAux-", u"AUMC",
              { cite(u"MU"_s, u"MUAUTOR2"_s, 60), cite(u"CN"_s, u"CAAUTOR"_s, 60),
                  cite(u"CD"_s, u"CDCAAUTOR"_s, 60) } },
            u"Compositores", u"BB_MCOMPOSI", u"Compositor Musical", u"Selección de Compositores Musicales", u"discos",
            u"Búsqueda de Compositores Musicales", u"Total compositores:", nullptr,
            { u"Género", u"Género", u"Compositor", u"COMPOSITOR", u"MaExtEjMuCo-", {} } },
        { { u'D', u"DIRMUSICA", u"AuMuDiAbm-", u"AuMuDiAux-", u"AUMD", { cite(u"MU"_s, u"MUDIRECTOR"_s, 60) } },
            u"Directores", u"BB_MDIRECC", u"Director Musical", u"Selección de Directores Musicales", u"discos",
            u"Búsqueda de Directores Musicales", u"Total directores musicales:", nullptr,
            { u"Género", u"Género", u"Director musical", u"DIRECTOR", u"MaExtEjMuDi-", {} } },
        { { u'T', u"DIRCINE", u"AuViDiAbm-", u"AuViDiAux-", u"AUVD", { cite(u"VI"_s, u"VIDIRECTOR"_s, 60) } },
            u"Directores", u"BB_VDIRECC", u"Director de Cine", u"Selección de Directores de Cine", u"vídeos",
            u"Búsqueda de Directores de Cine", u"Total directores de cine:", nullptr,
            { u"Género", u"Género", u"Director de cine", u"DIRECTOR", u"MaExtEjCiVi-",
                { u"Actor"_s, u"VIACTOR"_s, 120 } } },
        { { u'R', u"ACTORES", u"AuViAcAbm-", u"AuViAcAux-", u"AUVA",
              { cite(u"VI"_s, u"VIACTOR"_s, 60), cite(u"VI"_s, u"VIACTRIZ"_s, 60) } },
            u"Actores/Actrices", u"BB_VACTOR", u"Actor/Actriz", u"Selección de Actores/Actrices", u"vídeos",
            u"Búsqueda de Actores/Actrices", u"Total actores/actrices:",
            u"Introduzca el Nombre del Nombre del Actor/Actriz",
            { u"Género", u"Género", u"Actor / Actriz", u"ACTOR", u"MaExtEjAcVi-", {} } },
        { { u'F', u"FOTOGRAFIA", u"AuViFoAbm-", u"AuViFoAux-", u"AUVF", { cite(u"VI"_s, u"VIFOTOGRA"_s, 60) } },
            u"Directores", u"BB_VFOTO", u"Director de Fotografía", u"Selección de Directores de Fotografía", u"vídeos",
            u"Búsqueda de Directores de Fotografía", u"Total directores de fotografía:", nullptr,
            { u"Materia", u"Género", u"Director de fotografia", u"FOTOGRAFIA", u"MaExtEjFoVi-", {} } },
    };
    for (const Row& row : rows) {
        RefList r = base(t, row.keys);
        const QString noun = QString::fromUtf16(row.noun);
        titles(r, u"un"_s, noun);
        messages(r, noun);
        r.label = QString::fromUtf16(row.label);
        r.titleBitmap = QString::fromUtf16(row.bitmap);
        r.pickerTitle = QString::fromUtf16(row.pickerTitle);
        r.deleteQuestion = u"Si borra este "_s + noun + u", se borrará en todos los "_s + QString::fromUtf16(row.items)
            + u" en que aparezca. ¿Está seguro de querer eliminarlo?"_s;
        r.searchPrompt = row.prompt ? QString::fromUtf16(row.prompt) : u"Introduzca el Nombre del "_s + noun;
        r.searchTitle = QString::fromUtf16(row.searchTitle);
        r.notFound = u"No encuentro ese "_s + noun + u'.';
        r.totalText = QString::fromUtf16(row.total);
        r.gridSubject = QString::fromUtf16(row.window.gridSubject);
        r.printSubject = QString::fromUtf16(row.window.printSubject);
        r.resultHeader = QString::fromUtf16(row.window.resultHeader);
        r.itemsTag = QString::fromUtf16(row.window.itemsTag);
        r.itemsSettingsPrefix = QString::fromUtf16(row.window.itemsPrefix);
        r.itemsInstead = row.window.instead;
        out.push_back(std::move(r));
    }
}

// ---------------------------------------------------------------------------
// Publishers: book publishers, record labels, film producers, software
// companies in editores.dbf.

void addPublishers(std::vector<RefList>& out)
{
    const TableTraits t { u"EDITORES"_s, u"ED"_s, u"ED"_s, u"editores"_s, u"EDTIPO"_s, u"EDNOMBRE"_s, u"EDNUMEJEM"_s,
        u"No hay ningún registro."_s, 30, true, false };
    // The books' publishers keep their items list's grid in a section of
    // their own; the others share the subjects'.
    struct Row {
        FiledKeys keys;
        const char16_t *label, *bitmap, *noun, *messageNoun, *pickerTitle, *items, *searchNoun, *total;
        const char16_t* printUsage; // null: the catalogue's usage header
    };
    const Row rows[] = {
        { { u'L', u"EDLIBROS", u"EdLiEdAbm-", u"EdLiEdAux-", u"EdExtEj",
              { cite(u"CL"_s, u"CLEDITOR"_s, 30, u"COLIBROS"_s) } },
            u"Editoriales", u"BB_LEDITOR", u"Editorial", u"Editorial", u"Selección de Editoriales", u"libros",
            u"Editorial", u"Total editores:", nullptr },
        { { u'D', u"EDDISCOS", u"EdMuPrAbm-", u"EdMuPrAux-", u"MaExtEj",
              { cite(u"VI"_s, u"VIBSOEDI"_s, 30), cite(u"CL"_s, u"CLEDITOR"_s, 30, u"CODISCOS"_s) } },
            u"Productoras", u"BB_MEDITOR", u"Productora de Discos", u"Productora de discos",
            u"Selección de Productoras de discos", u"discos", u"Productora de Discos", u"Total productoras:", nullptr },
        { { u'V', u"EDVIDEOS", u"EdViPrAbm-", u"EdViPrAux-", u"MaExtEj",
              { cite(u"CL"_s, u"CLEDITOR"_s, 30, u"COVIDEOS"_s) } },
            u"Productoras", u"BB_VEDITOR", u"Productora de Cine", u"Productora de cine",
            u"Selección de Productoras de cine", u"vídeos", u"Productora de Cine", u"Total productoras:", nullptr },
        { { u'S', u"EDSOFTWARE", u"EdSoCoAbm-", u"EdSoCoAux-", u"MaExtEj", {} }, u"Compañías", u"BB_SEDITOR",
            u"Compañía de Software", u"Compañía de software", u"Selección de Compañías de software", u"programas",
            u"Compañía de software", u"Total compañías de software:", u"Nº Software" },
    };
    for (const Row& row : rows) {
        RefList r = filed(t, row.keys, byHouseKind(row.keys.kind), &data::CatalogueDef::publisherField);
        const QString noun = QString::fromUtf16(row.noun);
        const QString searchNoun = QString::fromUtf16(row.searchNoun);
        titles(r, u"una"_s, noun);
        messages(r, QString::fromUtf16(row.messageNoun));
        r.label = QString::fromUtf16(row.label);
        r.titleBitmap = QString::fromUtf16(row.bitmap);
        r.pickerTitle = QString::fromUtf16(row.pickerTitle);
        r.deleteQuestion = u"Si borra esta "_s + noun + u", se borrará en todos los "_s + QString::fromUtf16(row.items)
            + u" en que aparezca. ¿Está seguro de querer eliminarla?"_s;
        r.searchPrompt = u"Introduzca el Nombre de la "_s + searchNoun;
        // "Editorial" -> "Editoriales", "Productora de Discos" -> "Productoras de Discos" ...
        const qsizetype space = searchNoun.indexOf(u' ');
        const QString head = space < 0 ? searchNoun : searchNoun.left(space);
        const QString tail = space < 0 ? QString() : searchNoun.mid(space);
        r.searchTitle = u"Búsqueda de "_s + head + (head.endsWith(u'l') ? u"es"_s : u"s"_s) + tail;
        r.notFound = u"No encuentro esa "_s + searchNoun;
        r.totalText = QString::fromUtf16(row.total);
        if (row.printUsage)
            r.printUsageHeader = QString::fromUtf16(row.printUsage);
        out.push_back(std::move(r));
    }
}

// ---------------------------------------------------------------------------
// Collections of books, discs and videos in colibros.dbf.

void addCollections(std::vector<RefList>& out)
{
    const TableTraits t { u"COLECCIONES"_s, u"CL"_s, u"CL"_s, u"colibros"_s, u"CLTIPO"_s, u"CLNOMBRE"_s, u"CLNUMEJEM"_s,
        u"No hay ninguna colección registrada."_s, 40, true, false };
    // The books' collections keep their items list's grid in a section of
    // their own; the others share the subjects'.
    struct Row {
        FiledKeys keys;
        const char16_t *of, *items;
    };
    const Row rows[] = {
        { { u'L', u"COLIBROS", u"ClLiClAbm-", u"ClLiClAux-", u"CLExtEj", {} }, u"Libros", u"libros" },
        { { u'D', u"CODISCOS", u"ClMuClAbm-", u"ClMuClAux-", u"MaExtEj", {} }, u"Discos", u"discos" },
        { { u'V', u"COVIDEOS", u"ClViClAbm-", u"ClViClAux-", u"MaExtEj", {} }, u"Vídeos", u"vídeos" },
    };
    for (const Row& row : rows) {
        RefList r = filed(t, row.keys, byHouseKind(row.keys.kind), &data::CatalogueDef::collectionField);
        const QString noun = u"Colección de "_s + QString::fromUtf16(row.of);
        titles(r, u"una"_s, noun);
        messages(r, noun);
        r.label = u"Colecciones"_s;
        r.titleBitmap = u"BB_LCOLECC"_s;
        r.pickerTitle = u"Selección de Colecciones de "_s + QString::fromUtf16(row.of);
        r.deleteQuestion = u"Si borra esta Colección, se borrará en todos los "_s + QString::fromUtf16(row.items)
            + u" en que aparezca. ¿Está seguro de querer eliminarla?"_s;
        r.searchPrompt = u"Introduzca el Nombre de la "_s + noun;
        r.searchTitle = u"Búsqueda de Colecciones de "_s + QString::fromUtf16(row.of);
        r.notFound = u"No encuentro esa "_s + noun + u'.';
        r.totalText = u"Total colecciones "_s;
        out.push_back(std::move(r));
    }
}

// ---------------------------------------------------------------------------
// Subjects (music genres for discs) in materias.dbf.

void addSubjects(std::vector<RefList>& out)
{
    // Every subject kind says "registrada" and "darla", the genres too.
    const TableTraits t { u"MATERIAS"_s, u"MA"_s, u"MA"_s, u"materias"_s, u"MATIPO"_s, u"MAMATERIA"_s, u"MANUMLIBR"_s,
        u"No hay ninguna materia registrada."_s, 30, true, true };
    struct Row {
        FiledKeys keys;
        const char16_t *label, *article, *titleNoun, *messageNoun, *pickerTitle, *deleteQuestion, *prompt, *searchTitle,
            *total;
        // The software subjects' command names the catalogue, not its
        // programs.
        const char16_t* itemsCommand; // null: the catalogue's
    };
    const Row rows[] = {
        { { u'L', u"LMATERIA", u"MaLiAbm-", u"MaAuxLi-", u"MaExtEj",
              { cite(u"AU"_s, u"AUMATERIA"_s, 30, u"ALL_LIBROS"_s),
                  cite(u"CL"_s, u"CLMATERIA"_s, 30, u"COLIBROS"_s) } },
            u"Materias", u"una", u"Materia de Libros", u"Materia de Libros", u"Selección de Materias de Libros",
            u"Si borra esta Materia, se borrará en todos los libros en que aparezca. ¿Está seguro de querer "
            u"eliminarla?",
            u"Introduzca el Materia de Libros", u"Búsqueda de Materias de Libros", u"Total materias de libros:",
            nullptr },
        { { u'M', u"MMATERIA", u"MaMuAbm-", u"MaAuxMu-", u"MaExtEj",
              { cite(u"CN"_s, u"CAMATERIA"_s, 40), cite(u"AU"_s, u"AUMATERIA"_s, 30, u"ALL_DISCOS"_s),
                  cite(u"CL"_s, u"CLMATERIA"_s, 30, u"CODISCOS"_s) } },
            u"Géneros", u"un", u"Género Musical", u"Género Musical", u"Selección de Géneros Musicales",
            u"Si borra este Género, se borrará en todos los discos y canciones en que aparezca. ¿Está seguro de querer "
            u"eliminarlo?",
            u"Introduzca el Nombre del Género Musical", u"Búsqueda de Géneros Musicales", u"Total géneros musicales:",
            nullptr },
        { { u'V', u"VMATERIA", u"MaViAbm-", u"MaAuxVi-", u"MaExtEj",
              { cite(u"AU"_s, u"AUMATERIA"_s, 30, u"ALL_VIDEOS"_s),
                  cite(u"CL"_s, u"CLMATERIA"_s, 30, u"COVIDEOS"_s) } },
            u"Materias", u"una", u"Materia de Vídeo", u"Materia de Vídeos", u"Selección de Materias de Vídeos",
            u"Si borra esta Materia, se borrará en todos los vídeos en que aparezca. ¿Está seguro de querer "
            u"eliminarla?",
            u"Introduzca el Nombre de la Materia de Vídeos", u"Búsqueda de Materias de Vídeos",
            u"Total materias de videos:", nullptr },
        { { u'S', u"SMATERIA", u"MaSoAbm-", u"MaAuxSo-", u"MaExtEj", {} }, u"Materias", u"una", u"Materia de Software",
            u"Materia de Software", u"Selección de Materias de Software",
            u"Si borra esta Materia, se borrará en todos los programas en que aparezca. ¿Está seguro de querer "
            u"eliminarla?",
            u"Introduzca el Nombre de la Materia de Software", u"Búsqueda de Materias de Software",
            u"Total materias de software:", u"Ver software" },
        { { u'I', u"IMATERIA", u"MaInAbm-", u"MaAuxIn-", u"MaExtEj", {} }, u"Materias", u"una", u"Materia de Internet",
            u"Materia de Internet", u"Selección de Materias de Internet",
            u"Si borra esta Materia, se borrará en todas las direcciones en que aparezca. ¿Está seguro de querer "
            u"eliminarla?",
            u"Introduzca el Nombre de la Materia de Internet", u"Búsqueda de Materias de Internet",
            u"Total materias de internet:", nullptr },
    };
    for (const Row& row : rows) {
        RefList r = filed(t, row.keys, byKind(row.keys.kind), &data::CatalogueDef::subjectField);
        titles(r, QString::fromUtf16(row.article), QString::fromUtf16(row.titleNoun));
        messages(r, QString::fromUtf16(row.messageNoun));
        r.label = QString::fromUtf16(row.label);
        r.titleBitmap = u"BB_MATERIAS"_s;
        r.pickerTitle = QString::fromUtf16(row.pickerTitle);
        r.deleteQuestion = QString::fromUtf16(row.deleteQuestion);
        r.searchPrompt = QString::fromUtf16(row.prompt);
        r.searchTitle = QString::fromUtf16(row.searchTitle);
        r.notFound = u"No se ha encontrado ninguna materia."_s;
        r.totalText = QString::fromUtf16(row.total);
        if (row.itemsCommand)
            r.itemsCommand = QString::fromUtf16(row.itemsCommand);
        out.push_back(std::move(r));
    }
}

// ---------------------------------------------------------------------------
// Locations of books, discs, videos and software in ubicaci.dbf.

void addLocations(std::vector<RefList>& out)
{
    const TableTraits t { u"UBICACIONES"_s, u"UB"_s, u"UB"_s, u"ubicaci"_s, u"UBTIPO"_s, u"UBUBICACI"_s, u"UBITEMS"_s,
        u"No hay ninguna ubicación registrada."_s, 60, true, true };
    struct Row {
        FiledKeys keys;
        const char16_t *of, *items, *total;
    };
    const Row rows[] = {
        { { u'L', u"LUBICACION", u"UbLiAbm-", u"UbAuxLi-", u"UbExtEj", {} }, u"Libros", u"libros",
            u"Total ubicaciones de libros:" },
        { { u'M', u"MUBICACION", u"UbMuAbm-", u"UbAuxMu-", u"UbExtEj", {} }, u"Discos", u"discos",
            u"Total ubicaciones de discos:" },
        { { u'V', u"VUBICACION", u"UbViAbm-", u"UbAuxVi-", u"UbExtEj", {} }, u"Vídeos", u"vídeos",
            u"Total ubicaciones de videos:" },
        { { u'S', u"SUBICACION", u"UbSoAbm-", u"UbAuxSo-", u"UbExtEj", {} }, u"Software", u"programas",
            u"Total ubicaciones de software:" },
    };
    for (const Row& row : rows) {
        RefList r = filed(t, row.keys, byKind(row.keys.kind), &data::CatalogueDef::locationField);
        const QString noun = u"Ubicación de "_s + QString::fromUtf16(row.of);
        titles(r, u"una"_s, noun);
        messages(r, noun);
        r.label = u"Ubicaciones"_s;
        r.titleBitmap = u"BB_UBICACIONES"_s;
        r.pickerTitle = u"Selección de Ubicaciones de "_s + QString::fromUtf16(row.of);
        r.deleteQuestion = u"Si borra esta Ubicación, se borrará en todos los "_s + QString::fromUtf16(row.items)
            + u" en que aparezca. ¿Está seguro de querer eliminarla?"_s;
        r.searchPrompt = u"Introduzca el Nombre de la "_s + noun;
        r.searchTitle = u"Búsqueda de Ubicaciones"_s;
        r.notFound = u"No se ha encontrado ninguna ubicación."_s;
        r.totalText = QString::fromUtf16(row.total);
        out.push_back(std::move(r));
    }
}

// ---------------------------------------------------------------------------
// Languages (idiomas.dbf) and disc media (soporte.dbf): one list per table,
// no kind, no usage counter, and a printed list without a closing line.

void addLanguages(std::vector<RefList>& out)
{
    const TableTraits t { u"IDIOMAS"_s, u"ID"_s, u"ID"_s, u"idiomas"_s, {}, u"IDIOMA"_s, {},
        u"No hay ningún idioma registrado."_s, 15, false, false };
    // Every catalogue's language field, the discs' songs and their tracks
    // right after the discs'.
    std::vector<CitingField> citing;
    const data::CatalogueDef* discs = data::catalogueByAlias("MU");
    for (const data::CatalogueDef& c : data::catalogues()) {
        if (!c.languageField.empty())
            citing.push_back(citeOwn(c, c.languageField));
        if (&c == discs) {
            citing.push_back(cite(u"CN"_s, u"CAIDIOMA"_s, 15));
            citing.push_back(cite(u"CD"_s, u"CDCAIDIOMA"_s, 15));
        }
    }
    RefList r = base(t, { 0, u"IDIOMA", u"IdAbm-", u"IdAux-", u"ID", citing });
    titles(r, u"un"_s, u"Idioma"_s);
    messages(r, u"Idioma"_s);
    r.label = u"Idiomas"_s;
    r.titleBitmap = u"BB_TABLAS"_s;
    r.pickerTitle = u"Selección de Idiomas"_s;
    r.deleteQuestion = u"Si borra este Idioma, se borrará en todos los ficheros en que aparezca. ¿Está seguro de "
                       u"querer eliminarlo?"_s;
    r.searchPrompt = u"Introduzca el Idioma"_s;
    r.searchTitle = u"Búsqueda de Idiomas"_s;
    r.notFound = u"No encuentro ese idioma."_s;
    r.renameWaitText = u"Revisando el fichero de idiomas. Espere un momento..."_s;
    r.deleteWaitText = u"Revisando el fichero de Idiomas. Espere un momento..."_s;
    out.push_back(std::move(r));
}

void addDiscMedia(std::vector<RefList>& out)
{
    const TableTraits t { u"SOPORTES"_s, u"SM"_s, u"SM"_s, u"soporte"_s, {}, u"SMSOPORTE"_s, {},
        u"No hay ningún soporte registrado."_s, 20, false, false };
    RefList r = base(t, { 0, u"SOPORTE", u"SmAbm-", u"SmAux-", u"SM", { cite(u"MU"_s, u"MUSOPTXT"_s, 20) } });
    titles(r, u"un"_s, u"Soporte"_s);
    messages(r, u"Soporte"_s);
    r.label = u"Soportes"_s;
    r.titleBitmap = u"BB_SOPORTES"_s;
    r.pickerTitle = u"Selección de Soportes"_s;
    r.deleteQuestion = u"Si borra este soporte, se borrará en todos los discos en que aparezca. ¿Está seguro de "
                       u"querer eliminarlo?"_s;
    r.searchPrompt = u"Introduzca el Soporte"_s;
    r.searchTitle = u"Búsqueda de Soportes"_s; // the search dialog's title, like the other lists'
    r.notFound = u"No encuentro ese soporte."_s;
    r.renameWaitText = u"Revisando el fichero de soportes. Espere un momento..."_s;
    r.deleteWaitText = r.renameWaitText;
    out.push_back(std::move(r));
}

// ---------------------------------------------------------------------------
// Leisure categories in categori.dbf: one kind, "O", whose name tag TODOS
// holds every category whatever its kind; contacts, owners and purchase
// centres alike name them.

void addLeisureCategories(std::vector<RefList>& out)
{
    const TableTraits t { u"CATEGORIAS"_s, u"CA"_s, u"CA"_s, u"categori"_s, u"TIPO"_s, u"CATEGORIA"_s, {},
        u"No hay ninguna categoría registrada."_s, 30, true, false };
    RefList r = base(t, { u'O', u"TODOS", u"CaOcAbm-", u"CaOcAux-", u"CA", { cite(u"AG"_s, u"PEOCATEGOR"_s, 30) } });
    titles(r, u"una"_s, u"Categoría de Ocio"_s);
    messages(r, u"Categoría de Ocio"_s);
    r.label = u"Categorias de ocio"_s;
    r.titleBitmap = u"BB_TABLAS"_s;
    r.pickerTitle = u"Selección de Categorías de Ocio"_s;
    r.deleteQuestion = u"Si borra esta Categoría, se borrará en todos los ficheros en que aparezca. ¿Está seguro de "
                       u"querer eliminarla?"_s;
    r.searchPrompt = u"Introduzca el Nombre de la Categoría de Ocio"_s;
    r.searchTitle = u"Búsqueda de Categorías de Ocio"_s;
    r.notFound = u"No encuentro esa Categoría de Ocio."_s;
    out.push_back(std::move(r));
}

// ---------------------------------------------------------------------------
// The address book (agenda.dbf): owners P and contacts C (module AGENDA),
// purchase centres O (module CCOMPRAS). Items cite owners in their owner
// fields, contacts in their borrower fields and in the loan book, purchase
// centres in their supplier fields.

void addAddressBook(std::vector<RefList>& out)
{
    const TableTraits agenda { u"AGENDA"_s, u"AG"_s, u"AG"_s, u"agenda"_s, {}, u"PENOMBRE"_s, {}, {}, 50, false,
        false };
    const TableTraits centres { u"CCOMPRAS"_s, u"CC"_s, u"AG"_s, u"agenda"_s, {}, u"PENOMBRE"_s, {}, {}, 50, false,
        false };
    // The loan book names a borrower as the item's borrower field holds it.
    CitingField loanBook = cite(u"NO"_s, u"NOAQUIEN"_s, 50);
    loanBook.cutWidth = 30;
    loanBook.renameOnly = true;
    loanBook.loan = true;
    // The contacts lend: the borrower field of every catalogue that lends
    // cites them, and the loan book.
    std::vector<CitingField> borrowers;
    for (const data::CatalogueDef& c : data::catalogues())
        if (c.lends()) {
            borrowers.push_back(citeOwn(c, c.borrowerField));
            borrowers.back().loan = true;
        }
    borrowers.push_back(loanBook);
    // Every catalogue that has one cites its owner and its purchase centre.
    std::vector<CitingField> owners, suppliers;
    for (const data::CatalogueDef& c : data::catalogues()) {
        if (!c.ownerField.empty())
            owners.push_back(citeOwn(c, c.ownerField));
        if (!c.supplierField.empty())
            suppliers.push_back(citeOwn(c, c.supplierField));
    }
    struct Row {
        const TableTraits* table;
        ListKeys keys;
        bool owner, centre; // the role flags of a new entry
        const char16_t *label, *bitmap, *noun, *titleNoun, *deleteNoun, *emptyMessage, *pickerTitle, *searchNoun,
            *searchTitle, *notFound, *total;
    };
    const Row rows[] = {
        { &agenda, { u'P', u"PROPIETARIOS", u"AgPAbm-", u"AgAuxPr-", u"AGP", owners }, true, false, u"Propietarios",
            u"BB_PROPIET", u"Propietario", u"Propietario", u"Propietario", u"No hay ningún propietario registrado.",
            u"Selección de Propietarios", u"Propietario", u"Búsqueda de Propietarios", u"No encuentro ese Propietario.",
            u"Total propietarios: " },
        { &agenda, { u'C', u"CONTACTOS", u"AgCAbm-", u"AgAuxTo-", u"AGC", borrowers }, false, false, u"Contactos",
            u"BB_AGENDA", u"Contacto", u"Contacto", u"Contacto", u"No hay ningún contacto registrado.",
            u"Selección de Contactos de la Agenda", u"Contacto", u"Búsqueda de Contactos",
            u"No encuentro ese Contacto.", u"Total contactos: " },
        { &centres, { u'O', u"COMPRAS", u"AgOAbm-", u"AgAuxCm-", u"AGO", suppliers }, false, true, u"Compras",
            u"BB_COMPRA", u"Centro de Compra", u"centro de compras", u"Centro de Compras",
            u"No hay ningún centro de compras registrado.", u"Selección de Centros de Compra", u"Centro de Compra",
            u"Búsqueda de Centros de Compra", u"No encuentro ese Centro de compra.", u"Total centros de compra: " },
    };
    for (const Row& row : rows) {
        RefList r = base(*row.table, row.keys);
        titles(r, u"un"_s, QString::fromUtf16(row.titleNoun));
        messages(r, QString::fromUtf16(row.noun));
        r.roleFlags = { { u"PEPROPIET"_s, row.owner }, { u"PECOMPRAS"_s, row.centre } };
        r.label = QString::fromUtf16(row.label);
        r.titleBitmap = QString::fromUtf16(row.bitmap);
        r.emptyMessage = QString::fromUtf16(row.emptyMessage);
        r.pickerTitle = QString::fromUtf16(row.pickerTitle);
        r.deleteQuestion = u"Si borra este "_s + QString::fromUtf16(row.deleteNoun)
            + u", se borrará en todos los ficheros en que aparezca. ¿Está seguro de querer eliminarlo?"_s;
        r.searchPrompt = u"Introduzca el Nombre del "_s + QString::fromUtf16(row.searchNoun);
        r.searchTitle = QString::fromUtf16(row.searchTitle);
        r.notFound = QString::fromUtf16(row.notFound);
        r.totalText = QString::fromUtf16(row.total);
        r.renameWaitTitledWithVersion = true;
        out.push_back(std::move(r));
    }
    // The contacts' duplicate title reads as the program has always shown it.
    out[out.size() - 2].titleDup = u"Duplicarr un Contacto"_s;
}

} // namespace

const std::vector<RefList>& refLists()
{
    static const std::vector<RefList> lists = [] {
        std::vector<RefList> out;
        addPersons(out);
        addPublishers(out);
        addCollections(out);
        addSubjects(out);
        addLocations(out);
        addLanguages(out);
        addDiscMedia(out);
        addLeisureCategories(out);
        addAddressBook(out);
        return out;
    }();
    return lists;
}

const RefList* findRefList(const QString& alias, QChar kind)
{
    // A blank letter is no letter: it finds a table's only list, never a kind.
    const QChar k = kind == u' ' ? QChar() : kind.toUpper();
    for (const RefList& r : refLists())
        if (r.kind == k && r.alias.compare(alias, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

} // namespace reference
