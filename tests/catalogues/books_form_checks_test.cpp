// The plain checks of the books form: the code check `LICLAVE` with the code
// options, and the cover's path, which must fit the table as it is.
#include "books_form_support.h"

#include "catalogues/libros_form.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/responder.h"
#include "shell/entrypoints.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDuplicate = u"Código de libro ya registrado."_s;

class BooksFormChecks : public bookstest::BooksFormTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnBooks(6)); }

    // LICLAVE through its entry: [accepted, code].
    std::pair<bool, QString> check(const QString& code, const QString& mode)
    {
        const QVariantList r = callEntry(u"LICLAVE"_s, { code, QVariant(), mode }).toList();
        return { r.value(0).toBool(), r.value(1).toString() };
    }
};

TEST_F(BooksFormChecks, CodeCheckFollowsTheCodeOptions)
{
    ASSERT_TRUE(books().goTop().ok());
    ASSERT_NO_FATAL_FAILURE(setBook([](dbf::Table& t) { ASSERT_TRUE(t.putText("LICODIGO", "0000000042").ok()); }));
    struct Case {
        const char* name;
        bool zero, compulsory;
        QString code, mode;
        bool accepted;
        QString result;
        QString message;
    };
    const Case cases[] = {
        { "padded number", true, false, u"77"_s, u"add"_s, true, u"0000000077"_s, {} },
        { "leading digits", true, false, u"12AB"_s, u"add"_s, true, u"0000000012"_s, {} },
        { "letters first", true, false, u"AB12"_s, u"add"_s, true, u"AB12"_s, {} },
        { "no padding", false, false, u"77"_s, u"add"_s, true, u"77"_s, {} },
        { "padded onto a taken code", true, false, u"42"_s, u"dup"_s, false, u"0000000042"_s, kDuplicate },
        { "taken code in lower case", false, false, u"0000000042"_s, u"add"_s, false, u"0000000042"_s, kDuplicate },
        { "empty allowed", false, false, QString(), u"add"_s, true, QString(), {} },
        { "empty compulsory", false, true, QString(), u"add"_s, false, QString(),
            u"Es obligatorio rellenar este campo."_s },
    };
    for (const Case& c : cases) {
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

// Old data may hold one code twice: changing such a book without touching
// its code is not refused; changing it to another book's code is.
TEST_F(BooksFormChecks, AnUnchangedDuplicateCodeIsKeptOnEdit)
{
    ASSERT_TRUE(books().goTop().ok());
    ASSERT_NO_FATAL_FAILURE(setBook([](dbf::Table& t) { ASSERT_TRUE(t.putText("LICODIGO", "DUPLICADO").ok()); }));
    ASSERT_TRUE(books().skip(1).ok());
    ASSERT_NO_FATAL_FAILURE(setBook([](dbf::Table& t) { ASSERT_TRUE(t.putText("LICODIGO", "DUPLICADO").ok()); }));
    ASSERT_TRUE(books().skip(1).ok());
    ASSERT_NO_FATAL_FAILURE(setBook([](dbf::Table& t) { ASSERT_TRUE(t.putText("LICODIGO", "OTRO").ok()); }));
    ASSERT_TRUE(books().skip(-1).ok());
    window()->grid()->refresh();
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 102), u"Retocado"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(bookText("LITITORIG"), u"Retocado"_s);
    EXPECT_EQ(bookText("LICODIGO"), u"DUPLICADO"_s);

    boxes.clear();
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 101), u"OTRO"_s);
        EXPECT_EQ(boxes.texts(), QStringList { kDuplicate });
        EXPECT_TRUE(edit(dlg, 101)->hasFocus());
        click(dlg, nullptr, 2);
    });
    EXPECT_EQ(bookText("LICODIGO"), u"DUPLICADO"_s);
}

// A cover path the table cannot hold is refused with a message, never cut.
// (The field itself takes only characters of the table's code page as they
// are typed; a chosen file may have any name.)
TEST_F(BooksFormChecks, ACoverPathMustFitTheTable)
{
    const QString folder = QString::fromStdString(dir.str());
    const QString good = folder + u"/portada.png"_s;
    const QString foreign = folder + u"/книга.png"_s;
    const QString longName = folder + u"/"_s + QString(130, u'p') + u".png"_s;
    for (const QString& file : { good, foreign, longName })
        ASSERT_TRUE(QImage(20, 30, QImage::Format_RGB32).save(file)) << file.toStdString();

    kit::ScriptedFileChooser chooser;
    chooser.push(foreign);
    chooser.push(longName);
    chooser.push(good);
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        QWidget* picture = page(dlg, 3);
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
    EXPECT_EQ(bookText("LIIMAGEN"), good);
}

// The picture view says why it shows nothing.
TEST_F(BooksFormChecks, ThePictureViewNeedsAnExistingFile)
{
    struct Case {
        const char* name;
        QString path;
        QString message;
    };
    const Case cases[] = {
        { "no path", u"   "_s, u"El libro no tiene asociada ninguna imagen."_s },
        { "missing file", QString::fromStdString(dir.str()) + u"/no-existe.png"_s,
            u"No existe el fichero de imagen asociado al libro. Por favor revise la ruta y el nombre del fichero."_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        callEntry(u"LIZOOMIMAGEN"_s, { c.path, u"Un título"_s });
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].kind, kit::MessageKind::Alert);
        EXPECT_EQ(boxes.requests()[0].text, c.message);
    }
}

} // namespace
