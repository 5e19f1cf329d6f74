// The discs window and the disc commands as a user reaches them: the
// window's description, keys, tabs and stored state; the seven usage counters
// an added, changed and deleted disc keeps; delete with its tracks; the loan
// step with its receipt question; return; and the search of each kind of tab.
#include "discs_support.h"

#include "catalogues/itemform/record.h"
#include "platform/dbf/date.h"
#include "platform/kit/ini.h"
#include "platform/kit/xbrowse.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "ui/ttabs.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using discstest::Track;

namespace {

class DiscWindow : public discstest::DiscsAppTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnDiscs(12)); }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(discWindow()->grid()->view(), k, mods);
        QCoreApplication::processEvents();
    }

    // The dialog a key opens: its object name, title and the search's
    // prompt texts and value; cancelled at once. Empty when none opened.
    struct Opened {
        QString name, title, line, label, value;
    };
    Opened keyOpens(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        Opened seen;
        QTimer::singleShot(0, [&] {
            if (!testsupport::waitUntil(
                    [] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr; }, 500))
                return;
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            seen.name = dlg->objectName();
            seen.title = dlg->windowTitle();
            if (auto* l = dlg->findChild<QLabel*>(u"id20"_s))
                seen.line = l->text();
            if (auto* l = dlg->findChild<QLabel*>(u"id21"_s))
                seen.label = l->text();
            if (auto* e = dlg->findChild<QLineEdit*>(u"id101"_s))
                seen.value = e->text().trimmed();
            dlg->reject();
        });
        key(k, mods);
        QCoreApplication::processEvents();
        return seen;
    }

    QString browse(const QString& k) const
    {
        return kit::PrivateProfile(ini).read(u"Browse"_s, k).value_or(u"<missing>"_s);
    }

    // Clicks tab `tab`, scrolling the strip with its arrow until it shows.
    void clickTab(int tab)
    {
        ui::TTabs* tabs = discWindow()->tabs();
        if (tabs->scrolls())
            for (int i = 0; i < 13 && tabs->tabX(tab) + 10 >= tabs->leftArrowX(); ++i)
                QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(tabs->rightArrowX() + 4, 8));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(tabs->tabX(tab) + 10, 8));
        QCoreApplication::processEvents();
    }
};

TEST_F(DiscWindow, OpensWithTheDiscsDescription)
{
    catalogue::CatalogueWindow* w = discWindow();
    EXPECT_EQ(w->grid()->columnCount(), 23);
    EXPECT_EQ(w->grid()->column(19).header, u"Imagen"_s);
    EXPECT_EQ(w->grid()->column(23).header, u"Comentarios"_s);
    ASSERT_EQ(w->tabs()->aPrompts.size(), 13);
    EXPECT_EQ(w->tabs()->aPrompts[0], u" Título "_s);
    EXPECT_EQ(w->tabs()->aPrompts[12], u" Fch.Préstamo "_s);
    EXPECT_EQ(w->secondPane()->cTitle, u"Carátula"_s);
    EXPECT_TRUE(w->menu()->cTitle.startsWith(u"Discos: "_s)) << w->menu()->cTitle.toStdString();
    EXPECT_EQ(discs().orderName(), "TITULO");
    clickTab(2);
    EXPECT_EQ(discs().orderName(), "CODIGO");
}

TEST_F(DiscWindow, KeysOpenTheFormsAndThePreTypedSearch)
{
    Opened add = keyOpens(Qt::Key_Insert);
    EXPECT_EQ(add.name, u"MU_FORM"_s);
    EXPECT_EQ(add.title, u"Añadir un Disco"_s);
    EXPECT_EQ(keyOpens(Qt::Key_Return).title, u"Modificar un Disco"_s);

    Opened letter = keyOpens(Qt::Key_K);
    EXPECT_EQ(letter.name, u"DLG_BUSCAR"_s);
    EXPECT_EQ(letter.title, u"Búsqueda de Discos"_s);
    EXPECT_EQ(letter.line, u"Introduzca el Título del Disco"_s);
    EXPECT_EQ(letter.value, u"K"_s);
    // Keypad digits do nothing in the discs window.
    EXPECT_TRUE(keyOpens(Qt::Key_7, Qt::KeypadModifier).name.isEmpty());

    // On a date tab the letter does not start the date.
    clickTab(13);
    ASSERT_EQ(discWindow()->tabs()->nOption, 13);
    Opened date = keyOpens(Qt::Key_K);
    EXPECT_EQ(date.label, u"Fch. Préstamo:"_s);
    EXPECT_EQ(date.line, u"Introduzca la Fecha de Préstamo del Disco"_s);
    EXPECT_EQ(app->nEdit, 0);

    key(Qt::Key_Escape);
    EXPECT_EQ(discWindow(), nullptr);
}

TEST_F(DiscWindow, StateSurvivesACloseAndReopen)
{
    clickTab(5);
    EXPECT_EQ(discs().orderName(), "COMPOSITOR");
    key(Qt::Key_Escape);
    EXPECT_EQ(browse(u"MuAbm-Order"_s), u"5"_s);
    ASSERT_NO_FATAL_FAILURE(pressRibbonButton(u"Discos"_s));
    ASSERT_NE(discWindow(), nullptr);
    EXPECT_EQ(discWindow()->tabs()->nOption, 5);
    EXPECT_EQ(discs().orderName(), "COMPOSITOR");
}

// Adding counts the seven cited entries; a change moves the genre's count;
// deleting lowers them all and deletes the disc's tracks.
TEST_F(DiscWindow, CountersFollowAddChangeAndDeleteAndTracksGoWithTheDisc)
{
    struct Ref {
        const char *alias, *kindField, *kind, *nameField, *counter;
        QString name;
    };
    const Ref refs[] = {
        { "AU", "AUCATEGOR", "I", "AUNOMBRE", "AUNUMEJEM", u"Zeta Interprete"_s },
        { "AU", "AUCATEGOR", "C", "AUNOMBRE", "AUNUMEJEM", u"Zeta Compositor"_s },
        { "AU", "AUCATEGOR", "D", "AUNOMBRE", "AUNUMEJEM", u"Zeta Director"_s },
        { "ED", "EDTIPO", "D", "EDNOMBRE", "EDNUMEJEM", u"Zeta Productora"_s },
        { "CL", "CLTIPO", "D", "CLNOMBRE", "CLNUMEJEM", u"Zeta Coleccion"_s },
        { "MA", "MATIPO", "M", "MAMATERIA", "MANUMLIBR", u"Zeta Genero"_s },
        { "UB", "UBTIPO", "M", "UBUBICACI", "UBITEMS", u"Zeta Lugar"_s },
    };
    for (const Ref& r : refs)
        ASSERT_NO_FATAL_FAILURE(addEntry(r.alias, r.kindField, r.kind, r.nameField, r.name, r.counter, 0));
    ASSERT_NO_FATAL_FAILURE(addEntry("MA", "MATIPO", "M", "MAMATERIA", u"Zeta Otro Genero"_s, "MANUMLIBR", 0));
    OAGET()->markChanged({ u"AuMI"_s, u"AuMC"_s, u"AuMD"_s, u"EdMu"_s, u"ClMu"_s, u"MaMu"_s, u"UbMu"_s });
    auto counts = [&] {
        QList<int> out;
        for (const Ref& r : refs)
            out << counterOf(r.alias, r.nameField, r.name, r.counter, r.kindField, r.kind);
        return out;
    };

    QString code;
    withDiscForm(u"Nuevo"_s, [&](QDialog* dlg) {
        code = edit(dlg, 101)->text().trimmed();
        typeInto(edit(dlg, 100), u"Disco de Contadores"_s);
        typeInto(edit(dlg, 102), refs[0].name);
        typeInto(edit(dlg, 103), refs[5].name);
        typeInto(edit(dlg, 106), refs[6].name);
        typeInto(edit(discPage(dlg, 0), 100), refs[3].name);
        typeInto(edit(discPage(dlg, 1), 100), refs[4].name);
        typeInto(edit(discPage(dlg, 3), 100), refs[1].name);
        typeInto(edit(discPage(dlg, 3), 101), refs[2].name);
        addTrack(dlg, u"1"_s, u"Pista Uno"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(counts(), (QList<int> { 1, 1, 1, 1, 1, 1, 1 }));
    EXPECT_EQ(discText("MUCODIGO"), code);
    EXPECT_EQ(discs().number("MUSOPORTE"), 0);
    EXPECT_EQ(songsOf(tracks(), code), QStringList { u"Pista Uno"_s });

    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 103), u"Zeta Otro Genero"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(counts(), (QList<int> { 1, 1, 1, 1, 1, 0, 1 }));
    EXPECT_EQ(counterOf("MA", "MAMATERIA", u"Zeta Otro Genero"_s, "MANUMLIBR", "MATIPO", "M"), 1);

    boxes.pushAnswer(true);
    clickMenuItem(discWindow()->menu(), u"Borrar"_s);
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_EQ(boxes.texts()[0], u"¿Está seguro de querer borrar este disco?\n\nDisco de Contadores"_s);
    EXPECT_EQ(counts(), (QList<int> { 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(counterOf("MA", "MAMATERIA", u"Zeta Otro Genero"_s, "MANUMLIBR", "MATIPO", "M"), 0);
    EXPECT_TRUE(songsOf(closeAndReadTracks(), code).isEmpty());
}

// Lending in the form writes the loan-book entry of type 2 and offers the
// receipt; a lent disc cannot be deleted; "Devolver" ends the loan.
TEST_F(DiscWindow, LoanReceiptDeleteRefusalAndReturn)
{
    const QString code = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(code));
    int receipts = 0;
    defineEntry(u"MUIMPRIMIRJUSTIF"_s, [&](const QVariantList&) {
        ++receipts;
        return QVariant();
    });
    auto discLoans = [&] {
        QStringList out;
        for (const QString& e : loanEntriesOfType(2))
            if (e.startsWith(code + u'|'))
                out << e;
        return out;
    };
    ASSERT_TRUE(discLoans().isEmpty());
    boxes.pushAnswer(true);
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(discPage(dlg, 7), 102), u"03022024"_s);
        click(dlg, nullptr, 1);
    });
    undefineEntry(u"MUIMPRIMIRJUSTIF"_s);
    EXPECT_EQ(receipts, 1);
    EXPECT_TRUE(boxes.texts().contains(u"¿Desea imprimir el justificante de préstamo?"_s));
    ASSERT_EQ(discLoans().size(), 1);
    EXPECT_TRUE(discLoans()[0].endsWith(u"20240203"_s));

    boxes.clear();
    clickMenuItem(discWindow()->menu(), u"Borrar"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"No se pueden eliminar discos prestados."_s });

    boxes.clear();
    boxes.pushAnswer(true);
    clickMenuItem(discWindow()->menu(), u"Devolver"_s);
    EXPECT_TRUE(boxes.texts().value(0).startsWith(u"¿Desea anotar la devolución de este disco?"_s));
    EXPECT_TRUE(discLoans().isEmpty());
    EXPECT_TRUE(discs().date("MUFCHPRES").empty());

    boxes.clear();
    clickMenuItem(discWindow()->menu(), u"Devolver"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"El disco seleccionado no está prestado."_s });
}

using bookstest::DialogWatch;

TEST_F(DiscWindow, EachKindOfTabSearchFindsWhatItsFieldHolds)
{
    const QString code = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(code));
    ASSERT_TRUE(discs().putText("MUTITULO", "Zorro Sonoro de Prueba").ok());
    ASSERT_TRUE(discs().putNumber("MUANOEDIC", 1877).ok());
    ASSERT_TRUE(discs().putDate("MUFCHPRES", dbf::makeDate(2021, 7, 9)).ok());
    ASSERT_TRUE(discs().commit().ok());
    ASSERT_TRUE(discs().goTop().ok());
    discWindow()->grid()->refresh();
    const std::uint32_t start = discs().recno();

    auto search = [&](int tab, const QString& value) {
        int rows = -1;
        std::unique_ptr<DialogWatch> watch;
        testsupport::driveModal(
            [&] {
                callEntry(u"MUBUSCAR"_s,
                    { QVariant::fromValue(static_cast<QObject*>(discWindow()->grid())),
                        QVariant::fromValue(static_cast<QObject*>(discWindow()->menu())), tab, QVariant(),
                        u"Discos: "_s });
            },
            [&](QDialog* dlg) {
                activate(dlg);
                typeInto(dlg->findChild<QLineEdit*>(u"id101"_s), value, false);
                watch = std::make_unique<DialogWatch>(u"MA_ENCONTRADOS"_s, [&](QDialog* list) {
                    rows = static_cast<int>(list->findChild<kit::TXBrowse*>(u"id100"_s)->keyCount());
                    testsupport::pressButton(list, 1);
                });
                testsupport::pressButton(dlg, 1);
            });
        QCoreApplication::processEvents();
        return rows;
    };
    EXPECT_EQ(search(1, u"zorro sonoro"_s), 1);
    EXPECT_EQ(discText("MUCODIGO"), code);
    EXPECT_EQ(search(10, u"1877"_s), 1);
    EXPECT_EQ(search(13, u"09072021"_s), 1);
    EXPECT_EQ(discs().orderName(), "FCHPRESTAM"); // tag names hold ten characters

    ASSERT_TRUE(discs().goTo(start).ok());
    boxes.clear();
    EXPECT_EQ(search(1, u"no hay tal disco"_s), -1);
    EXPECT_EQ(boxes.texts(), QStringList { u"No se ha encontrado ningún disco."_s });
    EXPECT_EQ(discs().recno(), start);
    EXPECT_EQ(app->nEdit, 0);
}

} // namespace

namespace {

// The code check by name, as other modules call it: a code another disc
// holds is refused in "add" and "dup", and in "edt" unless it is the disc's
// own stored code; a free numeric code comes back zero-padded.
TEST_F(DiscWindow, TheCodeCheckByName)
{
    const QString taken = pickDisc();
    app->lCodZero = true;
    struct Case {
        const char* name;
        QString code, mode, stored;
        bool accepted;
        QString back;
    };
    const Case cases[] = {
        { "taken on add", taken, u"add"_s, {}, false, taken },
        { "taken on dup", taken, u"dup"_s, {}, false, taken },
        { "another's on edit", taken, u"edt"_s, u"ZZ"_s, false, taken },
        { "its own on edit", taken, u"edt"_s, taken, true, taken },
        { "free number", u"987654"_s, u"add"_s, {}, true, u"0000987654"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const QVariantList answer = callEntry(u"MUCLAVE"_s, { c.code, QVariant(), c.mode, c.stored }).toList();
        ASSERT_EQ(answer.size(), 2);
        EXPECT_EQ(answer[0].toBool(), c.accepted);
        EXPECT_EQ(answer[1].toString().trimmed(), c.back);
        EXPECT_EQ(boxes.texts(), c.accepted ? QStringList() : QStringList { u"Código de disco ya registrado."_s });
    }
}

} // namespace
