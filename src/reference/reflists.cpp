#include "reference/reflists.h"

#include <iterator>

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

RefList base(const TableTraits& t, QChar kind)
{
    RefList r;
    r.module = t.module;
    r.prefix = t.prefix;
    r.alias = t.alias;
    r.table = t.table;
    r.kind = kind;
    r.kindField = t.kindField;
    r.nameField = t.nameField;
    r.nameWidth = t.nameWidth;
    r.counterField = t.counterField;
    r.emptyMessage = t.emptyMessage;
    r.feminine = t.feminine;
    r.cascadeOnlyWhenUsed = t.cascadeOnlyWhenUsed;
    return r;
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

// ---------------------------------------------------------------------------
// Persons: seven roles in autores.dbf.

void addPersons(std::vector<RefList>& out)
{
    const TableTraits t { u"AUTORES"_s, u"AU"_s, u"AU"_s, u"autores"_s, u"AUCATEGOR"_s, u"AUNOMBRE"_s, u"AUNUMEJEM"_s,
        u"No hay ningún registro."_s, 60, false, false };
    struct Row {
        char16_t kind;
        const char16_t *tag, *label, *bitmap, *settings, *picker, *noun, *pickerTitle, *items, *searchTitle, *reportKey,
            *total;
        const char16_t* prompt; // null: "Introduzca el Nombre del " + noun
        std::vector<CitingField> citing;
    };
    const Row rows[] = {
        { u'E', u"ESCRITORES", u"Escritores", u"BB_LAUTOR", u"AuLiEsAbm-", u"AuLiEsAux-", u"Escritor",
            u"Selección de Escritores", u"libros", u"Búsqueda de Escritores", u"AULI", u"Total escritores:", nullptr,
            { cite(u"LI"_s, u"LIAUTOR"_s, 60) } },
        { u'I', u"INTERPRETES", u"Intérpretes", u"BB_MINTERP", u"AuMuInAbm-", u"AuMuInAux-", u"Intérprete Musical",
            u"Selección de Intérpretes Musicales", u"discos", u"Búsqueda de Intérpretes Musicales", u"AUMI",
            u"Total intérpretes musicales:", nullptr,
            { cite(u"MU"_s, u"MUAUTOR"_s, 60), cite(u"CD"_s, u"CDMUINTERP"_s, 60), cite(u"VI"_s, u"VIBSOAUT"_s, 60) } },
        { u'C', u"COMPOSITORES", u"Compositores", u"BB_MCOMPOSI", u"AuMuCoAbm-", u"AuMuCoAux-", u"Compositor Musical",
            u"Selección de Compositores Musicales", u"discos", u"Búsqueda de Compositores Musicales", u"AUMC",
            u"Total compositores:", nullptr,
            { cite(u"MU"_s, u"MUAUTOR2"_s, 60), cite(u"CN"_s, u"CAAUTOR"_s, 60), cite(u"CD"_s, u"CDCAAUTOR"_s, 60) } },
        { u'D', u"DIRMUSICA", u"Directores", u"BB_MDIRECC", u"AuMuDiAbm-", u"AuMuDiAux-", u"Director Musical",
            u"Selección de Directores Musicales", u"discos", u"Búsqueda de Directores Musicales", u"AUMD",
            u"Total directores musicales:", nullptr, { cite(u"MU"_s, u"MUDIRECTOR"_s, 60) } },
        { u'T', u"DIRCINE", u"Directores", u"BB_VDIRECC", u"AuViDiAbm-", u"AuViDiAux-", u"Director de Cine",
            u"Selección de Directores de Cine", u"vídeos", u"Búsqueda de Directores de Cine", u"AUVD",
            u"Total directores de cine:", nullptr, { cite(u"VI"_s, u"VIDIRECTOR"_s, 60) } },
        { u'R', u"ACTORES", u"Actores/Actrices", u"BB_VACTOR", u"AuViAcAbm-", u"AuViAcAux-", u"Actor/Actriz",
            u"Selección de Actores/Actrices", u"vídeos", u"Búsqueda de Actores/Actrices", u"AUVA",
            u"Total actores/actrices:", u"Introduzca el Nombre del Nombre del Actor/Actriz",
            { cite(u"VI"_s, u"VIACTOR"_s, 60), cite(u"VI"_s, u"VIACTRIZ"_s, 60) } },
        { u'F', u"FOTOGRAFIA", u"Directores", u"BB_VFOTO", u"AuViFoAbm-", u"AuViFoAux-", u"Director de Fotografía",
            u"Selección de Directores de Fotografía", u"vídeos", u"Búsqueda de Directores de Fotografía", u"AUVF",
            u"Total directores de fotografía:", nullptr, { cite(u"VI"_s, u"VIFOTOGRA"_s, 60) } },
    };
    for (const Row& row : rows) {
        RefList r = base(t, QChar(row.kind));
        const QString noun = QString::fromUtf16(row.noun);
        titles(r, u"un"_s, noun);
        r.nameTag = QString::fromUtf16(row.tag);
        r.label = QString::fromUtf16(row.label);
        r.titleBitmap = QString::fromUtf16(row.bitmap);
        r.settingsPrefix = QString::fromUtf16(row.settings);
        r.pickerPrefix = QString::fromUtf16(row.picker);
        r.alreadyPresent = noun + u" ya registrado."_s;
        r.notPresent = noun + u" no registrado."_s;
        r.pickerTitle = QString::fromUtf16(row.pickerTitle);
        r.deleteQuestion = u"Si borra este "_s + noun + u", se borrará en todos los "_s + QString::fromUtf16(row.items)
            + u" en que aparezca. ¿Está seguro de querer eliminarlo?"_s;
        r.searchPrompt = row.prompt ? QString::fromUtf16(row.prompt) : u"Introduzca el Nombre del "_s + noun;
        r.searchTitle = QString::fromUtf16(row.searchTitle);
        r.notFound = u"No encuentro ese "_s + noun + u'.';
        r.reportKey = QString::fromUtf16(row.reportKey);
        r.totalText = QString::fromUtf16(row.total);
        r.citing = row.citing;
        out.push_back(std::move(r));
    }
    // The completion lists of the persons: writers AuLi, music AuM?, videos AuV?.
    const char16_t* keys[] = { u"AuLi", u"AuMI", u"AuMC", u"AuMD", u"AuVT", u"AuVR", u"AuVF" };
    const size_t first = out.size() - std::size(keys);
    for (size_t i = 0; i < std::size(keys); ++i)
        out[first + i].cacheKey = QString::fromUtf16(keys[i]);
}

// ---------------------------------------------------------------------------
// Publishers: book publishers, record labels, film producers, software
// companies in editores.dbf.

void addPublishers(std::vector<RefList>& out)
{
    const TableTraits t { u"EDITORES"_s, u"ED"_s, u"ED"_s, u"editores"_s, u"EDTIPO"_s, u"EDNOMBRE"_s, u"EDNUMEJEM"_s,
        u"No hay ningún registro."_s, 30, true, false };
    struct Row {
        char16_t kind;
        const char16_t *tag, *label, *bitmap, *settings, *picker, *cache, *noun, *messageNoun, *pickerTitle, *items,
            *searchNoun, *reportKey, *total;
        std::vector<CitingField> citing;
    };
    const Row rows[] = {
        { u'L', u"EDLIBROS", u"Editoriales", u"BB_LEDITOR", u"EdLiEdAbm-", u"EdLiEdAux-", u"EdLi", u"Editorial",
            u"Editorial", u"Selección de Editoriales", u"libros", u"Editorial", u"EDLI", u"Total editores:",
            { cite(u"LI"_s, u"LIEDITOR"_s, 38), cite(u"CL"_s, u"CLEDITOR"_s, 30, u"COLIBROS"_s) } },
        { u'D', u"EDDISCOS", u"Productoras", u"BB_MEDITOR", u"EdMuPrAbm-", u"EdMuPrAux-", u"EdMu",
            u"Productora de Discos", u"Productora de discos", u"Selección de Productoras de discos", u"discos",
            u"Productora de Discos", u"EDDI", u"Total productoras:",
            { cite(u"MU"_s, u"MUEDITOR"_s, 40), cite(u"VI"_s, u"VIBSOEDI"_s, 30),
                cite(u"CL"_s, u"CLEDITOR"_s, 30, u"CODISCOS"_s) } },
        { u'V', u"EDVIDEOS", u"Productoras", u"BB_VEDITOR", u"EdViPrAbm-", u"EdViPrAux-", u"EdVi",
            u"Productora de Cine", u"Productora de cine", u"Selección de Productoras de cine", u"vídeos",
            u"Productora de Cine", u"EDVI", u"Total productoras:",
            { cite(u"VI"_s, u"VIPRODUCT"_s, 30), cite(u"CL"_s, u"CLEDITOR"_s, 30, u"COVIDEOS"_s) } },
        { u'S', u"EDSOFTWARE", u"Compañías", u"BB_SEDITOR", u"EdSoCoAbm-", u"EdSoCoAux-", u"EdSo",
            u"Compañía de Software", u"Compañía de software", u"Selección de Compañías de software", u"programas",
            u"Compañía de software", u"EDSO", u"Total compañías de software:", { cite(u"SO"_s, u"SOEDITOR"_s, 40) } },
    };
    for (const Row& row : rows) {
        RefList r = base(t, QChar(row.kind));
        const QString noun = QString::fromUtf16(row.noun);
        const QString messageNoun = QString::fromUtf16(row.messageNoun);
        const QString searchNoun = QString::fromUtf16(row.searchNoun);
        titles(r, u"una"_s, noun);
        r.nameTag = QString::fromUtf16(row.tag);
        r.label = QString::fromUtf16(row.label);
        r.titleBitmap = QString::fromUtf16(row.bitmap);
        r.settingsPrefix = QString::fromUtf16(row.settings);
        r.pickerPrefix = QString::fromUtf16(row.picker);
        r.cacheKey = QString::fromUtf16(row.cache);
        r.alreadyPresent = messageNoun + u" ya registrada."_s;
        r.notPresent = messageNoun + u" no registrada."_s;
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
        r.reportKey = QString::fromUtf16(row.reportKey);
        r.totalText = QString::fromUtf16(row.total);
        r.citing = row.citing;
        out.push_back(std::move(r));
    }
}

// ---------------------------------------------------------------------------
// Collections of books, discs and videos in colibros.dbf.

void addCollections(std::vector<RefList>& out)
{
    const TableTraits t { u"COLECCIONES"_s, u"CL"_s, u"CL"_s, u"colibros"_s, u"CLTIPO"_s, u"CLNOMBRE"_s, u"CLNUMEJEM"_s,
        u"No hay ninguna colección registrada."_s, 40, true, false };
    struct Row {
        char16_t kind;
        const char16_t *tag, *settings, *picker, *cache, *of, *items, *reportKey;
        CitingField citing;
    };
    const Row rows[] = {
        { u'L', u"COLIBROS", u"ClLiClAbm-", u"ClLiClAux-", u"ClLi", u"Libros", u"libros", u"CLLI",
            cite(u"LI"_s, u"LICOLECC"_s, 40) },
        { u'D', u"CODISCOS", u"ClMuClAbm-", u"ClMuClAux-", u"ClMu", u"Discos", u"discos", u"CLDI",
            cite(u"MU"_s, u"MUCOLECC"_s, 40) },
        { u'V', u"COVIDEOS", u"ClViClAbm-", u"ClViClAux-", u"ClVi", u"Vídeos", u"vídeos", u"CLVI",
            cite(u"VI"_s, u"VICOLECC"_s, 40) },
    };
    for (const Row& row : rows) {
        RefList r = base(t, QChar(row.kind));
        const QString noun = u"Colección de "_s + QString::fromUtf16(row.of);
        titles(r, u"una"_s, noun);
        r.nameTag = QString::fromUtf16(row.tag);
        r.label = u"Colecciones"_s;
        r.titleBitmap = u"BB_LCOLECC"_s;
        r.settingsPrefix = QString::fromUtf16(row.settings);
        r.pickerPrefix = QString::fromUtf16(row.picker);
        r.cacheKey = QString::fromUtf16(row.cache);
        r.alreadyPresent = noun + u" ya registrada."_s;
        r.notPresent = noun + u" no registrada."_s;
        r.pickerTitle = u"Selección de Colecciones de "_s + QString::fromUtf16(row.of);
        r.deleteQuestion = u"Si borra esta Colección, se borrará en todos los "_s + QString::fromUtf16(row.items)
            + u" en que aparezca. ¿Está seguro de querer eliminarla?"_s;
        r.searchPrompt = u"Introduzca el Nombre de la "_s + noun;
        r.searchTitle = u"Búsqueda de Colecciones de "_s + QString::fromUtf16(row.of);
        r.notFound = u"No encuentro esa "_s + noun + u'.';
        r.reportKey = QString::fromUtf16(row.reportKey);
        r.totalText = u"Total colecciones "_s;
        r.citing = { row.citing };
        out.push_back(std::move(r));
    }
}

// ---------------------------------------------------------------------------
// Subjects (music genres for discs) in materias.dbf.

void addSubjects(std::vector<RefList>& out)
{
    const TableTraits t { u"MATERIAS"_s, u"MA"_s, u"MA"_s, u"materias"_s, u"MATIPO"_s, u"MAMATERIA"_s, u"MANUMLIBR"_s,
        u"No hay ninguna materia registrada."_s, 30, true, true };
    struct Row {
        char16_t kind;
        const char16_t *tag, *label, *settings, *picker, *cache, *article, *titleNoun, *messageNoun, *pickerTitle,
            *deleteQuestion, *prompt, *searchTitle, *reportKey, *total;
        std::vector<CitingField> citing;
    };
    const Row rows[] = {
        { u'L', u"LMATERIA", u"Materias", u"MaLiAbm-", u"MaAuxLi-", u"MaLi", u"una", u"Materia de Libros",
            u"Materia de Libros", u"Selección de Materias de Libros",
            u"Si borra esta Materia, se borrará en todos los libros en que aparezca. ¿Está seguro de querer "
            u"eliminarla?",
            u"Introduzca el Materia de Libros", u"Búsqueda de Materias de Libros", u"MALI",
            u"Total materias de libros:",
            { cite(u"LI"_s, u"LIMATERIA"_s, 30), cite(u"AU"_s, u"AUMATERIA"_s, 30, u"ALL_LIBROS"_s),
                cite(u"CL"_s, u"CLMATERIA"_s, 30, u"COLIBROS"_s) } },
        { u'M', u"MMATERIA", u"Géneros", u"MaMuAbm-", u"MaAuxMu-", u"MaMu", u"un", u"Género Musical", u"Género Musical",
            u"Selección de Géneros Musicales",
            u"Si borra este Género, se borrará en todos los discos y canciones en que aparezca. ¿Está seguro de querer "
            u"eliminarlo?",
            u"Introduzca el Nombre del Género Musical", u"Búsqueda de Géneros Musicales", u"MADI",
            u"Total géneros musicales:",
            { cite(u"MU"_s, u"MUMATERIA"_s, 30), cite(u"CN"_s, u"CAMATERIA"_s, 40),
                cite(u"AU"_s, u"AUMATERIA"_s, 30, u"ALL_DISCOS"_s),
                cite(u"CL"_s, u"CLMATERIA"_s, 30, u"CODISCOS"_s) } },
        { u'V', u"VMATERIA", u"Materias", u"MaViAbm-", u"MaAuxVi-", u"MaVi", u"una", u"Materia de Vídeo",
            u"Materia de Vídeos", u"Selección de Materias de Vídeos",
            u"Si borra esta Materia, se borrará en todos los vídeos en que aparezca. ¿Está seguro de querer "
            u"eliminarla?",
            u"Introduzca el Nombre de la Materia de Vídeos", u"Búsqueda de Materias de Vídeos", u"MAVI",
            u"Total materias de videos:",
            { cite(u"VI"_s, u"VIMATERIA"_s, 30), cite(u"AU"_s, u"AUMATERIA"_s, 30, u"ALL_VIDEOS"_s),
                cite(u"CL"_s, u"CLMATERIA"_s, 30, u"COVIDEOS"_s) } },
        { u'S', u"SMATERIA", u"Materias", u"MaSoAbm-", u"MaAuxSo-", u"MaSo", u"una", u"Materia de Software",
            u"Materia de Software", u"Selección de Materias de Software",
            u"Si borra esta Materia, se borrará en todos los programas en que aparezca. ¿Está seguro de querer "
            u"eliminarla?",
            u"Introduzca el Nombre de la Materia de Software", u"Búsqueda de Materias de Software", u"MASO",
            u"Total materias de software:", { cite(u"SO"_s, u"SOMATERIA"_s, 30) } },
        { u'I', u"IMATERIA", u"Materias", u"MaInAbm-", u"MaAuxIn-", u"MaIn", u"una", u"Materia de Internet",
            u"Materia de Internet", u"Selección de Materias de Internet",
            u"Si borra esta Materia, se borrará en todas las direcciones en que aparezca. ¿Está seguro de querer "
            u"eliminarla?",
            u"Introduzca el Nombre de la Materia de Internet", u"Búsqueda de Materias de Internet", u"MAIN",
            u"Total materias de internet:", { cite(u"IN"_s, u"INMATERIA"_s, 30) } },
    };
    for (const Row& row : rows) {
        RefList r = base(t, QChar(row.kind));
        const QString messageNoun = QString::fromUtf16(row.messageNoun);
        titles(r, QString::fromUtf16(row.article), QString::fromUtf16(row.titleNoun));
        r.nameTag = QString::fromUtf16(row.tag);
        r.label = QString::fromUtf16(row.label);
        r.titleBitmap = u"BB_MATERIAS"_s;
        r.settingsPrefix = QString::fromUtf16(row.settings);
        r.pickerPrefix = QString::fromUtf16(row.picker);
        r.cacheKey = QString::fromUtf16(row.cache);
        // Every subject kind says "registrada" and "darla", the genres too.
        r.alreadyPresent = messageNoun + u" ya registrada."_s;
        r.notPresent = messageNoun + u" no registrada."_s;
        r.pickerTitle = QString::fromUtf16(row.pickerTitle);
        r.deleteQuestion = QString::fromUtf16(row.deleteQuestion);
        r.searchPrompt = QString::fromUtf16(row.prompt);
        r.searchTitle = QString::fromUtf16(row.searchTitle);
        r.notFound = u"No se ha encontrado ninguna materia."_s;
        r.reportKey = QString::fromUtf16(row.reportKey);
        r.totalText = QString::fromUtf16(row.total);
        r.citing = row.citing;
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
        char16_t kind;
        const char16_t *tag, *settings, *picker, *cache, *of, *items, *reportKey, *total;
        CitingField citing;
    };
    const Row rows[] = {
        { u'L', u"LUBICACION", u"UbLiAbm-", u"UbAuxLi-", u"UbLi", u"Libros", u"libros", u"UBLI",
            u"Total ubicaciones de libros:", cite(u"LI"_s, u"LIUBICACI"_s, 60) },
        { u'M', u"MUBICACION", u"UbMuAbm-", u"UbAuxMu-", u"UbMu", u"Discos", u"discos", u"UBDI",
            u"Total ubicaciones de discos:", cite(u"MU"_s, u"MUUBICACI"_s, 60) },
        { u'V', u"VUBICACION", u"UbViAbm-", u"UbAuxVi-", u"UbVi", u"Vídeos", u"vídeos", u"UBVI",
            u"Total ubicaciones de videos:", cite(u"VI"_s, u"VIUBICACI"_s, 60) },
        { u'S', u"SUBICACION", u"UbSoAbm-", u"UbAuxSo-", u"UbSo", u"Software", u"programas", u"UBSO",
            u"Total ubicaciones de software:", cite(u"SO"_s, u"SOGUARDADO"_s, 40) },
    };
    for (const Row& row : rows) {
        RefList r = base(t, QChar(row.kind));
        const QString noun = u"Ubicación de "_s + QString::fromUtf16(row.of);
        titles(r, u"una"_s, noun);
        r.nameTag = QString::fromUtf16(row.tag);
        r.label = u"Ubicaciones"_s;
        r.titleBitmap = u"BB_UBICACIONES"_s;
        r.settingsPrefix = QString::fromUtf16(row.settings);
        r.pickerPrefix = QString::fromUtf16(row.picker);
        r.cacheKey = QString::fromUtf16(row.cache);
        r.alreadyPresent = noun + u" ya registrada."_s;
        r.notPresent = noun + u" no registrada."_s;
        r.pickerTitle = u"Selección de Ubicaciones de "_s + QString::fromUtf16(row.of);
        r.deleteQuestion = u"Si borra esta Ubicación, se borrará en todos los "_s + QString::fromUtf16(row.items)
            + u" en que aparezca. ¿Está seguro de querer eliminarla?"_s;
        r.searchPrompt = u"Introduzca el Nombre de la "_s + noun;
        r.searchTitle = u"Búsqueda de Ubicaciones"_s;
        r.notFound = u"No se ha encontrado ninguna ubicación."_s;
        r.reportKey = QString::fromUtf16(row.reportKey);
        r.totalText = QString::fromUtf16(row.total);
        r.citing = { row.citing };
        out.push_back(std::move(r));
    }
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
        return out;
    }();
    return lists;
}

const RefList* findRefList(const QString& alias, QChar kind)
{
    const QChar k = kind.toUpper();
    for (const RefList& r : refLists())
        if (r.kind == k && r.alias.compare(alias, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

} // namespace reference
