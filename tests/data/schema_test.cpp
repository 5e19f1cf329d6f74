// The table declarations against the files other xBase tools must keep
// reading: every field with its type, width and decimals,
// every tag with its key, condition and direction in creation order, and the
// rules that tie them together (keys name only fields of their own table,
// stored tag names stay distinct, the lookups the windows rely on).
#include "data/schema.h"

#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace data;

namespace {

// Each table's fields in file order: NAME:<type><width>[.<decimals>].
struct FieldCase {
    // The table's file name without extension, as passed to tableByName.
    const char* table;
    // Space-separated field descriptions in describe()'s format. The trailing space is harmless
    // because words() splits on any whitespace.
    const char* fields;
};

// One entry per table, in the same order as tables(). EighteenTablesInRebuildOrder compares
// positions, so reordering these entries breaks that test even if every field is right.
const FieldCase kFieldCases[] = {
    { "agenda",
        "PENOMBRE:C50 PENOTAS:M10 PEDIBU:N1 PETELEFO:C20 PEOTROS:C40 PEPROPIET:L1 PECOMPRAS:L1 "
        "PEPERSONAL:L1 PENEGOCIOS:L1 PEOCIO:L1 PEPDIRECC:C40 PEPCODPOS:C5 PEPLOCALI:C30 PEPTELEFO1:C20 "
        "PEPTELEFO2:C20 PEPFAX:C20 PEPEMAIL:C40 PEPURL:C60 PEPFCHNAC:D8 PEPNACINS:L1 PEPFCHANIV:D8 "
        "PEPANYINS:L1 PEPCONY:C40 PENEMPRESA:C50 PENCONTAC:C50 PENDIRECC:C40 PENCODPOS:C5 PENLOCALI:C30 "
        "PENTELEFO1:C20 PENTELEFO2:C20 PENFAX:C20 PENEMAIL:C40 PENURL:C60 PEOCATEGOR:C30 PEODIRECC:C40 "
        "PEOCODPOS:C5 PEOLOCALI:C30 PEOTELEFO1:C20 PEOTELEFO2:C20 PEOFAX:C20 PEOEMAIL:C40 PEOURL:C60 " },
    { "autores",
        "AUCATEGOR:C1 AUNOMBRE:C60 AUMATERIA:C30 AUNOTAS:C255 AUDIRECC:C50 AUTELEFONO:C30 AULOCALI:C50 "
        "AUPAIS:C30 AUEMAIL:C50 AUURL:C50 AUNUMEJEM:N6 " },
    { "categori", "TIPO:C1 CATEGORIA:C30 " },
    { "idiomas", "IDIOMA:C15 " },
    { "soporte", "SMSOPORTE:C20 " },
    { "colibros",
        "CLTIPO:C1 CLNOMBRE:C40 CLTOMOS:N6 CLEDITOR:C30 CLMATERIA:C30 CLPRECIO:N13.2 CLNOTAS:C255 "
        "CLNUMEJEM:N6 " },
    { "editores",
        "EDTIPO:C1 EDNOMBRE:C30 EDDIRECC:C40 EDLOCALI:C40 EDPAIS:C20 EDTELEFO:C20 EDFAX:C20 EDURL:C40 "
        "EDEMAIL:C40 EDNOTAS:C255 EDNUMEJEM:N6 " },
    { "intermed", "LINEA:C81 " },
    { "internet",
        "INCODIGO:C10 INNOMBRE:C60 INDIRECC:C60 INIDIOMA:N1 INIDIOMAC:C15 INOTROID:C15 INSERVIC:C6 "
        "INMATERIA:C30 INDESCRI:M10 INDISENO:N1 INCONTENI:N1 INVALORAC:N1 INFCHVIS:D8 INEMAIL:C40 " },
    { "libros",
        "LITITULO:C70 LITITORIG:C60 LICODIGO:C10 LIPROPIET:C40 LIAUTOR:C60 LIEDITOR:C38 LIANOEDIC:N4 "
        "LINUMEDIC:N3 LIISBN:C20 LIPRECIO:N9.2 LIFCHADQ:D8 LIPROVEED:C40 LIMATERIA:C30 LIIDIOMA:C15 "
        "LIPRESTAD:C30 LIFECHAPR:D8 LIUBICACI:C60 LICIUDAD:C15 LIPAGINAS:N4 LIENCUAD:C15 LIVALORACI:N2 "
        "LIFCHLEC:D8 LIOBSERV:M10 LICOLECC:C40 LINUMTOMOS:N6 LIESTETOMO:N6 LIIMAGEN:C120 " },
    { "materias", "MATIPO:C1 MAMATERIA:C30 MANUMLIBR:N6 " },
    { "ubicaci", "UBTIPO:C1 UBUBICACI:C60 UBITEMS:N6 " },
    { "musica",
        "MUCODIGO:C10 MUTITULO:C60 MUPROPIET:C40 MUAUTOR:C60 MUAUTOR2:C60 MUDIRECTOR:C60 MUMATERIA:C30 "
        "MUIDIOMA:C15 MUEDITOR:C40 MUANOEDIC:N4 MUSOPORTE:N1 MUSOPTXT:C20 MUUBICACI:C60 MUPRECIO:N9.2 "
        "MUPRESTAD:C30 MUFCHPRES:D8 MUPROVEED:C40 MUFCHADQ:D8 MUCOLECC:C40 MUNUMTOMOS:N6 MUESTETOMO:N6 "
        "MUIMAGEN:C120 MUOBSERV:M10 " },
    { "cancion", "CATITULO:C60 CAMATERIA:C40 CAAUTOR:C60 CAINTERP:C60 CADURACC:C10 CAIDIOMA:C15 " },
    { "candisc",
        "CDMUCODIGO:C10 CDMUTITULO:C60 CDMUINTERP:C60 CDCATITULO:C60 CDCAAUTOR:C60 CDCADURACC:C10 "
        "CDCAIDIOMA:C15 CDORDEN:C2 " },
    { "notas", "NOTIPO:N1 NOFECHA:D8 NOFECHA2:D8 NOCODIGO:C10 NOTITULO:C70 NOAQUIEN:C50 " },
    { "software",
        "SOCODIGO:C10 SOTITULO:C60 SOPROPIET:C40 SOMATERIA:C30 SOIDIOMA:C15 SONUMSER:C35 SOEDITOR:C40 "
        "SOPRECIO:N9.2 SOFCHCOMP:D8 SOPROVEED:C40 SODESCRI:M10 SOGUARDADO:C40 SONOMDIR:C40 SOENTORNO:N1 "
        "SOENTORNO6:N1 SODEMO:L1 SODISCOS:L1 SONUMDISK:N2 SOCD:L1 SOUBICACI:C60 SOPRESTAD:C30 SOFECHA:D8 "
        "SOIMAGEN:C120 " },
    { "videos",
        "VINUMERO:C10 VIPROPIET:C40 VITITULO:C60 VIORIGINAL:C60 VIDURAC:C6 VIINICIO:C6 VIFINAL:C6 "
        "VIMATERIA:C30 VIIDIOMA:C15 VIUBICACI:C60 VIANYO:N4 VIDIRECTOR:C60 VIACTOR:C60 VIACTRIZ:C60 "
        "VIFOTOGRA:C60 VIPRODUCT:C30 VISOPORTE:N1 VICALIFIC:C30 VICOMENTA:M10 VIPRESTAD:C30 VIFCHPRES:D8 "
        "VIPROVEED:C30 VIFCHADQ:D8 VIPRECIO:N9.2 VIBSOTIT:C60 VIBSOAUT:C60 VIBSOEDI:C30 VICOLECC:C40 "
        "VICOLTOT:N6 VICOLEST:N6 VIIMAGEN:C120 " },
};

// Formats a field like kFieldCases. For example, numeric CLPRECIO of width 13 with 2 decimals
// gives "CLPRECIO:N13.2". Casting the type to char relies on the FieldType value being its
// one-letter xBase code.
std::string describe(const FieldDef& f)
{
    std::string s = std::string(f.name) + ':' + static_cast<char>(f.type) + std::to_string(f.width);
    // Decimals appear only when nonzero, so a four-wide numeric reads "LIANOEDIC:N4", never
    // "LIANOEDIC:N4.0".
    if (f.decimals)
        s += '.' + std::to_string(f.decimals);
    return s;
}

// Splits text on whitespace; empty or all-blank text gives an empty vector.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Every tag, in the order the re-index creates them.
struct TagCase {
    // The table's file name, checked against the table of the reindex step the tag was reached
    // through.
    const char* table;
    const char* name;
    // The key expression, in the exact spelling and case stored in the index file.
    const char* key;
    // The filter expression; every one contains deleted(), as EveryTagHidesDeletedRecords
    // requires.
    const char* condition;
    bool descending;
};

// The tags as reached by walking reindexSteps() and then each table's tags. That order is the
// reindex order, not the tables() order. There are 117 entries, a count also written out as a
// literal in the test.
const TagCase kTagCases[] = {
    { "materias", "MATERIA", "upper(Matipo)+upper(MaMateria)", "! deleted()", false },
    { "materias", "LMATERIA", "upper(MaMateria)", "(Matipo == \"L\" .AND. !deleted())", false },
    { "materias", "MMATERIA", "upper(MaMateria)", "(Matipo == \"M\" .AND. !deleted())", false },
    { "materias", "VMATERIA", "upper(MaMateria)", "(Matipo == \"V\" .AND. !deleted())", false },
    { "materias", "SMATERIA", "upper(MaMateria)", "(Matipo == \"S\" .AND. !deleted())", false },
    { "materias", "IMATERIA", "upper(MaMateria)", "(Matipo == \"I\" .AND. !deleted())", false },
    { "ubicaci", "UBICACION", "upper(UbTipo)+upper(UbUbicaci)", "! deleted()", false },
    { "ubicaci", "LUBICACION", "upper(UbUbicaci)", "(UbTipo == \"L\" .AND. !deleted())", false },
    { "ubicaci", "MUBICACION", "upper(UbUbicaci)", "(UbTipo == \"M\" .AND. !deleted())", false },
    { "ubicaci", "VUBICACION", "upper(UbUbicaci)", "(UbTipo == \"V\" .AND. !deleted())", false },
    { "ubicaci", "SUBICACION", "upper(UbUbicaci)", "(UbTipo == \"S\" .AND. !deleted())", false },
    { "notas", "TIPO", "str(Notipo,1)+upper(NoTitulo)", "! deleted()", false },
    { "notas", "LIBROS", "str(Notipo,1)+upper(NoTitulo)", "! deleted() .AND. str(NoTipo,1)==\"1\"", false },
    { "notas", "DISCOS", "str(Notipo,1)+upper(NoTitulo)", "! deleted() .AND. str(NoTipo,1)==\"2\"", false },
    { "notas", "VIDEOS", "str(Notipo,1)+upper(NoTitulo)", "! deleted() .AND. str(NoTipo,1)==\"3\"", false },
    { "notas", "SOFTWARE", "str(Notipo,1)+upper(NoTitulo)", "! deleted() .AND. str(NoTipo,1)==\"4\"", false },
    { "libros", "CODIGO", "upper(LiCodigo)", "! deleted()", false },
    { "libros", "TITULO", "upper(LiTitulo)", "! deleted()", false },
    { "libros", "TITULORIGINAL", "upper(LiTitOrig)", "! deleted()", false },
    { "libros", "AUTOR", "upper(LiAutor)+upper(LiTitulo)", "! deleted()", false },
    { "libros", "MATERIA", "upper(LiMateria)+upper(LiTitulo)", "! deleted()", false },
    { "libros", "PROPIETARIO", "upper(LiPropiet)+upper(LiTitulo)", "! deleted()", false },
    { "libros", "EDITOR", "upper(LiEditor)+upper(LiTitulo)", "! deleted()", false },
    { "libros", "ANOEDIC", "str(LiAnoEdic,4)+upper(LiTitulo)", "! deleted()", false },
    { "libros", "COLECCION", "upper(LiColecc)+upper(LiTitulo)", "! deleted()", false },
    { "libros", "FCHCOMPRA", "dTOs(LiFchAdq)+upper(LiTitulo)", "! deleted()", false },
    { "libros", "FCHPRESTAMO", "dTOs(LiFechaPr)+upper(LiTitulo)", "! deleted()", false },
    { "libros", "PRESTADOS", "dTOs(LiFechaPr)+upper(LiPrestad)",
        "( !empty(LiFechaPr) .AND. !empty(LiPrestad) .AND. !deleted() )", false },
    { "libros", "UBICACION", "upper(LiUbicaci)+upper(LiTitulo)", "! deleted()", false },
    { "musica", "CODIGO", "upper(MuCodigo)", "! deleted()", false },
    { "musica", "TITULO", "upper(MuTitulo)", "! deleted()", false },
    { "musica", "INTERPRETE", "upper(MuAutor)+upper(MuTitulo)", "! deleted()", false },
    { "musica", "MATERIA", "upper(MuMateria)+upper(MuTitulo)", "! deleted()", false },
    { "musica", "COMPOSITOR", "upper(MuAutor2)+upper(MuTitulo)", "! deleted()", false },
    { "musica", "DIRECTOR", "upper(MuDirector)+upper(MuTitulo)", "! deleted()", false },
    { "musica", "PROPIETARIO", "upper(MuPropiet)+upper(MuTitulo)", "! deleted()", false },
    { "musica", "EDITOR", "upper(MuEditor)+upper(MuTitulo)", "! deleted()", false },
    { "musica", "ANOEDIC", "str(MuAnoEdic,4)+upper(MuTitulo)", "! deleted()", false },
    { "musica", "COLECCION", "upper(MuColecc)+upper(MuTitulo)", "! deleted()", false },
    { "musica", "FCHCOMPRA", "dTOs(MuFchAdq)+upper(MuTitulo)", "! deleted()", false },
    { "musica", "FCHPRESTAMO", "dTOs(MuFchPres)+upper(MuTitulo)", "! deleted()", false },
    { "musica", "PRESTADOS", "dTOs(MuFchPres)+upper(MuPrestad)",
        "( !empty(MuFchPres) .AND. !empty(MuPrestad) .AND. !deleted() )", false },
    { "musica", "UBICACION", "upper(MuUbicaci)+upper(MuTitulo)", "! deleted()", false },
    { "musica", "SOPORTE", "MuSoporte", "! deleted()", false },
    { "cancion", "TITULO", "upper(CaTitulo)", "! deleted()", false },
    { "cancion", "INTERPRETE", "upper(CaInterp)+upper(CaTitulo)", "! deleted()", false },
    { "cancion", "COMPOSITOR", "upper(CaAutor)+upper(CaTitulo)", "! deleted()", false },
    { "cancion", "MATERIA", "upper(CaMateria)+upper(CaTitulo)", "! deleted()", false },
    { "cancion", "DURACION", "upper(CaDuracc)+upper(CaTitulo)", "! deleted()", false },
    { "candisc", "CDMUCODIGO", "upper(CdMuCodigo)+upper(CdOrden)", "! deleted()", false },
    { "candisc", "CDCATITULO", "upper(CdCaTitulo)", "! deleted()", false },
    { "candisc", "TITAUTOR", "upper(CdCaTitulo)+upper(CdCaAutor)", "! deleted()", false },
    { "candisc", "AUTORTIT", "upper(CdCaAutor)+upper(CdCaTitulo)", "! deleted()", false },
    { "software", "CODIGO", "upper(SoCodigo)", "! deleted()", false },
    { "software", "TITULO", "upper(SoTitulo)", "! deleted()", false },
    { "software", "MATERIA", "upper(SoMateria)+upper(SoTitulo)", "! deleted()", false },
    { "software", "PROPIETARIO", "upper(SoPropiet)+upper(SoTitulo)", "! deleted()", false },
    { "software", "EDITOR", "upper(SoEditor)+upper(SoTitulo)", "! deleted()", false },
    { "software", "FCHCOMPRA", "dTOs(SoFchComp)+upper(SoTitulo)", "! deleted()", false },
    { "software", "FCHPRESTAMO", "dTOs(SoFecha)+upper(SoTitulo)", "! deleted()", false },
    { "software", "PRESTADOS", "dTOs(SoFecha)+upper(SoPrestad)",
        "( !empty(SoFecha) .AND. !empty(SoPrestad) .AND. !deleted() )", false },
    { "software", "UBICACION", "upper(SoGuardado)+upper(SoTitulo)", "! deleted()", false },
    { "internet", "CODIGO", "upper(InCodigo)", "! deleted()", false },
    { "internet", "TITULO", "upper(InNombre)", "! deleted()", false },
    { "internet", "MATERIA", "upper(InMateria)+upper(InNombre)", "! deleted()", false },
    { "internet", "DIRECCION", "upper(InDirecc)+upper(InNombre)", "! deleted()", false },
    { "internet", "VDISENO", "str(InDiseno,1)+upper(InNombre)", "! deleted()", true },
    { "internet", "VCONTENIDO", "str(InConteni,1)+upper(InNombre)", "! deleted()", true },
    { "internet", "VGLOBAL", "str(InValorac,1)+upper(InNombre)", "! deleted()", true },
    { "internet", "FCHVISITA", "dTOs(InFchVis)+upper(InNombre)", "! deleted()", false },
    { "internet", "SERVICIO", "upper(InServic)+upper(InNombre)", "! deleted()", false },
    { "videos", "CODIGO", "upper(ViNumero)", "! deleted()", false },
    { "videos", "TITULO", "upper(ViTitulo)", "! deleted()", false },
    { "videos", "ORIGINAL", "upper(ViOriginal)", "! deleted()", false },
    { "videos", "MATERIA", "upper(ViMateria)+upper(ViTitulo)", "! deleted()", false },
    { "videos", "PROPIETARIO", "upper(ViPropiet)+upper(ViTitulo)", "! deleted()", false },
    { "videos", "DIRECTOR", "upper(ViDirector)+upper(ViTitulo)", "! deleted()", false },
    { "videos", "ACTOR", "upper(ViActor)+upper(ViTitulo)", "! deleted()", false },
    { "videos", "ACTRIZ", "upper(ViActriz)+upper(ViTitulo)", "! deleted()", false },
    { "videos", "EDITOR", "upper(ViProduct)+upper(ViTitulo)", "! deleted()", false },
    { "videos", "ANOEDIC", "str(ViAnyo,4)+upper(ViTitulo)", "! deleted()", false },
    { "videos", "COLECCION", "upper(ViColecc)+upper(ViTitulo)", "! deleted()", false },
    { "videos", "FCHCOMPRA", "dTOs(ViFchAdq)+upper(ViTitulo)", "! deleted()", false },
    { "videos", "FCHPRESTAMO", "dTOs(ViFchPres)+upper(ViTitulo)", "! deleted()", false },
    { "videos", "PRESTADOS", "dTOs(ViFchPres)+upper(ViPrestad)",
        "( !empty(ViFchPres) .AND. !empty(ViPrestad) .AND. !deleted() )", false },
    { "videos", "UBICACION", "upper(ViUbicaci)+upper(ViTitulo)", "! deleted()", false },
    { "videos", "FOTOGRAFIA", "upper(ViFotogra)+upper(ViTitulo)", "! deleted()", false },
    { "editores", "EDLIBROS", "upper(EDNOMBRE)", "(EdTipo==\"L\" .AND. !deleted())", false },
    { "editores", "EDDISCOS", "upper(EDNOMBRE)", "(EDTIPO==\"D\" .AND. !deleted())", false },
    { "editores", "EDVIDEOS", "upper(EDNOMBRE)", "(EDTIPO==\"V\" .AND. !deleted())", false },
    { "editores", "EDSOFTWARE", "upper(EDNOMBRE)", "(EDTIPO==\"S\" .AND. !deleted())", false },
    { "colibros", "COLIBROS", "upper(CLNOMBRE)", "(CLTIPO == \"L\" .AND. !deleted())", false },
    { "colibros", "CODISCOS", "upper(CLNOMBRE)", "(CLTIPO == \"D\" .AND. !deleted())", false },
    { "colibros", "COVIDEOS", "upper(CLNOMBRE)", "(CLTIPO == \"V\" .AND. !deleted())", false },
    { "autores", "ESCRITORES", "upper(AUNOMBRE)", "(AUCATEGOR==\"E\" .AND. !deleted())", false },
    { "autores", "MESCRITORES", "AuMateria+AuNombre", "(AUCATEGOR==\"E\" .AND. !deleted())", false },
    { "autores", "INTERPRETES", "upper(AUNOMBRE)", "(AUCATEGOR==\"I\" .AND. !deleted())", false },
    { "autores", "MINTERPRETES", "AuMateria+AuNombre", "(AUCATEGOR==\"I\" .AND. !deleted())", false },
    { "autores", "COMPOSITORES", "upper(AUNOMBRE)", "(AUCATEGOR==\"C\" .AND. !deleted())", false },
    { "autores", "MCOMPOSITORES", "AuMateria+AuNombre", "(AUCATEGOR==\"C\" .AND. !deleted())", false },
    { "autores", "DIRMUSICA", "upper(AUNOMBRE)", "(AUCATEGOR==\"D\" .AND. !deleted())", false },
    { "autores", "MDIRMUSICA", "AuMateria+AuNombre", "(AUCATEGOR==\"D\" .AND. !deleted())", false },
    { "autores", "DIRCINE", "upper(AUNOMBRE)", "(AUCATEGOR==\"T\" .AND. !deleted())", false },
    { "autores", "MDIRCINE", "AuMateria+AuNombre", "(AUCATEGOR==\"T\" .AND. !deleted())", false },
    { "autores", "ACTORES", "upper(AUNOMBRE)", "(AUCATEGOR==\"R\" .AND. !deleted())", false },
    { "autores", "MACTORES", "AuMateria+AuNombre", "(AUCATEGOR==\"R\" .AND. !deleted())", false },
    { "autores", "FOTOGRAFIA", "upper(AUNOMBRE)", "(AUCATEGOR==\"F\" .AND. !deleted())", false },
    { "autores", "MFOTOGRAFIA", "AuMateria+AuNombre", "(AUCATEGOR==\"F\" .AND. !deleted())", false },
    { "autores", "ALL_LIBROS", "upper(AUNOMBRE)", "( ( AUCATEGOR==\"E\" ) .AND. !deleted())", false },
    { "autores", "ALL_DISCOS", "upper(AUNOMBRE)",
        "( ( AUCATEGOR==\"I\" .OR. AUCATEGOR==\"C\" .OR. AUCATEGOR==\"D\" ) .AND. !deleted())", false },
    { "autores", "ALL_VIDEOS", "upper(AUNOMBRE)",
        "( ( AUCATEGOR==\"T\" .OR. AUCATEGOR==\"R\" .OR. AUCATEGOR==\"F\" ) .AND. !deleted())", false },
    { "agenda", "CONTACTOS", "upper(PENOMBRE)", "( PePropiet==.F. .AND. PeCompras==.F. .AND. !deleted() )", false },
    { "agenda", "PROPIETARIOS", "upper(PENOMBRE)", "( PePropiet==.T.  .AND. !deleted())", false },
    { "agenda", "COMPRAS", "upper(PENOMBRE)", "( PeCompras==.T. .AND. !deleted())", false },
    { "categori", "TODOS", "upper(CATEGORIA)", "! deleted()", false },
    { "idiomas", "IDIOMA", "upper(IDIOMA)", "! deleted()", false },
    { "soporte", "SOPORTE", "upper(SMSOPORTE)", "! deleted()", false },
};

// The cast to unsigned char keeps std::toupper defined for bytes above 127, which a signed char
// would pass as negative.
std::string upperAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The field names an expression refers to: every identifier that is not a
// function call, a logical literal or an operator word.
std::vector<std::string> fieldReferences(std::string_view expression)
{
    // Group 1 is the identifier. Group 2 captures an opening parenthesis if one follows after
    // optional blanks, so a nonempty group 2 marks a function call. Digits alone, as in
    // str(Notipo,1), never match because an identifier must start with a letter or underscore.
    static const std::regex ident(R"(([A-Za-z_][A-Za-z0-9_]*)\s*(\(?))");
    std::vector<std::string> out;
    const std::string text(expression);
    // For "upper(LiCodigo)" the matches are "upper(", skipped as a call, and "LiCodigo", kept.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), ident); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!m[2].str().empty())
            continue; // a function: upper(, str(, dTOs(, deleted(, empty(
        const auto at = static_cast<size_t>(m.position(0));
        // In ".AND." the word follows a dot; the same check drops .OR., .T. and .F.
        if (at > 0 && text[at - 1] == '.')
            continue; // .AND. .OR. .T. .F.
        // In Matipo == "L" the L follows a quote and is text, not a field. A field name placed
        // right after a quote would be skipped too.
        if (at > 0 && text[at - 1] == '"')
            continue; // a one-letter literal inside quotes
        out.push_back(m[1].str());
    }
    return out;
}

} // namespace

// tables() holds eighteen tables in the same order as kFieldCases, which is the order the rebuild
// uses.
TEST(Schema, EighteenTablesInRebuildOrder)
{
    ASSERT_EQ(tables().size(), std::size(kFieldCases));
    for (size_t i = 0; i < tables().size(); ++i)
        EXPECT_EQ(tables()[i].file, kFieldCases[i].table) << "position " << i;
}

// Compares each table's field count first, so a missing or extra field fails before the
// position-by-position comparison reports a shifted list.
TEST(Schema, EveryFieldWithItsTypeWidthAndDecimals)
{
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE(c.table);
        const TableDef* t = tableByName(c.table);
        ASSERT_NE(t, nullptr);
        const std::vector<std::string> expected = words(c.fields);
        ASSERT_EQ(t->fields.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(describe(t->fields[i]), expected[i]) << "field " << i + 1;
    }
}

// Limits every field must meet: a name of at most ten characters, and for each type the widths
// checked below. A type outside these five is itself a failure.
TEST(Schema, FieldWidthsAreThoseTheirTypesAllow)
{
    for (const TableDef& t : tables())
        for (const FieldDef& f : t.fields) {
            SCOPED_TRACE(std::string(t.file) + "." + std::string(f.name));
            EXPECT_LE(f.name.size(), 10u);
            switch (f.type) {
            case dbf::FieldType::character:
                EXPECT_TRUE(f.width >= 1 && f.width <= 255);
                break;
            case dbf::FieldType::numeric:
                // Decimals must leave room for the point and at least one digit. For example,
                // N13.2 passes since 2 < 12, while a numeric of width 3 with 2 decimals fails.
                EXPECT_TRUE(f.width >= 1 && f.width <= 20 && (f.decimals == 0 || f.decimals < f.width - 1));
                break;
            case dbf::FieldType::date:
                EXPECT_EQ(f.width, 8);
                break;
            case dbf::FieldType::logical:
                EXPECT_EQ(f.width, 1);
                break;
            case dbf::FieldType::memo:
                EXPECT_EQ(f.width, 10);
                break;
            default:
                ADD_FAILURE() << "a type the tables do not use";
                break;
            }
            // Only numeric fields may carry decimals.
            if (f.type != dbf::FieldType::numeric) {
                EXPECT_EQ(f.decimals, 0);
            }
            // Comparing addresses proves field() returns a pointer into t.fields itself, found
            // from the upper-cased name.
            EXPECT_EQ(t.field(upperAscii(std::string(f.name))), &f);
        }
}

// Per table: its alias, its window label (null only for intermed), and whether it has a memo file.
// Each alias must lead back to the same TableDef.
TEST(Schema, AliasesLabelsAndMemoFiles)
{
    struct Row {
        const char* file;
        const char* alias;
        const char16_t* label;
        bool memo;
    };
    const Row rows[] = {
        { "agenda", "AG", u"Fichero de Agenda", true },
        { "autores", "AU", u"Fichero de Autores", false },
        { "categori", "CA", u"Fichero de Categorias", false },
        { "idiomas", "ID", u"Fichero de Idiomas", false },
        { "soporte", "SM", u"Fichero de Soportes", false },
        { "colibros", "CL", u"Fichero de Colecciones", false },
        { "editores", "ED", u"Fichero de Editores", false },
        { "intermed", "MD", nullptr, false },
        { "internet", "IN", u"Fichero de Direcciones Internet", true },
        { "libros", "LI", u"Fichero de Libros", true },
        { "materias", "MA", u"Fichero de Materias", false },
        { "ubicaci", "UB", u"Fichero de Ubicaciones", false },
        { "musica", "MU", u"Fichero de Discos", true },
        { "cancion", "CN", u"Fichero de Canciones", false },
        { "candisc", "CD", u"Fichero de Canciones", false },
        { "notas", "NO", u"Fichero de Anotaciones", false },
        { "software", "SO", u"Fichero de Software", true },
        { "videos", "VI", u"Fichero de Videos", true },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const TableDef* t = tableByName(r.file);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->alias, r.alias);
        // Looking a table up by its alias must return the very same TableDef it was read from.
        EXPECT_EQ(tableByAlias(r.alias), t);
        if (r.label) {
            EXPECT_EQ(std::u16string_view(t->label), std::u16string_view(r.label));
        } else {
            EXPECT_EQ(t->label, nullptr);
        }
        EXPECT_EQ(t->hasMemo(), r.memo);
        // intermed is the only table without an index.
        EXPECT_EQ(t->hasIndex(), std::string_view(r.file) != "intermed");
    }
}

// Lookup ignores case and strips a ".dbf" extension, but any other extension, an unknown name and
// the empty name all give null. cdxName() and fptName() are the lower-case file name plus that
// extension.
TEST(Schema, NamesAreFoundInAnyCaseWithOrWithoutExtension)
{
    EXPECT_EQ(tableByName("CanDisc"), tableByName("candisc"));
    EXPECT_EQ(tableByName("LIBROS.DBF"), tableByName("libros"));
    EXPECT_EQ(tableByName("Libros.dbf")->alias, "LI");
    EXPECT_EQ(tableByName("na"), nullptr);
    EXPECT_EQ(tableByName(""), nullptr);
    EXPECT_EQ(tableByName("libros.cdx"), nullptr);
    EXPECT_EQ(tableByAlias("li"), tableByName("libros"));
    EXPECT_EQ(tableByAlias("XX"), nullptr);
    EXPECT_EQ(tableByName("libros")->cdxName(), "libros.cdx");
    EXPECT_EQ(tableByName("videos")->fptName(), "videos.fpt");
}

// Collects tags through reindexSteps() rather than tables(), so the test also fixes the order the
// re-index creates tags in. The 117 is checked twice so that adding a case without a tag, or the
// reverse, fails at once.
TEST(Schema, EveryTagInCreationOrderWithKeyConditionAndDirection)
{
    std::vector<std::pair<std::string, const TagDef*>> actual;
    for (const ReindexStep& step : reindexSteps())
        for (const TagDef& tag : step.table->tags)
            actual.emplace_back(std::string(step.table->file), &tag);
    ASSERT_EQ(actual.size(), std::size(kTagCases));
    ASSERT_EQ(actual.size(), 117u);
    for (size_t i = 0; i < actual.size(); ++i) {
        const TagCase& c = kTagCases[i];
        SCOPED_TRACE(std::string(c.table) + " " + c.name);
        EXPECT_EQ(actual[i].first, c.table);
        EXPECT_EQ(actual[i].second->name, c.name);
        EXPECT_EQ(actual[i].second->key, c.key);
        EXPECT_EQ(actual[i].second->condition, c.condition);
        EXPECT_EQ(actual[i].second->descending, c.descending);
    }
}

// Every identifier in each key and condition must name a field of the same table. Keys spell names
// in mixed case, such as MaMateria for MAMATERIA, so this passes only because field() finds names
// regardless of case.
TEST(Schema, KeysAndConditionsNameOnlyFieldsOfTheirTable)
{
    for (const TableDef& t : tables())
        for (const TagDef& tag : t.tags)
            for (std::string_view expr : { tag.key, tag.condition })
                for (const std::string& ref : fieldReferences(expr))
                    EXPECT_NE(t.field(ref), nullptr) << t.file << " " << tag.name << ": " << ref;
}

// A substring search, so both "! deleted()" and "!deleted()" count.
TEST(Schema, EveryTagHidesDeletedRecords)
{
    for (const TableDef& t : tables())
        for (const TagDef& tag : t.tags)
            EXPECT_NE(tag.condition.find("deleted()"), std::string_view::npos) << t.file << " " << tag.name;
}

// Names are compared after storedTagName() cuts and upper-cases them. For example, COMPOSITORES is
// stored as COMPOSITOR and MCOMPOSITORES as MCOMPOSITO, still distinct. Two long names sharing
// their first ten characters would fail here.
TEST(Schema, StoredTagNamesAreDistinctWithinEachTable)
{
    for (const TableDef& t : tables()) {
        std::set<std::string> seen;
        for (const TagDef& tag : t.tags) {
            const std::string stored = storedTagName(tag.name);
            EXPECT_LE(stored.size(), kMaxTagName);
            EXPECT_TRUE(seen.insert(stored).second) << t.file << ": " << stored;
        }
    }
}

// findTag matches on stored names. "COMPOSITOR" finds COMPOSITORES, and "compositor_" is cut to
// COMPOSITOR too. "composito" has only nine characters and finds nothing. "titulooriginal" becomes
// TITULOORIG, which differs from TITULORIGI, the stored form of TITULORIGINAL. The empty name
// finds nothing.
TEST(Schema, TagNamesAreMatchedOnTheirFirstTenCharactersInAnyCase)
{
    const TableDef& autores = *tableByName("autores");
    const TableDef& libros = *tableByName("libros");
    const TableDef& internet = *tableByName("internet");
    struct Row {
        const TableDef* table;
        const char* asked;
        const char* found; // nullptr: no such tag
    };
    const Row rows[] = {
        { &autores, "compositores", "COMPOSITORES" },
        { &autores, "COMPOSITOR", "COMPOSITORES" },
        { &autores, "mcompositores", "MCOMPOSITORES" },
        { &autores, "mcompositoXX", "MCOMPOSITORES" }, // the name is cut before it is matched
        { &autores, "interpretes", "INTERPRETES" },
        { &autores, "compositor_", "COMPOSITORES" },
        { &autores, "composito", nullptr },
        { &libros, "prestados", "PRESTADOS" },
        { &libros, "fchprestamo", "FCHPRESTAMO" },
        { &libros, "titulooriginal", nullptr },
        { &libros, "tituloriginal", "TITULORIGINAL" },
        { &libros, "codigo", "CODIGO" },
        { &internet, "vglobal", "VGLOBAL" },
        { &internet, "", nullptr },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.asked);
        const TagDef* tag = findTag(*r.table, r.asked);
        if (!r.found) {
            EXPECT_EQ(tag, nullptr);
            continue;
        }
        ASSERT_NE(tag, nullptr);
        // The tag returned carries its full declared name, not the ten-character stored one.
        EXPECT_EQ(tag->name, r.found);
    }
    // Stored names are the first ten characters, upper-cased; shorter names are only upper-cased.
    EXPECT_EQ(storedTagName("mcompositores"), "MCOMPOSITO");
    EXPECT_EQ(storedTagName("idioma"), "IDIOMA");
}

// Exactly the three internet rating tags are descending; any other descending tag, or one of these
// turned ascending, fails.
TEST(Schema, OnlyTheRatingOrdersDescend)
{
    std::set<std::string> descending;
    for (const TableDef& t : tables())
        for (const TagDef& tag : t.tags)
            if (tag.descending)
                descending.insert(std::string(t.file) + "." + std::string(tag.name));
    EXPECT_EQ(descending, (std::set<std::string> { "internet.VDISENO", "internet.VCONTENIDO", "internet.VGLOBAL" }));
}

// One reindex step per indexed table, seventeen in all, with intermed absent since it has no
// index. Only materias and ubicaci open under their file name, and only the first ten steps delete
// the index first. A step's label can differ from its table's own label, as with notas.
TEST(Schema, ReindexCoversEveryIndexedTableOnce)
{
    struct Row {
        const char* file;
        bool underFileName;
        bool deleteFirst;
        const char16_t* label;
    };
    const Row rows[] = {
        { "materias", true, true, u"Fichero de Materias" },
        { "ubicaci", true, true, u"Fichero de Ubicaciones" },
        { "notas", false, true, u"Libreta de prestamos" },
        { "libros", false, true, u"Fichero de Libros" },
        { "musica", false, true, u"Fichero de Discos" },
        { "cancion", false, true, u"Fichero de Canciones" },
        { "candisc", false, true, u"Fichero de Canciones" },
        { "software", false, true, u"Fichero de Software" },
        { "internet", false, true, u"Direcciones de Internet" },
        { "videos", false, true, u"Fichero de Videos" },
        { "editores", false, false, u"Fichero de Editores" },
        { "colibros", false, false, u"Fichero de Colecciones" },
        { "autores", false, false, u"Fichero de Autores" },
        { "agenda", false, false, u"Agenda de Direcciones" },
        { "categori", false, false, u"Categorias de Ocio" },
        { "idiomas", false, false, u"Idiomas" },
        { "soporte", false, false, u"Soporte" },
    };
    ASSERT_EQ(reindexSteps().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const ReindexStep& s = reindexSteps()[i];
        SCOPED_TRACE(rows[i].file);
        EXPECT_EQ(s.table, tableByName(rows[i].file));
        // True only for materias and ubicaci, the first two steps.
        EXPECT_EQ(s.openUnderFileName, rows[i].underFileName);
        EXPECT_EQ(s.deleteIndexFirst, rows[i].deleteFirst);
        EXPECT_EQ(std::u16string_view(s.label), std::u16string_view(rows[i].label));
    }
}

// openAllSteps() names every table once, in mixed case resolved through the case-insensitive
// tableByName. A trailing "-" marks a table opened without its index, here intermed and soporte.
TEST(Schema, OpenAllNamesEveryTableOnceUnderItsAlias)
{
    const std::vector<std::string> expected = { "Libros:LI", "Musica:MU", "Cancion:CN", "CanDisc:CD", "Videos:VI",
        "Software:SO", "Internet:IN", "Materias:MA", "Ubicaci:UB", "Idiomas:ID", "Agenda:AG", "Autores:AU",
        "Editores:ED", "CoLibros:CL", "Categori:CA", "Notas:NO", "Intermed:MD-", "Soporte:SM-" };
    std::vector<std::string> actual;
    std::set<const TableDef*> seen;
    for (const OpenStep& s : openAllSteps()) {
        actual.push_back(std::string(s.name) + ":" + std::string(s.alias) + (s.withIndex ? "" : "-"));
        const TableDef* t = tableByName(s.name);
        ASSERT_NE(t, nullptr) << s.name;
        EXPECT_EQ(t->alias, s.alias);
        seen.insert(t);
    }
    EXPECT_EQ(actual, expected);
    // With eighteen steps and eighteen tables, an equal count of distinct TableDefs means no table
    // is skipped or opened twice.
    EXPECT_EQ(seen.size(), tables().size());
}
