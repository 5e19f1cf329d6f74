// Every reference-list description against the table declarations: a typo in
// an alias, a field, a width or a tag fails here instead of in a cascade that
// silently reaches nothing.
#include "data/schema.h"
#include "reference/reflists.h"
#include "reports/informe.h"
#include "shell/aget.h"

#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using reference::RefList;

namespace {

// Converts a QString to std::string, the form the schema lookups take and that gtest prints in
// traces and failure messages.
std::string s(const QString& text) { return text.toStdString(); }

// Resolves an alias and a field in two steps. It returns null when the alias names no table or the
// table has no such field, so a caller asserts on one pointer only.
const data::FieldDef* fieldOf(const QString& alias, const QString& field)
{
    // A null table pointer short-circuits here, so a bad alias yields null rather than a
    // dereference.
    const data::TableDef* def = data::tableByAlias(s(alias));
    return def ? def->field(s(field)) : nullptr;
}

// The kind letter a tag's condition admits ("(AUCATEGOR==\"E\" .AND. ...").
bool tagAdmitsOnly(const data::TagDef& tag, const QString& kindField, QChar kind)
{
    // Tag conditions are held as Latin-1 bytes. The explicit size converts exactly the condition's
    // length.
    QString cond = QString::fromLatin1(tag.condition.data(), static_cast<qsizetype>(tag.condition.size()));
    // Spaces are dropped so that a condition written with spaces around == matches the same way as
    // one written without them.
    cond.remove(u' ');
    // The match ignores case and looks for field=="letter" anywhere in the condition. For example,
    // kindField AUCATEGOR and kind E look for AUCATEGOR=="E", which is found in the condition
    // shown above.
    return cond.contains(kindField + u"==\""_s + kind + u'"', Qt::CaseInsensitive);
}

// Walks every list from refLists once, checking it against the table declarations. It gathers
// keys, prefixes and captions in sets so a later list reusing one fails. It counts lists per alias
// for the final comparison.
TEST(RefListDescriptions, EveryListMatchesTheSchema)
{
    std::map<QString, int> kindsPerAlias;
    QSet<QString> reportKeys, settingsPrefixes, pickerPrefixes, cacheKeys, reportCaptions;
    for (const RefList& r : reference::refLists()) {
        // Every failure inside this iteration is tagged with the alias and kind, so the list at
        // fault is named.
        SCOPED_TRACE(s(r.alias + u' ' + r.kind));
        // operator[] starts a missing alias at zero, so the first list of an alias counts 1.
        ++kindsPerAlias[r.alias];
        const data::TableDef* def = data::tableByAlias(s(r.alias));
        // ASSERT ends the test at the first unknown alias, since every later check dereferences
        // def.
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->file, s(r.table));
        // The lookup is made with lower-cased alias and kind. This checks that findRefList
        // normalises case and returns this very entry by address, not another list sharing the
        // alias.
        EXPECT_EQ(reference::findRefList(r.alias.toLower(), r.kind.toLower()), &r);

        // The kind: a one-letter field, the address book's role flags, or
        // none at all for a table of one list.
        if (!r.kindField.isEmpty()) {
            // A kind field must exist and be one character wide, holding one letter. A list with a
            // kind field must carry no role flags, since the two ways of telling kinds apart
            // exclude each other.
            const data::FieldDef* kind = def->field(s(r.kindField));
            ASSERT_NE(kind, nullptr);
            EXPECT_EQ(kind->width, 1);
            EXPECT_TRUE(r.hasKind());
            EXPECT_TRUE(r.roleFlags.empty());
        } else if (!r.roleFlags.empty()) {
            EXPECT_TRUE(r.hasKind());
            // Role flags tell lists apart by logical fields. Each flag's field must exist in the
            // table and be of logical type.
            for (const reference::RoleFlag& flag : r.roleFlags) {
                const data::FieldDef* f = def->field(s(flag.field));
                ASSERT_NE(f, nullptr) << s(flag.field);
                EXPECT_EQ(f->type, dbf::FieldType::logical);
            }
        } else {
            // A list with neither a kind field nor role flags is its table's only list, so hasKind
            // must be false.
            EXPECT_FALSE(r.hasKind());
        }
        // The name field must be a character field exactly as wide as nameWidth declares.
        const data::FieldDef* name = def->field(s(r.nameField));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->type, dbf::FieldType::character);
        EXPECT_EQ(name->width, r.nameWidth);
        // A counter field, when named, must exist and be numeric.
        if (!r.counterField.isEmpty()) {
            const data::FieldDef* counter = def->field(s(r.counterField));
            ASSERT_NE(counter, nullptr);
            EXPECT_EQ(counter->type, dbf::FieldType::numeric);
        }
        // Reads as an implication: cascadeOnlyWhenUsed may be set only on a list that names a
        // counter field.
        EXPECT_TRUE(!r.cascadeOnlyWhenUsed || !r.counterField.isEmpty());

        // The name tag holds this kind only (a table of one list: every live
        // record), keyed by the upper-cased name. The role tags are checked
        // against real records in the name-check tests.
        const data::TagDef* tag = data::findTag(*def, s(r.nameTag));
        // The name tag must exist in the list's own table. Its name is streamed on failure.
        ASSERT_NE(tag, nullptr) << s(r.nameTag);
        // If a kind list's name tag does not single out its kind letter, the test accepts it only
        // when the table declares exactly one tag.
        if (!r.kindField.isEmpty() && !tagAdmitsOnly(*tag, r.kindField, r.kind)) {
            // The table is looked up again by alias here; it is the same def resolved above.
            EXPECT_EQ(data::tableByAlias(s(r.alias))->tags.size(), 1u) << tag->condition;
        }
        // For a table of one list, the condition must equal this literal byte for byte, including
        // its single space.
        if (r.kindField.isEmpty() && r.roleFlags.empty()) {
            EXPECT_EQ(tag->condition, "! deleted()");
        }
        // The key is compared with spaces removed and upper-cased, so "upper( X )" and "UPPER(X)"
        // both pass for a name field X.
        QString key = QString::fromLatin1(tag->key.data(), static_cast<qsizetype>(tag->key.size()));
        EXPECT_EQ(key.remove(u' ').toUpper(), u"UPPER("_s + r.nameField + u')');

        // Citing fields: real fields of the width given, kind tags that exist.
        ASSERT_FALSE(r.citing.empty());
        // Each list must cite at least one field, as asserted just above. Each citing field is
        // checked against its own table, not the list's.
        for (const reference::CitingField& c : r.citing) {
            // The trace nests inside the list's trace, so a failure names both the list and the
            // citing field.
            SCOPED_TRACE(s(c.alias + u'.' + c.field));
            const data::FieldDef* f = fieldOf(c.alias, c.field);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->type, dbf::FieldType::character);
            // The width recorded in the list must equal the field's declared width.
            EXPECT_EQ(f->width, c.width);
            // A cutWidth of 0 means no cut. Any other value must be narrower than the field: a
            // 50-wide field cut to 30 passes, while a cut of 50 fails.
            EXPECT_GE(c.cutWidth, 0);
            EXPECT_LT(c.cutWidth, c.width); // narrower than the field, or none
            // A kind tag, when named, must exist in the citing field's table.
            if (!c.kindTag.isEmpty()) {
                EXPECT_NE(data::findTag(*data::tableByAlias(s(c.alias)), s(c.kindTag)), nullptr);
            }
        }

        // Shared keys: the completion list of this very table and kind.
        EXPECT_EQ(r.cacheKey, TAGet::keyFor(r.alias, r.kind));
        // Report keys begin with the alias, for example AGP for the AG owners list.
        EXPECT_TRUE(r.reportKey.startsWith(r.alias));
        // These lookups come before the inserts below, so each list is compared only with earlier
        // ones. Inserting first would make every list collide with itself.
        EXPECT_FALSE(reportKeys.contains(r.reportKey));
        EXPECT_FALSE(settingsPrefixes.contains(r.settingsPrefix));
        EXPECT_FALSE(pickerPrefixes.contains(r.pickerPrefix));
        EXPECT_FALSE(cacheKeys.contains(r.cacheKey));
        reportKeys.insert(r.reportKey);
        // The report dialog knows the key: its caption is the list's own.
        const QString caption = reports::informeCaption(r.reportKey);
        // The report dialog must return a caption for the key, and no two lists may share a
        // caption.
        EXPECT_FALSE(caption.isEmpty()) << s(r.reportKey);
        EXPECT_FALSE(reportCaptions.contains(caption)) << s(caption);
        reportCaptions.insert(caption);
        settingsPrefixes.insert(r.settingsPrefix);
        pickerPrefixes.insert(r.pickerPrefix);
        cacheKeys.insert(r.cacheKey);
        // Both prefixes must end with a hyphen.
        EXPECT_TRUE(r.settingsPrefix.endsWith(u'-'));
        EXPECT_TRUE(r.pickerPrefix.endsWith(u'-'));

        // Messages agree in gender with the question.
        const QString suffix = r.feminine ? u"registrada."_s : u"registrado."_s;
        // feminine picks the ending: "registrada." when true, "registrado." otherwise. The present
        // and absent messages end in " ya " or " no " plus that ending.
        EXPECT_TRUE(r.alreadyPresent.endsWith(u" ya "_s + suffix)) << s(r.alreadyPresent);
        EXPECT_TRUE(r.notPresent.endsWith(u" no "_s + suffix)) << s(r.notPresent);
        // addNowQuestion must be notPresent, then a blank line made of two CR LF pairs, then the
        // question whose pronoun matches the gender.
        EXPECT_TRUE(r.addNowQuestion().startsWith(r.notPresent + u"\r\n\r\n"_s));
        EXPECT_TRUE(r.addNowQuestion().endsWith(
            r.feminine ? u"¿Desea darla de alta ahora?"_s : u"¿Desea darlo de alta ahora?"_s));
        // Texts every list must fill in. Checking through pointers avoids copying each QString.
        for (const QString* text :
            { &r.label, &r.titleAdd, &r.titleEdit, &r.titleDup, &r.emptyMessage, &r.deleteQuestion, &r.pickerTitle,
                &r.searchPrompt, &r.searchTitle, &r.notFound, &r.titleBitmap, &r.module, &r.prefix })
            EXPECT_FALSE(text->isEmpty());
        // Only the lists printed without a closing line have no total text.
        const bool printsTotal = r.alias != u"ID"_s && r.alias != u"SM"_s && r.alias != u"CA"_s;
        EXPECT_EQ(r.totalText.isEmpty(), !printsTotal);
    }
    // The expected number of lists per alias, 29 in all. Map equality also compares keys, so an
    // extra alias or a missing one fails.
    const std::map<QString, int> expected { { u"AU"_s, 7 }, { u"ED"_s, 4 }, { u"CL"_s, 3 }, { u"MA"_s, 5 },
        { u"UB"_s, 4 }, { u"ID"_s, 1 }, { u"SM"_s, 1 }, { u"CA"_s, 1 }, { u"AG"_s, 3 } };
    EXPECT_EQ(kindsPerAlias, expected);
}

// A few texts in full, one per table and gender, so a slip in the builders shows.
TEST(RefListDescriptions, TextsAsTheProgramShowsThem)
{
    // One expected set of texts per list. A kind of 0 marks a table whose list has no kind letter.
    struct Case {
        const char16_t* alias;
        char16_t kind;
        const char16_t *titleAdd, *already, *deleteQuestion, *searchTitle, *notFound;
    };
    // Cases are looked up by upper-case alias, unlike the lower-cased lookup in the first test.
    const Case cases[] = {
        { u"AU", u'E', u"Añadir un Escritor", u"Escritor ya registrado.",
            u"Si borra este Escritor, se borrará en todos los libros en que aparezca. ¿Está seguro de querer "
            u"eliminarlo?",
            u"Búsqueda de Escritores", u"No encuentro ese Escritor." },
        { u"ED", u'S', u"Añadir una Compañía de Software", u"Compañía de software ya registrada.",
            u"Si borra esta Compañía de Software, se borrará en todos los programas en que aparezca. ¿Está seguro de "
            u"querer eliminarla?",
            u"Búsqueda de Compañías de software", u"No encuentro esa Compañía de software" },
        { u"ED", u'L', u"Añadir una Editorial", u"Editorial ya registrada.",
            u"Si borra esta Editorial, se borrará en todos los libros en que aparezca. ¿Está seguro de querer "
            u"eliminarla?",
            u"Búsqueda de Editoriales", u"No encuentro esa Editorial" },
        { u"CL", u'V', u"Añadir una Colección de Vídeos", u"Colección de Vídeos ya registrada.",
            u"Si borra esta Colección, se borrará en todos los vídeos en que aparezca. ¿Está seguro de querer "
            u"eliminarla?",
            u"Búsqueda de Colecciones de Vídeos", u"No encuentro esa Colección de Vídeos." },
        { u"MA", u'M', u"Añadir un Género Musical", u"Género Musical ya registrada.",
            u"Si borra este Género, se borrará en todos los discos y canciones en que aparezca. ¿Está seguro de querer "
            u"eliminarlo?",
            u"Búsqueda de Géneros Musicales", u"No se ha encontrado ninguna materia." },
        { u"UB", u'S', u"Añadir una Ubicación de Software", u"Ubicación de Software ya registrada.",
            u"Si borra esta Ubicación, se borrará en todos los programas en que aparezca. ¿Está seguro de querer "
            u"eliminarla?",
            u"Búsqueda de Ubicaciones", u"No se ha encontrado ninguna ubicación." },
        { u"ID", 0, u"Añadir un Idioma", u"Idioma ya registrado.",
            u"Si borra este Idioma, se borrará en todos los ficheros en que aparezca. ¿Está seguro de querer "
            u"eliminarlo?",
            u"Búsqueda de Idiomas", u"No encuentro ese idioma." },
        { u"SM", 0, u"Añadir un Soporte", u"Soporte ya registrado.",
            u"Si borra este soporte, se borrará en todos los discos en que aparezca. ¿Está seguro de querer "
            u"eliminarlo?",
            u"Búsqueda de Soportes", u"No encuentro ese soporte." },
        { u"CA", u'O', u"Añadir una Categoría de Ocio", u"Categoría de Ocio ya registrada.",
            u"Si borra esta Categoría, se borrará en todos los ficheros en que aparezca. ¿Está seguro de querer "
            u"eliminarla?",
            u"Búsqueda de Categorías de Ocio", u"No encuentro esa Categoría de Ocio." },
        { u"AG", u'P', u"Añadir un Propietario", u"Propietario ya registrado.",
            u"Si borra este Propietario, se borrará en todos los ficheros en que aparezca. ¿Está seguro de querer "
            u"eliminarlo?",
            u"Búsqueda de Propietarios", u"No encuentro ese Propietario." },
        { u"AG", u'C', u"Añadir un Contacto", u"Contacto ya registrado.",
            u"Si borra este Contacto, se borrará en todos los ficheros en que aparezca. ¿Está seguro de querer "
            u"eliminarlo?",
            u"Búsqueda de Contactos", u"No encuentro ese Contacto." },
        { u"AG", u'O', u"Añadir un centro de compras", u"Centro de Compra ya registrado.",
            u"Si borra este Centro de Compras, se borrará en todos los ficheros en que aparezca. ¿Está seguro de "
            u"querer eliminarlo?",
            u"Búsqueda de Centros de Compra", u"No encuentro ese Centro de compra." },
    };
    for (const Case& c : cases) {
        // A kind of 0 becomes a null QChar. The normalisation test shows that this finds a
        // kindless table's only list.
        const RefList* r = reference::findRefList(QString::fromUtf16(c.alias), QChar(c.kind));
        ASSERT_NE(r, nullptr);
        // Alias and kind are joined with no separator in the trace, for example "AUE".
        SCOPED_TRACE(s(r->alias + r->kind));
        // Each text is compared whole, so a one-letter slip in a builder fails.
        EXPECT_EQ(r->titleAdd, QString::fromUtf16(c.titleAdd));
        EXPECT_EQ(r->alreadyPresent, QString::fromUtf16(c.already));
        EXPECT_EQ(r->deleteQuestion, QString::fromUtf16(c.deleteQuestion));
        EXPECT_EQ(r->searchTitle, QString::fromUtf16(c.searchTitle));
        EXPECT_EQ(r->notFound, QString::fromUtf16(c.notFound));
    }
    // A letter with no list under a known alias returns null, and so does an alias that has no
    // lists.
    EXPECT_EQ(reference::findRefList(u"AU"_s, u'X'), nullptr);
    EXPECT_EQ(reference::findRefList(u"LI"_s, u'L'), nullptr);
}

// The lists of the tables without kinds and of the address book, key by key:
// module, prefixes, tags, settings, completion list, report, the add-now
// question's gender, the role flags of a new entry, and every citing field in
// the order the cascades visit them.
TEST(RefListDescriptions, ListsWithoutKindsAndTheAddressBookRoles)
{
    using Flags = std::vector<std::pair<QString, bool>>;
    // Expected settings for the kindless and address-book lists. flags holds field/value pairs in
    // declaration order. Each citing string is "ALIAS.FIELD/width", with ">cut" added when a cut
    // width is set and "!" when the field is only renamed.
    struct Case {
        const char16_t* alias;
        char16_t kind;
        const char16_t *module, *prefix, *tag, *settings, *picker, *cache, *report, *total, *empty;
        bool feminine;
        Flags flags;
        QStringList citing; // "LI.LIPROPIET/40", a cut width after ">", "!" for rename only
    };
    const Case cases[] = {
        { u"ID", 0, u"IDIOMAS", u"ID", u"IDIOMA", u"IdAbm-", u"IdAux-", u"Id", u"ID", u"",
            u"No hay ningún idioma registrado.", false, {},
            { u"LI.LIIDIOMA/15"_s, u"MU.MUIDIOMA/15"_s, u"CN.CAIDIOMA/15"_s, u"CD.CDCAIDIOMA/15"_s, u"VI.VIIDIOMA/15"_s,
                u"SO.SOIDIOMA/15"_s, u"IN.INIDIOMAC/15"_s } },
        { u"SM", 0, u"SOPORTES", u"SM", u"SOPORTE", u"SmAbm-", u"SmAux-", u"Sm", u"SM", u"",
            u"No hay ningún soporte registrado.", false, {}, { u"MU.MUSOPTXT/20"_s } },
        { u"CA", u'O', u"CATEGORIAS", u"CA", u"TODOS", u"CaOcAbm-", u"CaOcAux-", u"Ca", u"CA", u"",
            u"No hay ninguna categoría registrada.", true, {}, { u"AG.PEOCATEGOR/30"_s } },
        { u"AG", u'P', u"AGENDA", u"AG", u"PROPIETARIOS", u"AgPAbm-", u"AgAuxPr-", u"AgPr", u"AGP",
            u"Total propietarios: ", u"No hay ningún propietario registrado.", false,
            { { u"PEPROPIET"_s, true }, { u"PECOMPRAS"_s, false } },
            { u"LI.LIPROPIET/40"_s, u"MU.MUPROPIET/40"_s, u"VI.VIPROPIET/40"_s, u"SO.SOPROPIET/40"_s } },
        { u"AG", u'C', u"AGENDA", u"AG", u"CONTACTOS", u"AgCAbm-", u"AgAuxTo-", u"AgTo", u"AGC", u"Total contactos: ",
            u"No hay ningún contacto registrado.", false, { { u"PEPROPIET"_s, false }, { u"PECOMPRAS"_s, false } },
            { u"LI.LIPRESTAD/30"_s, u"MU.MUPRESTAD/30"_s, u"VI.VIPRESTAD/30"_s, u"SO.SOPRESTAD/30"_s,
                u"NO.NOAQUIEN/50>30!"_s } },
        { u"AG", u'O', u"CCOMPRAS", u"CC", u"COMPRAS", u"AgOAbm-", u"AgAuxCm-", u"AgCo", u"AGO",
            u"Total centros de compra: ", u"No hay ningún centro de compras registrado.", false,
            { { u"PEPROPIET"_s, false }, { u"PECOMPRAS"_s, true } },
            { u"LI.LIPROVEED/40"_s, u"MU.MUPROVEED/40"_s, u"VI.VIPROVEED/30"_s, u"SO.SOPROVEED/40"_s } },
    };
    for (const Case& c : cases) {
        // A kind of 0 is passed as a null QChar, never as the character 0.
        const RefList* r = reference::findRefList(QString::fromUtf16(c.alias), c.kind ? QChar(c.kind) : QChar());
        ASSERT_NE(r, nullptr) << s(QString::fromUtf16(c.alias));
        SCOPED_TRACE(s(r->alias + r->kind));
        EXPECT_EQ(r->module, QString::fromUtf16(c.module));
        EXPECT_EQ(r->prefix, QString::fromUtf16(c.prefix));
        EXPECT_EQ(r->nameTag, QString::fromUtf16(c.tag));
        EXPECT_EQ(r->settingsPrefix, QString::fromUtf16(c.settings));
        EXPECT_EQ(r->pickerPrefix, QString::fromUtf16(c.picker));
        EXPECT_EQ(r->cacheKey, QString::fromUtf16(c.cache));
        EXPECT_EQ(r->reportKey, QString::fromUtf16(c.report));
        EXPECT_EQ(r->totalText, QString::fromUtf16(c.total));
        EXPECT_EQ(r->emptyMessage, QString::fromUtf16(c.empty));
        EXPECT_EQ(r->feminine, c.feminine);
        // These lists keep no counter, so cascadeOnlyWhenUsed must be false, as the first test
        // requires.
        EXPECT_TRUE(r->counterField.isEmpty()); // none of these keeps a usage counter
        EXPECT_FALSE(r->cascadeOnlyWhenUsed);
        // Flags are rebuilt as pairs in roleFlags order, so the comparison also checks their
        // order.
        Flags flags;
        for (const reference::RoleFlag& f : r->roleFlags)
            flags.emplace_back(f.field, f.value);
        EXPECT_EQ(flags, c.flags);
        // Each citing field is encoded the same way as the expected strings. For example, width
        // 50, cut 30, rename only gives "NO.NOAQUIEN/50>30!". QStringList equality is ordered, so
        // the cascade order is checked too.
        QStringList citing;
        for (const reference::CitingField& f : r->citing)
            citing << f.alias + u'.' + f.field + u'/' + QString::number(f.width)
                    + (f.cutWidth ? u">"_s + QString::number(f.cutWidth) : QString()) + (f.renameOnly ? u"!"_s : u""_s);
        EXPECT_EQ(citing, c.citing);
    }
    // The program's texts that no rule builds: each stands as it is written.
    EXPECT_EQ(reference::findRefList(u"AG"_s, u'C')->titleDup, u"Duplicarr un Contacto"_s);
    EXPECT_EQ(reference::findRefList(u"AG"_s, u'P')->titleDup, u"Duplicar un Propietario"_s);
    // The whole question is compared: the absent message, the blank line of two CR LF pairs, then
    // the masculine form.
    EXPECT_EQ(reference::findRefList(u"AG"_s, u'O')->addNowQuestion(),
        u"Centro de Compra no registrado.\r\n\r\n¿Desea darlo de alta ahora?"_s);
    EXPECT_EQ(reference::findRefList(u"CA"_s, u'O')->addNowQuestion(),
        u"Categoría de Ocio no registrada.\r\n\r\n¿Desea darla de alta ahora?"_s);
    // The rename and delete wait texts are separate fields, each checked in full.
    EXPECT_EQ(
        reference::findRefList(u"ID"_s)->renameWaitText, u"Revisando el fichero de idiomas. Espere un momento..."_s);
    EXPECT_EQ(
        reference::findRefList(u"ID"_s)->deleteWaitText, u"Revisando el fichero de Idiomas. Espere un momento..."_s);
    // The contacts list sets this flag. None of the other lists' values are checked here.
    EXPECT_TRUE(reference::findRefList(u"AG"_s, u'C')->renameWaitTitledWithVersion);
}

// A kind or role letter in lower case is the same letter; a blank one finds
// only a table's single list; a letter never reaches another table's list.
TEST(RefListDescriptions, KindLettersAreNormalisedOrRefused)
{
    // A null module marks a lookup expected to fail. found is the kind expected on the result, 0
    // for a null kind.
    struct Case {
        const char16_t* alias;
        QChar kind;
        const char16_t* module; // null: refused
        char16_t found;
    };
    const Case cases[] = {
        { u"ag", u'p', u"AGENDA", u'P' },
        { u"Ag", u'c', u"AGENDA", u'C' },
        { u"AG", u'o', u"CCOMPRAS", u'O' },
        { u"AG", QChar(), nullptr, 0 },
        { u"AG", u' ', nullptr, 0 },
        { u"AG", u'E', nullptr, 0 },
        { u"ca", u'o', u"CATEGORIAS", u'O' },
        { u"CA", QChar(), nullptr, 0 },
        { u"CA", u'L', nullptr, 0 },
        { u"id", QChar(), u"IDIOMAS", 0 },
        { u"ID", u' ', u"IDIOMAS", 0 },
        { u"ID", u'I', nullptr, 0 },
        { u"sm", QChar(), u"SOPORTES", 0 },
        { u"AU", QChar(), nullptr, 0 },
        { u"AU", u' ', nullptr, 0 },
        { u"ma", u'm', u"MATERIAS", u'M' },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(s(QString::fromUtf16(c.alias) + u'/' + c.kind));
        // Aliases are given in mixed case, and kinds in lower case, blank or null, to test
        // normalisation.
        const RefList* r = reference::findRefList(QString::fromUtf16(c.alias), c.kind);
        // continue skips the dereferences below when the lookup is rightly refused.
        if (!c.module) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->module, QString::fromUtf16(c.module));
        // A list without kinds reports a null kind even when asked with a blank. For example, "ID"
        // with a space finds IDIOMAS with a null kind.
        EXPECT_EQ(r->kind, c.found ? QChar(c.found) : QChar());
    }
}

// Every field of the data folder that holds a name of a reference list is
// reached by some list's cascades, and nothing else is: a field left out
// here would keep a renamed or deleted name for ever.
TEST(RefListDescriptions, EveryCitingFieldOfTheTablesIsReached)
{
    // Every field of the data folder that holds a reference-list name. Comparing whole sets
    // catches both an unlisted field a list reaches and a listed field no list reaches.
    const QSet<QString> expected {
        // books, discs, songs, disc tracks
        u"LI.LIAUTOR"_s,
        u"LI.LIEDITOR"_s,
        u"LI.LICOLECC"_s,
        u"LI.LIMATERIA"_s,
        u"LI.LIUBICACI"_s,
        u"LI.LIIDIOMA"_s,
        u"LI.LIPROPIET"_s,
        u"LI.LIPRESTAD"_s,
        u"LI.LIPROVEED"_s,
        u"MU.MUAUTOR"_s,
        u"MU.MUAUTOR2"_s,
        u"MU.MUDIRECTOR"_s,
        u"MU.MUEDITOR"_s,
        u"MU.MUCOLECC"_s,
        u"MU.MUMATERIA"_s,
        u"MU.MUUBICACI"_s,
        u"MU.MUIDIOMA"_s,
        u"MU.MUSOPTXT"_s,
        u"MU.MUPROPIET"_s,
        u"MU.MUPRESTAD"_s,
        u"MU.MUPROVEED"_s,
        u"CN.CAAUTOR"_s,
        u"CN.CAMATERIA"_s,
        u"CN.CAIDIOMA"_s,
        u"CD.CDMUINTERP"_s,
        u"CD.CDCAAUTOR"_s,
        u"CD.CDCAIDIOMA"_s,
        // videos, software, internet addresses
        u"VI.VIDIRECTOR"_s,
        u"VI.VIACTOR"_s,
        u"VI.VIACTRIZ"_s,
        u"VI.VIFOTOGRA"_s,
        u"VI.VIBSOAUT"_s,
        u"VI.VIBSOEDI"_s,
        u"VI.VIPRODUCT"_s,
        u"VI.VICOLECC"_s,
        u"VI.VIMATERIA"_s,
        u"VI.VIUBICACI"_s,
        u"VI.VIIDIOMA"_s,
        u"VI.VIPROPIET"_s,
        u"VI.VIPRESTAD"_s,
        u"VI.VIPROVEED"_s,
        u"SO.SOEDITOR"_s,
        u"SO.SOMATERIA"_s,
        u"SO.SOGUARDADO"_s,
        u"SO.SOIDIOMA"_s,
        u"SO.SOPROPIET"_s,
        u"SO.SOPRESTAD"_s,
        u"SO.SOPROVEED"_s,
        u"IN.INMATERIA"_s,
        u"IN.INIDIOMAC"_s,
        // the reference tables and the loan book
        u"AU.AUMATERIA"_s,
        u"CL.CLEDITOR"_s,
        u"CL.CLMATERIA"_s,
        u"AG.PEOCATEGOR"_s,
        u"NO.NOAQUIEN"_s,
    };
    // The union of citing fields over all lists. Being a set, a field cited by two lists counts
    // once.
    QSet<QString> reached;
    for (const RefList& r : reference::refLists())
        for (const reference::CitingField& c : r.citing)
            reached.insert(c.alias + u'.' + c.field);
    // Set equality ignores order. Cascade order is checked per list in the earlier test.
    EXPECT_EQ(reached, expected);
}

} // namespace
