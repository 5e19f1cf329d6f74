// The books form driven through the books window as a user does: "Nuevo",
// "Modificar", "Duplicar" with real clicks and keys, the table, the usage
// counters of the cited entries and the loan book read back afterwards.
#include "books_form_support.h"

#include "platform/kit/get.h"
#include "platform/kit/responder.h"
#include "shell/entrypoints.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSubjectA = u"Zeta Materia Uno"_s;
const QString kSubjectB = u"Zeta Materia Dos"_s;
const QString kWriter = u"Zeta Escritor"_s;
const QString kLocation = u"Zeta Estante"_s;

class BooksForm : public bookstest::BooksFormTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startOnBooks(12));
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "L", "MAMATERIA", kSubjectA, "MANUMLIBR", 3));
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "L", "MAMATERIA", kSubjectB, "MANUMLIBR", 0));
        // A disc genre of the same name: never counted by a book.
        ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "M", "MAMATERIA", kSubjectA, "MANUMLIBR", 7));
        ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "E", "AUNOMBRE", kWriter, "AUNUMEJEM", 1));
        ASSERT_NO_FATAL_FAILURE(addEntry("UB", "UBTIPO", "L", "UBUBICACI", kLocation, "UBITEMS", 0));
        if (OAGET())
            OAGET()->markChanged({ u"MaLi"_s, u"AuLi"_s, u"UbLi"_s });
        goToBook(firstTitle());
    }

    QString firstTitle()
    {
        dbf::Table& t = books();
        (void)t.goTop();
        return bookText("LITITULO");
    }

    void resetSubjects()
    {
        dbf::Table& t = area("MA");
        const std::uint32_t keep = t.recno();
        (void)t.selectOrder(0);
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1)) {
            const QString name = kit::fromAnsi(dbf::trimRight(t.text("MAMATERIA")));
            if (std::string(t.text("MATIPO")) != "L" || (name != kSubjectA && name != kSubjectB))
                continue;
            ASSERT_TRUE(t.putNumber("MANUMLIBR", name == kSubjectA ? 3 : 0).ok());
            ASSERT_TRUE(t.commit().ok());
        }
        (void)t.goTo(keep);
    }

    int subjectCount(const QString& name, const char* kind = "L")
    {
        return counterOf("MA", "MAMATERIA", name, "MANUMLIBR", "MATIPO", kind);
    }
};

TEST_F(BooksForm, AddAcceptedWritesTheBookAndRaisesItsCounters)
{
    const int before = bookCount();
    const QStringList loans = loanEntries();
    withForm(u"Nuevo"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Añadir un Libro"_s);
        // Nothing is written while the form is open.
        EXPECT_EQ(bookCount(), before);
        typeInto(edit(dlg, 100), u"Un libro nuevo"_s);
        typeInto(edit(dlg, 103), kWriter);
        typeInto(edit(dlg, 104), kSubjectA);
        typeInto(edit(dlg, 107), kLocation);
        typeInto(edit(page(dlg, 0), 103), u"1999"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(bookCount(), before + 1);
    EXPECT_EQ(bookText("LITITULO"), u"Un libro nuevo"_s);
    EXPECT_EQ(bookText("LIMATERIA"), kSubjectA);
    EXPECT_EQ(books().number("LIANOEDIC"), 1999);
    // kgen's highest code plus one, zero-padded (automatic codes are on).
    EXPECT_EQ(bookText("LICODIGO").size(), 10);
    EXPECT_EQ(subjectCount(kSubjectA), 4);
    EXPECT_EQ(subjectCount(kSubjectA, "M"), 7);
    EXPECT_EQ(counterOf("AU", "AUNOMBRE", kWriter, "AUNUMEJEM"), 2);
    EXPECT_EQ(counterOf("UB", "UBUBICACI", kLocation, "UBITEMS"), 1);
    EXPECT_EQ(loanEntries(), loans);
}

// Cancelling any mode leaves the table, the counters and the current book
// as they were.
TEST_F(BooksForm, CancelOfEveryModeChangesNothing)
{
    for (const QString& item : { u"Nuevo"_s, u"Modificar"_s, u"Duplicar"_s }) {
        SCOPED_TRACE(item.toStdString());
        const int before = bookCount();
        const std::uint32_t current = books().recno();
        const QString title = bookText("LITITULO");
        withForm(item, [&](QDialog* dlg) {
            typeInto(edit(dlg, 104), kSubjectA);
            typeInto(edit(dlg, 100), u"Cambiado"_s);
            click(dlg, nullptr, 2);
        });
        EXPECT_EQ(bookCount(), before);
        EXPECT_EQ(books().recno(), current);
        EXPECT_EQ(bookText("LITITULO"), title);
        EXPECT_EQ(subjectCount(kSubjectA), 3);
    }
}

TEST_F(BooksForm, DuplicateAppendsACopyAndCountsIt)
{
    ASSERT_NO_FATAL_FAILURE(
        setBook([&](dbf::Table& t) { ASSERT_TRUE(t.putText("LIMATERIA", kit::toAnsi(kSubjectA)).ok()); }));
    const int before = bookCount();
    const QString title = bookText("LITITULO");
    const QString code = bookText("LICODIGO");
    withForm(u"Duplicar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Duplicar un Libro"_s);
        EXPECT_NE(edit(dlg, 101)->text().trimmed(), code);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(bookCount(), before + 1);
    EXPECT_EQ(bookText("LITITULO"), title);
    EXPECT_NE(bookText("LICODIGO"), code);
    EXPECT_EQ(subjectCount(kSubjectA), 4);
}

// A change of subject moves the counters of the names that exist, and no
// counter goes below zero.
TEST_F(BooksForm, EditMovesTheSubjectCounters)
{
    struct Case {
        const char* name;
        QString from, to;
        int aAfter, bAfter; // counters of A (3 before) and B (0 before)
    };
    const Case cases[] = {
        { "A to B", kSubjectA, kSubjectB, 2, 1 },
        { "empty to B", QString(), kSubjectB, 3, 1 },
        { "missing to B", u"Zeta Ninguna"_s, kSubjectB, 3, 1 },
        { "B (at 0) to empty", kSubjectB, QString(), 3, 0 },
        { "A to a in lower case", kSubjectA, kSubjectA.toLower(), 3, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counters back to A 3, B 0.
        ASSERT_NO_FATAL_FAILURE(resetSubjects());
        ASSERT_NO_FATAL_FAILURE(
            setBook([&](dbf::Table& t) { ASSERT_TRUE(t.putText("LIMATERIA", kit::toAnsi(c.from)).ok()); }));
        boxes.clear();
        withForm(u"Modificar"_s, [&](QDialog* dlg) {
            typeInto(edit(dlg, 104), c.to);
            click(dlg, nullptr, 1);
        });
        EXPECT_EQ(subjectCount(kSubjectA), c.aAfter);
        EXPECT_EQ(subjectCount(kSubjectB), c.bAfter);
    }
}

// The form opens on the current book's values, on every page.
TEST_F(BooksForm, TheFormShowsTheCurrentBook)
{
    const QString title = bookText("LITITULO");
    const QString code = bookText("LICODIGO");
    const QString publisher = bookText("LIEDITOR");
    const int year = static_cast<int>(books().number("LIANOEDIC"));
    const QString borrower = bookText("LIPRESTAD");
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Modificar un Libro"_s);
        EXPECT_EQ(edit(dlg, 100)->text().trimmed(), title);
        EXPECT_EQ(edit(dlg, 101)->text().trimmed(), code);
        testsupport::saveScreenshot(dlg->grab().toImage(), u"booksform-form-main.png"_s);
        QWidget* edition = page(dlg, 0);
        EXPECT_EQ(edit(edition, 100)->text().trimmed(), publisher);
        EXPECT_EQ(edit(edition, 103)->text().trimmed(), year ? QString::number(year) : QString());
        QWidget* loan = page(dlg, 5);
        EXPECT_TRUE(loan->isVisible());
        typeInto(edit(loan, 100), u"Ana Prestataria"_s);
        testsupport::saveScreenshot(dlg->grab().toImage(), u"booksform-form-loan.png"_s);
        click(dlg, nullptr, 2);
    });
    EXPECT_EQ(bookText("LIPRESTAD"), borrower);
}

TEST_F(BooksForm, AnAuxNameNotInTheListIsRefusedUnlessAdded)
{
    withForm(u"Modificar"_s, [&](QDialog* dlg) {
        QLineEdit* subject = edit(dlg, 104);
        typeInto(subject, u"Zeta Inexistente"_s);
        // The question was asked, answered no: the focus stays in the field.
        ASSERT_FALSE(boxes.texts().isEmpty());
        EXPECT_TRUE(boxes.texts().last().contains(u"¿Desea darla de alta ahora?"_s))
            << boxes.texts().last().toStdString();
        EXPECT_TRUE(subject->hasFocus());
        // Clicking another field and then "Aceptar" does not get the refused
        // name written: the check runs again on accepting and the form stays
        // open.
        const qsizetype asked = boxes.texts().size();
        typeInto(edit(page(dlg, 0), 103), u"1999"_s);
        click(dlg, nullptr, 1);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_GT(boxes.texts().size(), asked);
        typeInto(subject, kSubjectB);
        EXPECT_FALSE(subject->hasFocus());
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(bookText("LIMATERIA"), kSubjectB);
    EXPECT_EQ(subjectCount(kSubjectB), 1);
}

// The "..." button runs the list's picker by name; what it hands back is
// checked like a typed name before it is written.
TEST_F(BooksForm, APickedNameIsCheckedBeforeItIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(addEntry("CL", "CLTIPO", "L", "CLNOMBRE", u"Zeta Colección"_s));
    struct Case {
        const char* name;
        QVariant answer; // what the picker hands back
        QString subject, volumes; // the fields afterwards
    };
    const Case cases[] = {
        { "a name of the list", kSubjectB, kSubjectB, {} },
        { "a name the list lacks", u"Zeta Nada"_s, QString(), {} },
        { "cancelled", QVariant(), QString(), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList seen;
        defineEntry(u"MATABAUX"_s, [&](const QVariantList& args) {
            seen = args;
            return c.answer;
        });
        withForm(u"Nuevo"_s, [&](QDialog* dlg) {
            click(dlg, nullptr, 113);
            EXPECT_EQ(edit(dlg, 104)->text().trimmed(), c.subject);
            click(dlg, nullptr, 2);
        });
        ASSERT_EQ(seen.size(), 3);
        EXPECT_EQ(seen[2].toString(), u"L"_s);
        undefineEntry(u"MATABAUX"_s);
    }
    // The collections' picker hands back the volumes too.
    defineEntry(u"CLTABAUX"_s, [](const QVariantList&) { return QVariant(QVariantList { u"Zeta Colección"_s, 7 }); });
    withForm(u"Nuevo"_s, [&](QDialog* dlg) {
        QWidget* collection = page(dlg, 1);
        click(dlg, collection, 103);
        EXPECT_EQ(edit(collection, 100)->text().trimmed(), u"Zeta Colección"_s);
        EXPECT_EQ(edit(collection, 101)->text().trimmed(), u"7"_s);
        click(dlg, nullptr, 2);
    });
    undefineEntry(u"CLTABAUX"_s);
}

} // namespace
