// Every reference-list description against the table declarations: a typo in
// an alias, a field, a width or a tag fails here instead of in a cascade that
// silently reaches nothing.
#include "data/schema.h"
#include "reference/reflists.h"
#include "shell/aget.h"

#include <QSet>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::Literals::StringLiterals;
using reference::RefList;

namespace {

std::string s(const QString& text) { return text.toStdString(); }

const data::FieldDef* fieldOf(const QString& alias, const QString& field)
{
    const data::TableDef* def = data::tableByAlias(s(alias));
    return def ? def->field(s(field)) : nullptr;
}

// The kind letter a tag's condition admits ("(AUCATEGOR==\"E\" .AND. ...").
bool tagAdmitsOnly(const data::TagDef& tag, const QString& kindField, QChar kind)
{
    QString cond = QString::fromLatin1(tag.condition.data(), static_cast<qsizetype>(tag.condition.size()));
    cond.remove(u' ');
    return cond.contains(kindField + u"==\""_s + kind + u'"', Qt::CaseInsensitive);
}

TEST(RefListDescriptions, EveryListMatchesTheSchema)
{
    std::map<QString, int> kindsPerAlias;
    QSet<QString> reportKeys, settingsPrefixes, pickerPrefixes, cacheKeys;
    for (const RefList& r : reference::refLists()) {
        SCOPED_TRACE(s(r.alias + u' ' + r.kind));
        ++kindsPerAlias[r.alias];
        const data::TableDef* def = data::tableByAlias(s(r.alias));
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->file, s(r.table));
        EXPECT_EQ(reference::findRefList(r.alias.toLower(), r.kind.toLower()), &r);

        const data::FieldDef* kind = def->field(s(r.kindField));
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->width, 1);
        const data::FieldDef* name = def->field(s(r.nameField));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->type, dbf::FieldType::character);
        EXPECT_EQ(name->width, r.nameWidth);
        const data::FieldDef* counter = def->field(s(r.counterField));
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(counter->type, dbf::FieldType::numeric);

        // The name tag holds this kind only, keyed by the upper-cased name.
        const data::TagDef* tag = data::findTag(*def, s(r.nameTag));
        ASSERT_NE(tag, nullptr) << s(r.nameTag);
        EXPECT_TRUE(tagAdmitsOnly(*tag, r.kindField, r.kind)) << tag->condition;
        QString key = QString::fromLatin1(tag->key.data(), static_cast<qsizetype>(tag->key.size()));
        EXPECT_EQ(key.remove(u' ').toUpper(), u"UPPER("_s + r.nameField + u')');

        // Citing fields: real fields of the width given, kind tags that exist.
        ASSERT_FALSE(r.citing.empty());
        for (const reference::CitingField& c : r.citing) {
            SCOPED_TRACE(s(c.alias + u'.' + c.field));
            const data::FieldDef* f = fieldOf(c.alias, c.field);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->type, dbf::FieldType::character);
            EXPECT_EQ(f->width, c.width);
            if (!c.kindTag.isEmpty()) {
                EXPECT_NE(data::findTag(*data::tableByAlias(s(c.alias)), s(c.kindTag)), nullptr);
            }
        }

        // Shared keys: the completion list of this very table and kind.
        EXPECT_EQ(r.cacheKey, TAGet::keyFor(r.alias, r.kind));
        EXPECT_TRUE(r.reportKey.startsWith(r.alias));
        EXPECT_FALSE(reportKeys.contains(r.reportKey));
        EXPECT_FALSE(settingsPrefixes.contains(r.settingsPrefix));
        EXPECT_FALSE(pickerPrefixes.contains(r.pickerPrefix));
        EXPECT_FALSE(cacheKeys.contains(r.cacheKey));
        reportKeys.insert(r.reportKey);
        settingsPrefixes.insert(r.settingsPrefix);
        pickerPrefixes.insert(r.pickerPrefix);
        cacheKeys.insert(r.cacheKey);
        EXPECT_TRUE(r.settingsPrefix.endsWith(u'-'));
        EXPECT_TRUE(r.pickerPrefix.endsWith(u'-'));

        // Messages agree in gender with the question.
        const QString suffix = r.feminine ? u"registrada."_s : u"registrado."_s;
        EXPECT_TRUE(r.alreadyPresent.endsWith(u" ya "_s + suffix)) << s(r.alreadyPresent);
        EXPECT_TRUE(r.notPresent.endsWith(u" no "_s + suffix)) << s(r.notPresent);
        EXPECT_TRUE(r.addNowQuestion().startsWith(r.notPresent + u"\r\n\r\n"_s));
        EXPECT_TRUE(r.addNowQuestion().endsWith(
            r.feminine ? u"¿Desea darla de alta ahora?"_s : u"¿Desea darlo de alta ahora?"_s));
        for (const QString* text :
            { &r.label, &r.titleAdd, &r.titleEdit, &r.titleDup, &r.emptyMessage, &r.deleteQuestion, &r.pickerTitle,
                &r.searchPrompt, &r.searchTitle, &r.notFound, &r.titleBitmap, &r.totalText })
            EXPECT_FALSE(text->isEmpty());
    }
    const std::map<QString, int> expected { { u"AU"_s, 7 }, { u"ED"_s, 4 }, { u"CL"_s, 3 }, { u"MA"_s, 5 },
        { u"UB"_s, 4 } };
    EXPECT_EQ(kindsPerAlias, expected);
}

// A few texts in full, one per table and gender, so a slip in the builders shows.
TEST(RefListDescriptions, TextsAsTheProgramShowsThem)
{
    struct Case {
        const char16_t* alias;
        char16_t kind;
        const char16_t *titleAdd, *already, *deleteQuestion, *searchTitle, *notFound;
    };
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
    };
    for (const Case& c : cases) {
        const RefList* r = reference::findRefList(QString::fromUtf16(c.alias), QChar(c.kind));
        ASSERT_NE(r, nullptr);
        SCOPED_TRACE(s(r->alias + r->kind));
        EXPECT_EQ(r->titleAdd, QString::fromUtf16(c.titleAdd));
        EXPECT_EQ(r->alreadyPresent, QString::fromUtf16(c.already));
        EXPECT_EQ(r->deleteQuestion, QString::fromUtf16(c.deleteQuestion));
        EXPECT_EQ(r->searchTitle, QString::fromUtf16(c.searchTitle));
        EXPECT_EQ(r->notFound, QString::fromUtf16(c.notFound));
    }
    EXPECT_EQ(reference::findRefList(u"AU"_s, u'X'), nullptr);
    EXPECT_EQ(reference::findRefList(u"LI"_s, u'L'), nullptr);
}

} // namespace
