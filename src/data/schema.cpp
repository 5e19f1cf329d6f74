// The table declarations. Fields stand in file order; tags stand in the order
// the re-index creates them, which is the order they stand in the index file.
#include "data/schema.h"

#include <algorithm>

namespace data {

namespace {

constexpr dbf::FieldType C = dbf::FieldType::character;
constexpr dbf::FieldType N = dbf::FieldType::numeric;
constexpr dbf::FieldType D = dbf::FieldType::date;
constexpr dbf::FieldType L = dbf::FieldType::logical;
constexpr dbf::FieldType M = dbf::FieldType::memo;

// ---------------------------------------------------------------------------
// Fields.

constexpr FieldDef kAgendaFields[] = {
    { "PENOMBRE", C, 50, 0 },
    { "PENOTAS", M, 10, 0 },
    { "PEDIBU", N, 1, 0 },
    { "PETELEFO", C, 20, 0 },
    { "PEOTROS", C, 40, 0 },
    { "PEPROPIET", L, 1, 0 },
    { "PECOMPRAS", L, 1, 0 },
    { "PEPERSONAL", L, 1, 0 },
    { "PENEGOCIOS", L, 1, 0 },
    { "PEOCIO", L, 1, 0 },
    { "PEPDIRECC", C, 40, 0 },
    { "PEPCODPOS", C, 5, 0 },
    { "PEPLOCALI", C, 30, 0 },
    { "PEPTELEFO1", C, 20, 0 },
    { "PEPTELEFO2", C, 20, 0 },
    { "PEPFAX", C, 20, 0 },
    { "PEPEMAIL", C, 40, 0 },
    { "PEPURL", C, 60, 0 },
    { "PEPFCHNAC", D, 8, 0 },
    { "PEPNACINS", L, 1, 0 },
    { "PEPFCHANIV", D, 8, 0 },
    { "PEPANYINS", L, 1, 0 },
    { "PEPCONY", C, 40, 0 },
    { "PENEMPRESA", C, 50, 0 },
    { "PENCONTAC", C, 50, 0 },
    { "PENDIRECC", C, 40, 0 },
    { "PENCODPOS", C, 5, 0 },
    { "PENLOCALI", C, 30, 0 },
    { "PENTELEFO1", C, 20, 0 },
    { "PENTELEFO2", C, 20, 0 },
    { "PENFAX", C, 20, 0 },
    { "PENEMAIL", C, 40, 0 },
    { "PENURL", C, 60, 0 },
    { "PEOCATEGOR", C, 30, 0 },
    { "PEODIRECC", C, 40, 0 },
    { "PEOCODPOS", C, 5, 0 },
    { "PEOLOCALI", C, 30, 0 },
    { "PEOTELEFO1", C, 20, 0 },
    { "PEOTELEFO2", C, 20, 0 },
    { "PEOFAX", C, 20, 0 },
    { "PEOEMAIL", C, 40, 0 },
    { "PEOURL", C, 60, 0 },
};

constexpr FieldDef kAutoresFields[] = {
    { "AUCATEGOR", C, 1, 0 },
    { "AUNOMBRE", C, 60, 0 },
    { "AUMATERIA", C, 30, 0 },
    { "AUNOTAS", C, 255, 0 },
    { "AUDIRECC", C, 50, 0 },
    { "AUTELEFONO", C, 30, 0 },
    { "AULOCALI", C, 50, 0 },
    { "AUPAIS", C, 30, 0 },
    { "AUEMAIL", C, 50, 0 },
    { "AUURL", C, 50, 0 },
    { "AUNUMEJEM", N, 6, 0 },
};

constexpr FieldDef kCategoriFields[] = {
    { "TIPO", C, 1, 0 },
    { "CATEGORIA", C, 30, 0 },
};

constexpr FieldDef kIdiomasFields[] = {
    { "IDIOMA", C, 15, 0 },
};

constexpr FieldDef kSoporteFields[] = {
    { "SMSOPORTE", C, 20, 0 },
};

constexpr FieldDef kColibrosFields[] = {
    { "CLTIPO", C, 1, 0 },
    { "CLNOMBRE", C, 40, 0 },
    { "CLTOMOS", N, 6, 0 },
    { "CLEDITOR", C, 30, 0 },
    { "CLMATERIA", C, 30, 0 },
    { "CLPRECIO", N, 13, 2 },
    { "CLNOTAS", C, 255, 0 },
    { "CLNUMEJEM", N, 6, 0 },
};

constexpr FieldDef kEditoresFields[] = {
    { "EDTIPO", C, 1, 0 },
    { "EDNOMBRE", C, 30, 0 },
    { "EDDIRECC", C, 40, 0 },
    { "EDLOCALI", C, 40, 0 },
    { "EDPAIS", C, 20, 0 },
    { "EDTELEFO", C, 20, 0 },
    { "EDFAX", C, 20, 0 },
    { "EDURL", C, 40, 0 },
    { "EDEMAIL", C, 40, 0 },
    { "EDNOTAS", C, 255, 0 },
    { "EDNUMEJEM", N, 6, 0 },
};

constexpr FieldDef kIntermedFields[] = {
    { "LINEA", C, 81, 0 },
};

constexpr FieldDef kInternetFields[] = {
    { "INCODIGO", C, 10, 0 },
    { "INNOMBRE", C, 60, 0 },
    { "INDIRECC", C, 60, 0 },
    { "INIDIOMA", N, 1, 0 },
    { "INIDIOMAC", C, 15, 0 },
    { "INOTROID", C, 15, 0 },
    { "INSERVIC", C, 6, 0 },
    { "INMATERIA", C, 30, 0 },
    { "INDESCRI", M, 10, 0 },
    { "INDISENO", N, 1, 0 },
    { "INCONTENI", N, 1, 0 },
    { "INVALORAC", N, 1, 0 },
    { "INFCHVIS", D, 8, 0 },
    { "INEMAIL", C, 40, 0 },
};

constexpr FieldDef kLibrosFields[] = {
    { "LITITULO", C, 70, 0 },
    { "LITITORIG", C, 60, 0 },
    { "LICODIGO", C, 10, 0 },
    { "LIPROPIET", C, 40, 0 },
    { "LIAUTOR", C, 60, 0 },
    { "LIEDITOR", C, 38, 0 },
    { "LIANOEDIC", N, 4, 0 },
    { "LINUMEDIC", N, 3, 0 },
    { "LIISBN", C, 20, 0 },
    { "LIPRECIO", N, 9, 2 },
    { "LIFCHADQ", D, 8, 0 },
    { "LIPROVEED", C, 40, 0 },
    { "LIMATERIA", C, 30, 0 },
    { "LIIDIOMA", C, 15, 0 },
    { "LIPRESTAD", C, 30, 0 },
    { "LIFECHAPR", D, 8, 0 },
    { "LIUBICACI", C, 60, 0 },
    { "LICIUDAD", C, 15, 0 },
    { "LIPAGINAS", N, 4, 0 },
    { "LIENCUAD", C, 15, 0 },
    { "LIVALORACI", N, 2, 0 },
    { "LIFCHLEC", D, 8, 0 },
    { "LIOBSERV", M, 10, 0 },
    { "LICOLECC", C, 40, 0 },
    { "LINUMTOMOS", N, 6, 0 },
    { "LIESTETOMO", N, 6, 0 },
    { "LIIMAGEN", C, 120, 0 },
};

constexpr FieldDef kMateriasFields[] = {
    { "MATIPO", C, 1, 0 },
    { "MAMATERIA", C, 30, 0 },
    { "MANUMLIBR", N, 6, 0 },
};

constexpr FieldDef kUbicaciFields[] = {
    { "UBTIPO", C, 1, 0 },
    { "UBUBICACI", C, 60, 0 },
    { "UBITEMS", N, 6, 0 },
};

constexpr FieldDef kMusicaFields[] = {
    { "MUCODIGO", C, 10, 0 },
    { "MUTITULO", C, 60, 0 },
    { "MUPROPIET", C, 40, 0 },
    { "MUAUTOR", C, 60, 0 },
    { "MUAUTOR2", C, 60, 0 },
    { "MUDIRECTOR", C, 60, 0 },
    { "MUMATERIA", C, 30, 0 },
    { "MUIDIOMA", C, 15, 0 },
    { "MUEDITOR", C, 40, 0 },
    { "MUANOEDIC", N, 4, 0 },
    { "MUSOPORTE", N, 1, 0 },
    { "MUSOPTXT", C, 20, 0 },
    { "MUUBICACI", C, 60, 0 },
    { "MUPRECIO", N, 9, 2 },
    { "MUPRESTAD", C, 30, 0 },
    { "MUFCHPRES", D, 8, 0 },
    { "MUPROVEED", C, 40, 0 },
    { "MUFCHADQ", D, 8, 0 },
    { "MUCOLECC", C, 40, 0 },
    { "MUNUMTOMOS", N, 6, 0 },
    { "MUESTETOMO", N, 6, 0 },
    { "MUIMAGEN", C, 120, 0 },
    { "MUOBSERV", M, 10, 0 },
};

constexpr FieldDef kCancionFields[] = {
    { "CATITULO", C, 60, 0 },
    { "CAMATERIA", C, 40, 0 },
    { "CAAUTOR", C, 60, 0 },
    { "CAINTERP", C, 60, 0 },
    { "CADURACC", C, 10, 0 },
    { "CAIDIOMA", C, 15, 0 },
};

constexpr FieldDef kCandiscFields[] = {
    { "CDMUCODIGO", C, 10, 0 },
    { "CDMUTITULO", C, 60, 0 },
    { "CDMUINTERP", C, 60, 0 },
    { "CDCATITULO", C, 60, 0 },
    { "CDCAAUTOR", C, 60, 0 },
    { "CDCADURACC", C, 10, 0 },
    { "CDCAIDIOMA", C, 15, 0 },
    { "CDORDEN", C, 2, 0 },
};

constexpr FieldDef kNotasFields[] = {
    { "NOTIPO", N, 1, 0 },
    { "NOFECHA", D, 8, 0 },
    { "NOFECHA2", D, 8, 0 },
    { "NOCODIGO", C, 10, 0 },
    { "NOTITULO", C, 70, 0 },
    { "NOAQUIEN", C, 50, 0 },
};

constexpr FieldDef kSoftwareFields[] = {
    { "SOCODIGO", C, 10, 0 },
    { "SOTITULO", C, 60, 0 },
    { "SOPROPIET", C, 40, 0 },
    { "SOMATERIA", C, 30, 0 },
    { "SOIDIOMA", C, 15, 0 },
    { "SONUMSER", C, 35, 0 },
    { "SOEDITOR", C, 40, 0 },
    { "SOPRECIO", N, 9, 2 },
    { "SOFCHCOMP", D, 8, 0 },
    { "SOPROVEED", C, 40, 0 },
    { "SODESCRI", M, 10, 0 },
    { "SOGUARDADO", C, 40, 0 },
    { "SONOMDIR", C, 40, 0 },
    { "SOENTORNO", N, 1, 0 },
    { "SOENTORNO6", N, 1, 0 },
    { "SODEMO", L, 1, 0 },
    { "SODISCOS", L, 1, 0 },
    { "SONUMDISK", N, 2, 0 },
    { "SOCD", L, 1, 0 },
    { "SOUBICACI", C, 60, 0 },
    { "SOPRESTAD", C, 30, 0 },
    { "SOFECHA", D, 8, 0 },
    { "SOIMAGEN", C, 120, 0 },
};

constexpr FieldDef kVideosFields[] = {
    { "VINUMERO", C, 10, 0 },
    { "VIPROPIET", C, 40, 0 },
    { "VITITULO", C, 60, 0 },
    { "VIORIGINAL", C, 60, 0 },
    { "VIDURAC", C, 6, 0 },
    { "VIINICIO", C, 6, 0 },
    { "VIFINAL", C, 6, 0 },
    { "VIMATERIA", C, 30, 0 },
    { "VIIDIOMA", C, 15, 0 },
    { "VIUBICACI", C, 60, 0 },
    { "VIANYO", N, 4, 0 },
    { "VIDIRECTOR", C, 60, 0 },
    { "VIACTOR", C, 60, 0 },
    { "VIACTRIZ", C, 60, 0 },
    { "VIFOTOGRA", C, 60, 0 },
    { "VIPRODUCT", C, 30, 0 },
    { "VISOPORTE", N, 1, 0 },
    { "VICALIFIC", C, 30, 0 },
    { "VICOMENTA", M, 10, 0 },
    { "VIPRESTAD", C, 30, 0 },
    { "VIFCHPRES", D, 8, 0 },
    { "VIPROVEED", C, 30, 0 },
    { "VIFCHADQ", D, 8, 0 },
    { "VIPRECIO", N, 9, 2 },
    { "VIBSOTIT", C, 60, 0 },
    { "VIBSOAUT", C, 60, 0 },
    { "VIBSOEDI", C, 30, 0 },
    { "VICOLECC", C, 40, 0 },
    { "VICOLTOT", N, 6, 0 },
    { "VICOLEST", N, 6, 0 },
    { "VIIMAGEN", C, 120, 0 },
};

// ---------------------------------------------------------------------------
// Tags. Every tag carries a condition, so deleted records never enter any.

constexpr std::string_view kLive = "! deleted()";
constexpr bool kAsc = false;
constexpr bool kDesc = true;

constexpr TagDef kMateriasTags[] = {
    { "MATERIA", "upper(Matipo)+upper(MaMateria)", kLive, kAsc },
    { "LMATERIA", "upper(MaMateria)", "(Matipo == \"L\" .AND. !deleted())", kAsc },
    { "MMATERIA", "upper(MaMateria)", "(Matipo == \"M\" .AND. !deleted())", kAsc },
    { "VMATERIA", "upper(MaMateria)", "(Matipo == \"V\" .AND. !deleted())", kAsc },
    { "SMATERIA", "upper(MaMateria)", "(Matipo == \"S\" .AND. !deleted())", kAsc },
    { "IMATERIA", "upper(MaMateria)", "(Matipo == \"I\" .AND. !deleted())", kAsc },
};

constexpr TagDef kUbicaciTags[] = {
    { "UBICACION", "upper(UbTipo)+upper(UbUbicaci)", kLive, kAsc },
    { "LUBICACION", "upper(UbUbicaci)", "(UbTipo == \"L\" .AND. !deleted())", kAsc },
    { "MUBICACION", "upper(UbUbicaci)", "(UbTipo == \"M\" .AND. !deleted())", kAsc },
    { "VUBICACION", "upper(UbUbicaci)", "(UbTipo == \"V\" .AND. !deleted())", kAsc },
    { "SUBICACION", "upper(UbUbicaci)", "(UbTipo == \"S\" .AND. !deleted())", kAsc },
};

// The loan book: every tag is keyed by item type and title.
constexpr std::string_view kNotasKey = "str(Notipo,1)+upper(NoTitulo)";
constexpr TagDef kNotasTags[] = {
    { "TIPO", kNotasKey, kLive, kAsc },
    { "LIBROS", kNotasKey, "! deleted() .AND. str(NoTipo,1)==\"1\"", kAsc },
    { "DISCOS", kNotasKey, "! deleted() .AND. str(NoTipo,1)==\"2\"", kAsc },
    { "VIDEOS", kNotasKey, "! deleted() .AND. str(NoTipo,1)==\"3\"", kAsc },
    { "SOFTWARE", kNotasKey, "! deleted() .AND. str(NoTipo,1)==\"4\"", kAsc },
};

constexpr TagDef kLibrosTags[] = {
    { "CODIGO", "upper(LiCodigo)", kLive, kAsc },
    { "TITULO", "upper(LiTitulo)", kLive, kAsc },
    { "TITULORIGINAL", "upper(LiTitOrig)", kLive, kAsc },
    { "AUTOR", "upper(LiAutor)+upper(LiTitulo)", kLive, kAsc },
    { "MATERIA", "upper(LiMateria)+upper(LiTitulo)", kLive, kAsc },
    { "PROPIETARIO", "upper(LiPropiet)+upper(LiTitulo)", kLive, kAsc },
    { "EDITOR", "upper(LiEditor)+upper(LiTitulo)", kLive, kAsc },
    { "ANOEDIC", "str(LiAnoEdic,4)+upper(LiTitulo)", kLive, kAsc },
    { "COLECCION", "upper(LiColecc)+upper(LiTitulo)", kLive, kAsc },
    { "FCHCOMPRA", "dTOs(LiFchAdq)+upper(LiTitulo)", kLive, kAsc },
    { "FCHPRESTAMO", "dTOs(LiFechaPr)+upper(LiTitulo)", kLive, kAsc },
    { "PRESTADOS", "dTOs(LiFechaPr)+upper(LiPrestad)", "( !empty(LiFechaPr) .AND. !empty(LiPrestad) .AND. !deleted() )",
        kAsc },
    { "UBICACION", "upper(LiUbicaci)+upper(LiTitulo)", kLive, kAsc },
};

constexpr TagDef kMusicaTags[] = {
    { "CODIGO", "upper(MuCodigo)", kLive, kAsc }, { "TITULO", "upper(MuTitulo)", kLive, kAsc },
    { "INTERPRETE", "upper(MuAutor)+upper(MuTitulo)", kLive, kAsc },
    { "MATERIA", "upper(MuMateria)+upper(MuTitulo)", kLive, kAsc },
    { "COMPOSITOR", "upper(MuAutor2)+upper(MuTitulo)", kLive, kAsc },
    { "DIRECTOR", "upper(MuDirector)+upper(MuTitulo)", kLive, kAsc },
    { "PROPIETARIO", "upper(MuPropiet)+upper(MuTitulo)", kLive, kAsc },
    { "EDITOR", "upper(MuEditor)+upper(MuTitulo)", kLive, kAsc },
    { "ANOEDIC", "str(MuAnoEdic,4)+upper(MuTitulo)", kLive, kAsc },
    { "COLECCION", "upper(MuColecc)+upper(MuTitulo)", kLive, kAsc },
    { "FCHCOMPRA", "dTOs(MuFchAdq)+upper(MuTitulo)", kLive, kAsc },
    { "FCHPRESTAMO", "dTOs(MuFchPres)+upper(MuTitulo)", kLive, kAsc },
    { "PRESTADOS", "dTOs(MuFchPres)+upper(MuPrestad)", "( !empty(MuFchPres) .AND. !empty(MuPrestad) .AND. !deleted() )",
        kAsc },
    { "UBICACION", "upper(MuUbicaci)+upper(MuTitulo)", kLive, kAsc },
    { "SOPORTE", "MuSoporte", kLive, kAsc }, // numeric key
};

constexpr TagDef kCancionTags[] = {
    { "TITULO", "upper(CaTitulo)", kLive, kAsc },
    { "INTERPRETE", "upper(CaInterp)+upper(CaTitulo)", kLive, kAsc },
    { "COMPOSITOR", "upper(CaAutor)+upper(CaTitulo)", kLive, kAsc },
    { "MATERIA", "upper(CaMateria)+upper(CaTitulo)", kLive, kAsc },
    { "DURACION", "upper(CaDuracc)+upper(CaTitulo)", kLive, kAsc },
};

constexpr TagDef kCandiscTags[] = {
    { "CDMUCODIGO", "upper(CdMuCodigo)+upper(CdOrden)", kLive, kAsc },
    { "CDCATITULO", "upper(CdCaTitulo)", kLive, kAsc },
    { "TITAUTOR", "upper(CdCaTitulo)+upper(CdCaAutor)", kLive, kAsc },
    { "AUTORTIT", "upper(CdCaAutor)+upper(CdCaTitulo)", kLive, kAsc },
};

constexpr TagDef kSoftwareTags[] = {
    { "CODIGO", "upper(SoCodigo)", kLive, kAsc },
    { "TITULO", "upper(SoTitulo)", kLive, kAsc },
    { "MATERIA", "upper(SoMateria)+upper(SoTitulo)", kLive, kAsc },
    { "PROPIETARIO", "upper(SoPropiet)+upper(SoTitulo)", kLive, kAsc },
    { "EDITOR", "upper(SoEditor)+upper(SoTitulo)", kLive, kAsc },
    { "FCHCOMPRA", "dTOs(SoFchComp)+upper(SoTitulo)", kLive, kAsc },
    { "FCHPRESTAMO", "dTOs(SoFecha)+upper(SoTitulo)", kLive, kAsc },
    { "PRESTADOS", "dTOs(SoFecha)+upper(SoPrestad)", "( !empty(SoFecha) .AND. !empty(SoPrestad) .AND. !deleted() )",
        kAsc },
    { "UBICACION", "upper(SoGuardado)+upper(SoTitulo)", kLive, kAsc },
};

// The three rating orders put the best rated first: the whole key descends,
// so among equal ratings the titles run from Z to A.
constexpr TagDef kInternetTags[] = {
    { "CODIGO", "upper(InCodigo)", kLive, kAsc },
    { "TITULO", "upper(InNombre)", kLive, kAsc },
    { "MATERIA", "upper(InMateria)+upper(InNombre)", kLive, kAsc },
    { "DIRECCION", "upper(InDirecc)+upper(InNombre)", kLive, kAsc },
    { "VDISENO", "str(InDiseno,1)+upper(InNombre)", kLive, kDesc },
    { "VCONTENIDO", "str(InConteni,1)+upper(InNombre)", kLive, kDesc },
    { "VGLOBAL", "str(InValorac,1)+upper(InNombre)", kLive, kDesc },
    { "FCHVISITA", "dTOs(InFchVis)+upper(InNombre)", kLive, kAsc },
    { "SERVICIO", "upper(InServic)+upper(InNombre)", kLive, kAsc },
};

constexpr TagDef kVideosTags[] = {
    { "CODIGO", "upper(ViNumero)", kLive, kAsc },
    { "TITULO", "upper(ViTitulo)", kLive, kAsc },
    { "ORIGINAL", "upper(ViOriginal)", kLive, kAsc },
    { "MATERIA", "upper(ViMateria)+upper(ViTitulo)", kLive, kAsc },
    { "PROPIETARIO", "upper(ViPropiet)+upper(ViTitulo)", kLive, kAsc },
    { "DIRECTOR", "upper(ViDirector)+upper(ViTitulo)", kLive, kAsc },
    { "ACTOR", "upper(ViActor)+upper(ViTitulo)", kLive, kAsc },
    { "ACTRIZ", "upper(ViActriz)+upper(ViTitulo)", kLive, kAsc },
    { "EDITOR", "upper(ViProduct)+upper(ViTitulo)", kLive, kAsc },
    { "ANOEDIC", "str(ViAnyo,4)+upper(ViTitulo)", kLive, kAsc },
    { "COLECCION", "upper(ViColecc)+upper(ViTitulo)", kLive, kAsc },
    { "FCHCOMPRA", "dTOs(ViFchAdq)+upper(ViTitulo)", kLive, kAsc },
    { "FCHPRESTAMO", "dTOs(ViFchPres)+upper(ViTitulo)", kLive, kAsc },
    { "PRESTADOS", "dTOs(ViFchPres)+upper(ViPrestad)", "( !empty(ViFchPres) .AND. !empty(ViPrestad) .AND. !deleted() )",
        kAsc },
    { "UBICACION", "upper(ViUbicaci)+upper(ViTitulo)", kLive, kAsc },
    { "FOTOGRAFIA", "upper(ViFotogra)+upper(ViTitulo)", kLive, kAsc },
};

constexpr std::string_view kEditoresKey = "upper(EDNOMBRE)";
constexpr TagDef kEditoresTags[] = {
    { "EDLIBROS", kEditoresKey, "(EdTipo==\"L\" .AND. !deleted())", kAsc },
    { "EDDISCOS", kEditoresKey, "(EDTIPO==\"D\" .AND. !deleted())", kAsc },
    { "EDVIDEOS", kEditoresKey, "(EDTIPO==\"V\" .AND. !deleted())", kAsc },
    { "EDSOFTWARE", kEditoresKey, "(EDTIPO==\"S\" .AND. !deleted())", kAsc },
};

constexpr std::string_view kColibrosKey = "upper(CLNOMBRE)";
constexpr TagDef kColibrosTags[] = {
    { "COLIBROS", kColibrosKey, "(CLTIPO == \"L\" .AND. !deleted())", kAsc },
    { "CODISCOS", kColibrosKey, "(CLTIPO == \"D\" .AND. !deleted())", kAsc },
    { "COVIDEOS", kColibrosKey, "(CLTIPO == \"V\" .AND. !deleted())", kAsc },
};

// Persons: per kind a name tag and a subject tag (the subject key is not
// upper-cased), then the three tags over the kinds of each collection.
constexpr std::string_view kAutoresName = "upper(AUNOMBRE)";
constexpr std::string_view kAutoresSubject = "AuMateria+AuNombre";
constexpr TagDef kAutoresTags[] = {
    { "ESCRITORES", kAutoresName, "(AUCATEGOR==\"E\" .AND. !deleted())", kAsc },
    { "MESCRITORES", kAutoresSubject, "(AUCATEGOR==\"E\" .AND. !deleted())", kAsc },
    { "INTERPRETES", kAutoresName, "(AUCATEGOR==\"I\" .AND. !deleted())", kAsc },
    { "MINTERPRETES", kAutoresSubject, "(AUCATEGOR==\"I\" .AND. !deleted())", kAsc },
    { "COMPOSITORES", kAutoresName, "(AUCATEGOR==\"C\" .AND. !deleted())", kAsc },
    { "MCOMPOSITORES", kAutoresSubject, "(AUCATEGOR==\"C\" .AND. !deleted())", kAsc },
    { "DIRMUSICA", kAutoresName, "(AUCATEGOR==\"D\" .AND. !deleted())", kAsc },
    { "MDIRMUSICA", kAutoresSubject, "(AUCATEGOR==\"D\" .AND. !deleted())", kAsc },
    { "DIRCINE", kAutoresName, "(AUCATEGOR==\"T\" .AND. !deleted())", kAsc },
    { "MDIRCINE", kAutoresSubject, "(AUCATEGOR==\"T\" .AND. !deleted())", kAsc },
    { "ACTORES", kAutoresName, "(AUCATEGOR==\"R\" .AND. !deleted())", kAsc },
    { "MACTORES", kAutoresSubject, "(AUCATEGOR==\"R\" .AND. !deleted())", kAsc },
    { "FOTOGRAFIA", kAutoresName, "(AUCATEGOR==\"F\" .AND. !deleted())", kAsc },
    { "MFOTOGRAFIA", kAutoresSubject, "(AUCATEGOR==\"F\" .AND. !deleted())", kAsc },
    { "ALL_LIBROS", kAutoresName, "( ( AUCATEGOR==\"E\" ) .AND. !deleted())", kAsc },
    { "ALL_DISCOS", kAutoresName,
        "( ( AUCATEGOR==\"I\" .OR. AUCATEGOR==\"C\" .OR. AUCATEGOR==\"D\" ) .AND. !deleted())", kAsc },
    { "ALL_VIDEOS", kAutoresName,
        "( ( AUCATEGOR==\"T\" .OR. AUCATEGOR==\"R\" .OR. AUCATEGOR==\"F\" ) .AND. !deleted())", kAsc },
};

constexpr std::string_view kAgendaKey = "upper(PENOMBRE)";
constexpr TagDef kAgendaTags[] = {
    { "CONTACTOS", kAgendaKey, "( PePropiet==.F. .AND. PeCompras==.F. .AND. !deleted() )", kAsc },
    { "PROPIETARIOS", kAgendaKey, "( PePropiet==.T.  .AND. !deleted())", kAsc },
    { "COMPRAS", kAgendaKey, "( PeCompras==.T. .AND. !deleted())", kAsc },
};

constexpr TagDef kCategoriTags[] = { { "TODOS", "upper(CATEGORIA)", kLive, kAsc } };
constexpr TagDef kIdiomasTags[] = { { "IDIOMA", "upper(IDIOMA)", kLive, kAsc } };
constexpr TagDef kSoporteTags[] = { { "SOPORTE", "upper(SMSOPORTE)", kLive, kAsc } };

// ---------------------------------------------------------------------------
// Tables, in the order the structure rebuild handles them. The exchange work
// table is made silently and has no index.

constexpr TableDef kTables[] = {
    { "agenda", "AG", u"Fichero de Agenda", kAgendaFields, kAgendaTags },
    { "autores", "AU", u"Fichero de Autores", kAutoresFields, kAutoresTags },
    { "categori", "CA", u"Fichero de Categorias", kCategoriFields, kCategoriTags },
    { "idiomas", "ID", u"Fichero de Idiomas", kIdiomasFields, kIdiomasTags },
    { "soporte", "SM", u"Fichero de Soportes", kSoporteFields, kSoporteTags },
    { "colibros", "CL", u"Fichero de Colecciones", kColibrosFields, kColibrosTags },
    { "editores", "ED", u"Fichero de Editores", kEditoresFields, kEditoresTags },
    { "intermed", "MD", nullptr, kIntermedFields, {} },
    { "internet", "IN", u"Fichero de Direcciones Internet", kInternetFields, kInternetTags },
    { "libros", "LI", u"Fichero de Libros", kLibrosFields, kLibrosTags },
    { "materias", "MA", u"Fichero de Materias", kMateriasFields, kMateriasTags },
    { "ubicaci", "UB", u"Fichero de Ubicaciones", kUbicaciFields, kUbicaciTags },
    { "musica", "MU", u"Fichero de Discos", kMusicaFields, kMusicaTags },
    { "cancion", "CN", u"Fichero de Canciones", kCancionFields, kCancionTags },
    { "candisc", "CD", u"Fichero de Canciones", kCandiscFields, kCandiscTags },
    { "notas", "NO", u"Fichero de Anotaciones", kNotasFields, kNotasTags },
    { "software", "SO", u"Fichero de Software", kSoftwareFields, kSoftwareTags },
    { "videos", "VI", u"Fichero de Videos", kVideosFields, kVideosTags },
};

constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

// The table of a file name in any case. Only the constant tables below call
// it: a name that is none of ours stops the build there.
constexpr const TableDef& table(std::string_view file)
{
    for (const TableDef& t : kTables)
        if (equalNoCase(t.file, file))
            return t;
    throw "no table of that name";
}

// The re-index: the ten tables whose index is always made from nothing come
// first; the last seven keep an existing index file, whose tags the pack
// brings up to date and the new tags of the same name replace.
constexpr ReindexStep kReindex[] = {
    { &table("materias"), true, true, u"Fichero de Materias" },
    { &table("ubicaci"), true, true, u"Fichero de Ubicaciones" },
    { &table("notas"), false, true, u"Libreta de prestamos" },
    { &table("libros"), false, true, u"Fichero de Libros" },
    { &table("musica"), false, true, u"Fichero de Discos" },
    { &table("cancion"), false, true, u"Fichero de Canciones" },
    { &table("candisc"), false, true, u"Fichero de Canciones" },
    { &table("software"), false, true, u"Fichero de Software" },
    { &table("internet"), false, true, u"Direcciones de Internet" },
    { &table("videos"), false, true, u"Fichero de Videos" },
    { &table("editores"), false, false, u"Fichero de Editores" },
    { &table("colibros"), false, false, u"Fichero de Colecciones" },
    { &table("autores"), false, false, u"Fichero de Autores" },
    { &table("agenda"), false, false, u"Agenda de Direcciones" },
    { &table("categori"), false, false, u"Categorias de Ocio" },
    { &table("idiomas"), false, false, u"Idiomas" },
    { &table("soporte"), false, false, u"Soporte" },
};

// Opening all tables, each under its table's alias. The disc media table is
// opened without naming its index, but its index opens with it and its tag
// is used by name.
constexpr OpenStep opened(std::string_view name, bool withIndex = true)
{
    return { name, table(name).alias, withIndex };
}
constexpr OpenStep kOpenAll[] = {
    opened("Libros"),
    opened("Musica"),
    opened("Cancion"),
    opened("CanDisc"),
    opened("Videos"),
    opened("Software"),
    opened("Internet"),
    opened("Materias"),
    opened("Ubicaci"),
    opened("Idiomas"),
    opened("Agenda"),
    opened("Autores"),
    opened("Editores"),
    opened("CoLibros"),
    opened("Categori"),
    opened("Notas"),
    opened("Intermed", false),
    opened("Soporte", false),
};

} // namespace

bool TableDef::hasMemo() const
{
    return std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.type == dbf::FieldType::memo; });
}

const FieldDef* TableDef::field(std::string_view name) const
{
    for (const FieldDef& f : fields)
        if (equalNoCase(f.name, name))
            return &f;
    return nullptr;
}

std::span<const TableDef> tables() { return kTables; }

const TableDef* tableByName(std::string_view name)
{
    if (name.size() > 4 && equalNoCase(name.substr(name.size() - 4), ".dbf"))
        name.remove_suffix(4);
    for (const TableDef& t : kTables)
        if (equalNoCase(t.file, name))
            return &t;
    return nullptr;
}

const TableDef* tableByAlias(std::string_view alias)
{
    for (const TableDef& t : kTables)
        if (equalNoCase(t.alias, alias))
            return &t;
    return nullptr;
}

std::string storedTagName(std::string_view name)
{
    std::string stored(name.substr(0, std::min(name.size(), kMaxTagName)));
    std::transform(stored.begin(), stored.end(), stored.begin(), upperAscii);
    return stored;
}

const TagDef* findTag(const TableDef& table, std::string_view requested)
{
    const std::string wanted = storedTagName(requested);
    for (const TagDef& t : table.tags)
        if (storedTagName(t.name) == wanted)
            return &t;
    return nullptr;
}

std::span<const ReindexStep> reindexSteps() { return kReindex; }

std::span<const OpenStep> openAllSteps() { return kOpenAll; }

} // namespace data
