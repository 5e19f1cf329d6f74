// The plain checks of an item form, the same for every catalogue whose
// items are lent: the code check `<prefix>CLAVE` with the code options, on
// the catalogue's own table and message; a code that older data holds twice
// kept by a change that does not touch it; the picture's path, which must
// fit the table as it is; and the picture view, which says why it shows
// nothing.
#include "item_catalogues.h"

#include "platform/kit/filedialogs.h"
#include "platform/kit/responder.h"
#include "shell/entrypoints.h"

#include <QImage>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace cataloguetest;

namespace {

class ItemChecks : public ItemCatalogueTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnCatalogue());
        ASSERT_TRUE(items().goTop().ok());
        itemWindow()->grid()->refresh();
    }

    // The code check through its entry: [accepted, code].
    std::pair<bool, QString> check(const QString& code, const QString& mode)
    {
        const QVariantList r = callEntry(cat().codeCheckEntry, { code, QVariant(), mode }).toList();
        return { r.value(0).toBool(), r.value(1).toString() };
    }

    void setCode(const char* code)
    {
        ASSERT_NO_FATAL_FAILURE(setItem([&](dbf::Table& t) { ASSERT_TRUE(t.putText(cat().codeField, code).ok()); }));
    }
};

TEST_P(ItemChecks, CodeCheckFollowsTheCodeOptions)
{
    ASSERT_NO_FATAL_FAILURE(setCode("0000000042"));
    // Every other catalogue's first item has a code this one's items do not:
    // the check looks at its own table only.
    for (const ItemCatalogue& other : lendableCatalogues()) {
        if (std::string(other.alias) == cat().alias)
            continue;
        dbf::Table& t = area(other.alias);
        ASSERT_TRUE(t.goTop().ok());
        ASSERT_TRUE(t.putText(other.codeField, "0000000077").ok());
        ASSERT_TRUE(t.commit().ok());
    }
    // The sample folders number their items from 1: the codes 77 and 88
    // are free in every table but where this test puts them.
    const QString duplicate = cat().duplicateCode;
    const struct {
        const char* name;
        bool zero, compulsory;
        QString code, mode;
        bool accepted;
        QString result;
        QString message;
    } cases[] = {
        { "padded number", true, false, u"77"_s, u"add"_s, true, u"0000000077"_s, {} },
        { "leading digits", true, false, u"88AB"_s, u"add"_s, true, u"0000000088"_s, {} },
        { "letters first", true, false, u"AB12"_s, u"add"_s, true, u"AB12"_s, {} },
        { "no padding", false, false, u"77"_s, u"add"_s, true, u"77"_s, {} },
        { "padded onto a taken code", true, false, u"42"_s, u"dup"_s, false, u"0000000042"_s, duplicate },
        { "taken code", false, false, u"0000000042"_s, u"add"_s, false, u"0000000042"_s, duplicate },
        { "empty allowed", false, false, QString(), u"add"_s, true, QString(), {} },
        { "empty compulsory", false, true, QString(), u"add"_s, false, QString(),
            u"Es obligatorio rellenar este campo."_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->lCodZero = c.zero;
        app->lCodOblig = c.compulsory;
        boxes.clear();
        const auto [accepted, code] = check(c.code, c.mode);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(code.trimmed(), c.result);
        EXPECT_EQ(boxes.texts(), c.message.isEmpty() ? QStringList() : QStringList { c.message });
    }
}

// Old data may hold one code twice: changing such an item without touching
// its code is not refused; changing it to another item's code is.
TEST_P(ItemChecks, AnUnchangedDuplicateCodeIsKeptOnEdit)
{
    ASSERT_NO_FATAL_FAILURE(setCode("DUPLICADO"));
    ASSERT_TRUE(items().skip(1).ok());
    ASSERT_NO_FATAL_FAILURE(setCode("DUPLICADO"));
    ASSERT_TRUE(items().skip(1).ok());
    ASSERT_NO_FATAL_FAILURE(setCode("OTRO"));
    ASSERT_TRUE(items().skip(-1).ok());
    itemWindow()->grid()->refresh();
    boxes.clear();
    withItemForm(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* page = cat().plainPage < 0 ? dlg : formPage(dlg, cat().plainPage);
        typeInto(edit(page, cat().plainId), u"Retocado"_s);
        click(dlg, nullptr, 1);
        EXPECT_FALSE(dlg->isVisible());
    });
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(itemText(cat().plainField), u"Retocado"_s);
    EXPECT_EQ(itemText(cat().codeField), u"DUPLICADO"_s);

    boxes.clear();
    withItemForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 101), u"OTRO"_s);
        EXPECT_EQ(boxes.texts(), QStringList { cat().duplicateCode });
        EXPECT_TRUE(edit(dlg, 101)->hasFocus());
        click(dlg, nullptr, 2);
    });
    EXPECT_EQ(itemText(cat().codeField), u"DUPLICADO"_s);
}

// The code check entry takes the code the edited item had when its form
// opened: on a change that code passes even where another item holds it too,
// while another item's code does not.
TEST_P(ItemChecks, TheCodeEntryLetsAnEditedItemKeepItsStoredCode)
{
    ASSERT_NO_FATAL_FAILURE(setCode("0000000042"));
    const QString taken = u"0000000042"_s;
    const struct {
        const char* name;
        QString mode, stored;
        bool accepted;
    } cases[] = {
        { "its own on edit", u"edt"_s, taken, true },
        { "another's on edit", u"edt"_s, u"ZZ"_s, false },
        { "stored code on add", u"add"_s, taken, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const QVariantList r = callEntry(cat().codeCheckEntry, { taken, QVariant(), c.mode, c.stored }).toList();
        ASSERT_EQ(r.size(), 2);
        EXPECT_EQ(r[0].toBool(), c.accepted);
        EXPECT_EQ(boxes.texts(), c.accepted ? QStringList() : QStringList { cat().duplicateCode });
    }
}

// A picture path the table cannot hold is refused with a message, never
// cut. (The field itself takes only characters of the table's code page as
// they are typed; a chosen file may have any name.)
TEST_P(ItemChecks, APicturePathMustFitTheTable)
{
    // A short folder: the long name must be too long whatever the clone's.
    const testsupport::ShortTempDir pictures;
    const QString folder = QString::fromStdString(pictures.str());
    const QString good = folder + u"/portada.png"_s;
    const QString foreign = folder + u"/книга.png"_s;
    const QString longName = folder + u"/"_s + QString(130, u'p') + u".png"_s;
    for (const QString& file : { good, foreign, longName })
        ASSERT_TRUE(QImage(20, 30, QImage::Format_RGB32).save(file)) << file.toStdString();

    kit::ScriptedFileChooser chooser;
    chooser.push(foreign);
    chooser.push(longName);
    chooser.push(good);
    withItemForm(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* picture = formPage(dlg, cat().picturePage);
        QLineEdit* path = edit(picture, 100);
        typeInto(path, QString());
        click(dlg, picture, 103);
        click(dlg, picture, 103);
        EXPECT_EQ(path->text().trimmed(), QString());
        click(dlg, picture, 103);
        EXPECT_EQ(path->text().trimmed(), good);
        click(dlg, nullptr, 1);
    });
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_TRUE(boxes.texts()[0].startsWith(u"La ruta de la imagen contiene caracteres"_s));
    EXPECT_TRUE(boxes.texts()[1].startsWith(u"La ruta de la imagen es demasiado larga"_s));
    EXPECT_EQ(itemText(cat().pictureField), good);
}

TEST_P(ItemChecks, ThePictureViewNeedsAnExistingFile)
{
    const struct {
        const char* name;
        QString path;
        QString message;
    } cases[] = {
        { "no path", u"   "_s, cat().noPicture },
        { "missing file", QString::fromStdString(dir.str()) + u"/no-existe.png"_s, cat().missingPicture },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        callEntry(cat().entryPrefix() + u"ZOOMIMAGEN"_s, { c.path, u"Un título"_s });
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].kind, cat().pictureRefusal);
        EXPECT_EQ(boxes.requests()[0].text, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, ItemChecks, ::testing::ValuesIn(lendableCatalogues()), catalogueName);

} // namespace
