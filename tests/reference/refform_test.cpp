// The reference lists' forms, driven as a user drives them: the form opens
// through its entry, the name is typed with real keys, "&Aceptar" or
// "&Cancelar" is clicked, and the tables are read back. The boxes the forms
// raise are scripted through the kit's responder.
#include "reference/refforms.h"
#include "reference_support.h"

#include "platform/dbf/date.h"

#include "platform/kit/responder.h"
#include "qt_support.h"
#include "reference/cascade.h"
#include "reference/namecheck.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/entrypoints.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using reference::RefList;

namespace {

const RefList& list(const char16_t* alias, char16_t kind)
{
    const RefList* r = reference::findRefList(QString::fromUtf16(alias), QChar(kind));
    EXPECT_NE(r, nullptr);
    return *r;
}

QLineEdit* edit(QWidget* dlg, int id) { return dlg->findChild<QLineEdit*>(u"id%1"_s.arg(id)); }

// The kind argument of a list's entries: none for a table of one list.
QVariant kindArg(const RefList& l) { return l.hasKind() ? QVariant(QString(l.kind)) : QVariant(); }

// An address-book entry with its role flags.
std::uint32_t person(const QString& name, bool owner, bool centre)
{
    const std::uint32_t recno = reftest::add("AG", { { "PENOMBRE", name } });
    dbf::Table& ag = reftest::table("AG");
    EXPECT_TRUE(ag.putLogical("PEPROPIET", owner).ok());
    EXPECT_TRUE(ag.putLogical("PECOMPRAS", centre).ok());
    EXPECT_TRUE(ag.commit().ok());
    return recno;
}

// Replaces what an edit field holds, with keys: select everything, delete it,
// type the new text.
void retype(QLineEdit* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    testsupport::typeText(field, text);
}

// Makes a dialog the active window, so the focus moves as the user moves it.
void activate(QDialog* dlg)
{
    QApplication::setActiveWindow(dlg);
    EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
}

// Acts on the modal dialog titled `title` as soon as it is on screen, from
// the event loop, without blocking whatever opens it.
void whenShown(const QString& title, std::function<void(QDialog*)> act)
{
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(timer, &QTimer::destroyed, [waited] { delete waited; });
    QObject::connect(timer, &QTimer::timeout, [timer, waited, title, act] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool shown = dlg && dlg->isVisible() && dlg->windowTitle() == title;
        if (!shown && waited->elapsed() < 5000)
            return;
        // Once only, and never after the test that asked has gone on.
        timer->stop();
        timer->deleteLater();
        if (!shown) {
            ADD_FAILURE() << "never shown: " << title.toStdString();
            return;
        }
        QApplication::setActiveWindow(dlg);
        act(dlg);
    });
    timer->start(10);
}

// Opens a form through its entry and acts on it once it is shown; returns
// the entry's result.
QVariant runForm(const QString& entry, const QVariantList& args, const std::function<void(QDialog*)>& act)
{
    QVariant result;
    testsupport::driveModal([&] { result = callEntry(entry, args); },
        [&](QDialog* dlg) {
            activate(dlg);
            act(dlg);
        });
    return result;
}

class RefFormTest : public ::testing::Test {
public:
    void SetUp() override
    {
        reference::registerReferenceForms();
        ana = reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Ana"_s }, { "AUDIRECC", u"Sol 1"_s } });
        luis = reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Luis"_s } });
        reftest::add("AU", { { "AUCATEGOR", u"C"_s }, { "AUNOMBRE", u"Ana"_s } });
        sello = reftest::add("ED", { { "EDTIPO", u"D"_s }, { "EDNOMBRE", u"Sello"_s } });
        grandes = reftest::add("CL", { { "CLTIPO", u"L"_s }, { "CLNOMBRE", u"Grandes"_s } });
        ASSERT_TRUE(reftest::table("CL").putNumber("CLTOMOS", 12).ok());
        ASSERT_TRUE(reftest::table("CL").commit().ok());
        jazz = reftest::add("MA", { { "MATIPO", u"M"_s }, { "MAMATERIA", u"Jazz"_s } });
        ASSERT_TRUE(reftest::table("MA").putNumber("MANUMLIBR", 4).ok());
        ASSERT_TRUE(reftest::table("MA").commit().ok());
        salon = reftest::add("UB", { { "UBTIPO", u"L"_s }, { "UBUBICACI", u"Salón"_s } });
        bookAna = reftest::add("LI", { { "LITITULO", u"Uno"_s }, { "LIAUTOR", u"ana"_s } });
        bookLuis = reftest::add("LI", { { "LITITULO", u"Dos"_s }, { "LIAUTOR", u"Luis"_s } });
        espanol = reftest::add("ID", { { "IDIOMA", u"Español"_s } });
        vinilo = reftest::add("SM", { { "SMSOPORTE", u"Vinilo"_s } });
        cine = reftest::add("CA", { { "TIPO", u"O"_s }, { "CATEGORIA", u"Cine"_s } });
        marta = person(u"Marta"_s, true, false);
        pablo = person(u"Pablo"_s, false, false);
        tienda = person(u"Tienda"_s, false, true);
        mixta = person(u"Mixta"_s, true, true);
    }
    void TearDown() override { reference::setAddNowForm({}); }

    // Goes to an entry, as the window's grid would.
    static void current(const char* alias, std::uint32_t recno) { ASSERT_TRUE(reftest::table(alias).goTo(recno).ok()); }

    reftest::DataFolder folder;
    kit::ScriptedResponder boxes;
    std::uint32_t ana = 0, luis = 0, sello = 0, grandes = 0, jazz = 0, salon = 0, bookAna = 0, bookLuis = 0;
    std::uint32_t espanol = 0, vinilo = 0, cine = 0, marta = 0, pablo = 0, tienda = 0, mixta = 0;
};

TEST_F(RefFormTest, AddEditDuplicateAcrossListsAcceptedOrCancelled)
{
    struct Case {
        const char* what;
        const char16_t* alias;
        char16_t kind;
        const char16_t* mode;
        const char* currentAlias; // the entry current when the form opens (edit, dup)
        std::uint32_t RefFormTest::*currentEntry;
        QString typed;
        bool accept;
        const char* nameField;
        const char* kindField; // none for the lists without a kind letter
        // The address book's role flags a new entry must have.
        std::vector<std::pair<const char*, bool>> flags = {};
    };
    using Flags = std::vector<std::pair<const char*, bool>>;
    const Case cases[] = {
        { "add writer", u"AU", u'E', u"add", nullptr, nullptr, u"Rosa Chacel"_s, true, "AUNOMBRE", "AUCATEGOR" },
        { "add writer cancelled", u"AU", u'E', u"add", nullptr, nullptr, u"Rosa"_s, false, "AUNOMBRE", "AUCATEGOR" },
        { "add actor", u"AU", u'R', u"add", nullptr, nullptr, u"Luz"_s, true, "AUNOMBRE", "AUCATEGOR" },
        { "add label", u"ED", u'D', u"add", nullptr, nullptr, u"Discos Uno"_s, true, "EDNOMBRE", "EDTIPO" },
        { "add software company cancelled", u"ED", u'S', u"add", nullptr, nullptr, u"Soft"_s, false, "EDNOMBRE",
            "EDTIPO" },
        { "add disc collection", u"CL", u'D', u"add", nullptr, nullptr, u"Grandes"_s, true, "CLNOMBRE", "CLTIPO" },
        { "add genre", u"MA", u'M', u"add", nullptr, nullptr, u"Blues"_s, true, "MAMATERIA", "MATIPO" },
        { "add genre cancelled", u"MA", u'M', u"add", nullptr, nullptr, u"Soul"_s, false, "MAMATERIA", "MATIPO" },
        { "add software place", u"UB", u'S', u"add", nullptr, nullptr, u"Cajón"_s, true, "UBUBICACI", "UBTIPO" },
        { "edit writer", u"AU", u'E', u"edt", "AU", &RefFormTest::luis, u"Luis Cernuda"_s, true, "AUNOMBRE",
            "AUCATEGOR" },
        { "edit writer cancelled", u"AU", u'E', u"edt", "AU", &RefFormTest::luis, u"Otro"_s, false, "AUNOMBRE",
            "AUCATEGOR" },
        { "edit label", u"ED", u'D', u"edt", "ED", &RefFormTest::sello, u"Sello Azul"_s, true, "EDNOMBRE", "EDTIPO" },
        { "dup writer", u"AU", u'E', u"dup", "AU", &RefFormTest::ana, u"Ana Belén"_s, true, "AUNOMBRE", "AUCATEGOR" },
        { "dup collection", u"CL", u'L', u"dup", "CL", &RefFormTest::grandes, u"Grandes 2"_s, true, "CLNOMBRE",
            "CLTIPO" },
        { "dup genre", u"MA", u'M', u"dup", "MA", &RefFormTest::jazz, u"Jazz vocal"_s, true, "MAMATERIA", "MATIPO" },
        { "dup place cancelled", u"UB", u'L', u"dup", "UB", &RefFormTest::salon, u"Salón 2"_s, false, "UBUBICACI",
            "UBTIPO" },
        { "add language", u"ID", 0, u"add", nullptr, nullptr, u"Francés"_s, true, "IDIOMA", nullptr },
        { "add language cancelled", u"ID", 0, u"add", nullptr, nullptr, u"Alemán"_s, false, "IDIOMA", nullptr },
        { "edit language", u"ID", 0, u"edt", "ID", &RefFormTest::espanol, u"Castellano"_s, true, "IDIOMA", nullptr },
        { "dup medium", u"SM", 0, u"dup", "SM", &RefFormTest::vinilo, u"Vinilo 45"_s, true, "SMSOPORTE", nullptr },
        { "add medium cancelled", u"SM", 0, u"add", nullptr, nullptr, u"Casete"_s, false, "SMSOPORTE", nullptr },
        { "add category", u"CA", u'O', u"add", nullptr, nullptr, u"Teatro"_s, true, "CATEGORIA", "TIPO" },
        { "edit category", u"CA", u'O', u"edt", "CA", &RefFormTest::cine, u"Cine negro"_s, true, "CATEGORIA", "TIPO" },
        { "add owner", u"AG", u'P', u"add", nullptr, nullptr, u"Elena"_s, true, "PENOMBRE", nullptr,
            Flags { { "PEPROPIET", true }, { "PECOMPRAS", false } } },
        { "add contact named as an owner", u"AG", u'C', u"add", nullptr, nullptr, u"Marta"_s, true, "PENOMBRE", nullptr,
            Flags { { "PEPROPIET", false }, { "PECOMPRAS", false } } },
        { "add contact cancelled", u"AG", u'C', u"add", nullptr, nullptr, u"Pedro"_s, false, "PENOMBRE", nullptr },
        { "edit contact", u"AG", u'C', u"edt", "AG", &RefFormTest::pablo, u"Pablo Ruiz"_s, true, "PENOMBRE", nullptr },
        { "add purchase centre", u"AG", u'O', u"add", nullptr, nullptr, u"Librería"_s, true, "PENOMBRE", nullptr,
            Flags { { "PEPROPIET", false }, { "PECOMPRAS", true } } },
        { "dup owner who is a purchase centre", u"AG", u'P', u"dup", "AG", &RefFormTest::mixta, u"Mixta 2"_s, true,
            "PENOMBRE", nullptr, Flags { { "PEPROPIET", true }, { "PECOMPRAS", true } } },
        { "dup contact", u"AG", u'C', u"dup", "AG", &RefFormTest::pablo, u"Pablo Gil"_s, true, "PENOMBRE", nullptr,
            Flags { { "PEPROPIET", false }, { "PECOMPRAS", false } } },
        { "dup purchase centre cancelled", u"AG", u'O', u"dup", "AG", &RefFormTest::tienda, u"Tienda 2"_s, false,
            "PENOMBRE", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RefList& l = list(c.alias, c.kind);
        dbf::Table& t = reftest::table(l.alias.toLatin1().constData());
        const std::uint32_t before = t.lastRec();
        std::uint32_t edited = 0;
        if (c.currentAlias) {
            edited = this->*c.currentEntry;
            current(c.currentAlias, edited);
        }
        const QString storedBefore = edited ? reftest::read(c.currentAlias, edited, c.nameField) : QString();
        boxes.clear();
        std::uint32_t whileOpen = 0;
        QString title;
        const QVariant result
            = runForm(l.prefix + u"FORM"_s, { QVariant(), QString::fromUtf16(c.mode), kindArg(l) }, [&](QDialog* dlg) {
                  title = dlg->windowTitle();
                  whileOpen = t.lastRec();
                  retype(edit(dlg, 100), c.typed);
                  testsupport::pressButton(dlg, c.accept ? 1 : 2);
              });
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
        ASSERT_TRUE(result.isValid());
        EXPECT_EQ(result.toBool(), c.accept);
        const QString mode = QString::fromUtf16(c.mode);
        EXPECT_EQ(title, mode == u"add"_s ? l.titleAdd : mode == u"edt"_s ? l.titleEdit : l.titleDup);
        // Nothing is appended while the form is open.
        EXPECT_EQ(whileOpen, before);
        const bool appends = c.accept && mode != u"edt"_s;
        ASSERT_EQ(t.lastRec(), before + (appends ? 1 : 0));
        if (appends) {
            const std::uint32_t made = t.lastRec();
            EXPECT_EQ(t.recno(), made) << "the new entry is current";
            EXPECT_EQ(reftest::read(l.alias.toLatin1().constData(), made, c.nameField), c.typed);
            if (c.kindField) {
                EXPECT_EQ(reftest::read(l.alias.toLatin1().constData(), made, c.kindField), QString(l.kind));
            }
            ASSERT_TRUE(t.goTo(made).ok());
            for (const auto& [field, value] : c.flags)
                EXPECT_EQ(t.logical(field), value) << field;
            EXPECT_TRUE(reference::isEntryOf(l, t)) << "the new entry is one of the list's";
        } else if (mode == u"edt"_s) {
            EXPECT_EQ(t.recno(), edited);
            EXPECT_EQ(reftest::read(c.currentAlias, edited, c.nameField), c.accept ? c.typed : storedBefore);
        }
    }
    // A duplicate keeps the other fields and starts its usage count at zero.
    dbf::Table& ma = reftest::table("MA");
    ASSERT_TRUE(ma.goTo(ma.lastRec()).ok());
    EXPECT_EQ(reftest::read("MA", ma.lastRec(), "MAMATERIA"), u"Jazz vocal"_s);
    EXPECT_EQ(ma.number("MANUMLIBR"), 0);
    bool foundCopy = false;
    dbf::Table& au = reftest::table("AU");
    for (std::uint32_t r = 1; r <= au.lastRec(); ++r)
        if (reftest::read("AU", r, "AUNOMBRE") == u"Ana Belén"_s) {
            foundCopy = true;
            EXPECT_EQ(reftest::read("AU", r, "AUDIRECC"), u"Sol 1"_s);
        }
    EXPECT_TRUE(foundCopy);
}

TEST_F(RefFormTest, AcceptingRunsTheNameCheckAgain)
{
    struct Case {
        const char* what;
        const char16_t* mode;
        QString typed; // null: leave the field as the form fills it
        QString message;
    };
    const RefList& writers = list(u"AU", u'E');
    const Case cases[] = {
        { "add empty", u"add", QString(), u"Es obligatorio rellenar este campo."_s },
        { "add existing in another case", u"add", u"LUIS"_s, writers.alreadyPresent },
        { "dup unchanged", u"dup", QString(), writers.alreadyPresent },
        { "edit to another entry's name", u"edt", u"luis"_s, writers.alreadyPresent },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        current("AU", ana);
        const std::uint32_t before = reftest::table("AU").lastRec();
        boxes.clear();
        bool stillOpen = false;
        const QVariant result
            = runForm(u"AUFORM"_s, { QVariant(), QString::fromUtf16(c.mode), u"E"_s }, [&](QDialog* dlg) {
                  QLineEdit* name = edit(dlg, 100);
                  if (!c.typed.isNull())
                      retype(name, c.typed);
                  // The default button takes the focus without the field being
                  // left by the user, and Enter presses it.
                  auto* ok = dlg->findChild<QPushButton*>(u"id1"_s);
                  ASSERT_NE(ok, nullptr);
                  ok->setFocus();
                  QTest::keyClick(ok, Qt::Key_Return);
                  QCoreApplication::processEvents();
                  stillOpen = dlg->isVisible();
                  testsupport::pressButton(dlg, 2);
              });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(boxes.texts(), QStringList { c.message });
        EXPECT_EQ(result, QVariant(false));
        EXPECT_EQ(reftest::table("AU").lastRec(), before);
        EXPECT_EQ(reftest::read("AU", ana, "AUNOMBRE"), u"Ana"_s);
    }
}

TEST_F(RefFormTest, EditRenamesTheCitingItemsOnlyWhenTheNameChanges)
{
    struct Case {
        const char* what;
        QString typed;
        QString bookAfter; // the book that cited "ana"
        bool waited; // the cascade ran under the wait message
    };
    const Case cases[] = {
        { "unchanged", u"Ana"_s, u"ana"_s, false },
        { "case only", u"ANA"_s, u"ANA"_s, true },
        { "renamed", u"Ana Belén"_s, u"Ana Belén"_s, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the first names.
        ASSERT_TRUE(reftest::table("AU").goTo(ana).ok());
        ASSERT_TRUE(reftest::table("AU").putText("AUNOMBRE", "Ana").ok());
        ASSERT_TRUE(reftest::table("AU").commit().ok());
        ASSERT_TRUE(reftest::table("LI").goTo(bookAna).ok());
        ASSERT_TRUE(reftest::table("LI").putText("LIAUTOR", "ana").ok());
        ASSERT_TRUE(reftest::table("LI").commit().ok());
        current("AU", ana);
        const QVariant result = runForm(u"AUFORM"_s, { QVariant(), u"edt"_s, u"E"_s }, [&](QDialog* dlg) {
            retype(edit(dlg, 100), c.typed);
            testsupport::pressButton(dlg, 1);
        });
        EXPECT_EQ(result, QVariant(true));
        EXPECT_EQ(reftest::read("AU", ana, "AUNOMBRE"), c.typed);
        EXPECT_EQ(reftest::read("LI", bookAna, "LIAUTOR"), c.bookAfter);
        EXPECT_EQ(reftest::read("LI", bookLuis, "LIAUTOR"), u"Luis"_s);
    }
}

TEST_F(RefFormTest, ACitedNameNotInTheListIsAddedThroughItsForm)
{
    // The persons form's subject field cites the book subjects for a writer.
    // A new subject typed there asks, opens the subjects' form with the name,
    // and the name accepted there comes back into the field.
    boxes.pushAnswer(true);
    QString innerTitle;
    const QVariant result = runForm(u"AUFORM"_s, { QVariant(), u"add"_s, u"E"_s }, [&](QDialog* dlg) {
        retype(edit(dlg, 100), u"Rosa Chacel"_s);
        QTest::keyClick(edit(dlg, 100), Qt::Key_Tab);
        retype(edit(dlg, 101), u"poesia"_s);
        whenShown(list(u"MA", u'L').titleAdd, [&](QDialog* inner) {
            innerTitle = inner->windowTitle();
            EXPECT_EQ(edit(inner, 100)->text().trimmed(), u"poesia"_s);
            retype(edit(inner, 100), u"Poesía"_s);
            testsupport::pressButton(inner, 1);
        });
        QTest::keyClick(edit(dlg, 101), Qt::Key_Tab);
        EXPECT_TRUE(testsupport::waitUntil([&] { return edit(dlg, 101)->text().trimmed() == u"Poesía"_s; }))
            << edit(dlg, 101)->text().toStdString();
        testsupport::pressButton(dlg, 1);
    });
    EXPECT_EQ(result, QVariant(true));
    EXPECT_FALSE(innerTitle.isEmpty()) << "the subjects' form opened";
    EXPECT_EQ(boxes.texts(), QStringList { list(u"MA", u'L').addNowQuestion() });
    dbf::Table& au = reftest::table("AU");
    EXPECT_EQ(reftest::read("AU", au.lastRec(), "AUNOMBRE"), u"Rosa Chacel"_s);
    EXPECT_EQ(reftest::read("AU", au.lastRec(), "AUMATERIA"), u"Poesía"_s);
    dbf::Table& ma = reftest::table("MA");
    EXPECT_EQ(reftest::read("MA", ma.lastRec(), "MAMATERIA"), u"Poesía"_s);
    EXPECT_EQ(reftest::read("MA", ma.lastRec(), "MATIPO"), u"L"_s);
}

TEST_F(RefFormTest, TheAddNowAnswerFromAnItemFieldOpensTheForm)
{
    struct Case {
        const char* what;
        bool yes;
        bool accept;
        bool expected;
        QString nameAfter;
    };
    const Case cases[] = {
        { "yes, changed and accepted", true, true, true, u"Rosa Chacel"_s },
        { "yes, then cancelled", true, false, false, u"rosa"_s },
        { "no", false, false, false, u"rosa"_s },
    };
    const RefList& writers = list(u"AU", u'E');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t before = reftest::table("AU").lastRec();
        current("AU", luis);
        boxes.clear();
        boxes.pushAnswer(c.yes);
        QString name = u"rosa"_s;
        bool passed = false;
        if (c.yes) {
            testsupport::driveModal([&] { passed = reference::checkCited(writers, name, 60); },
                [&](QDialog* dlg) {
                    EXPECT_EQ(edit(dlg, 100)->text().trimmed(), u"rosa"_s);
                    retype(edit(dlg, 100), u"Rosa Chacel"_s);
                    testsupport::pressButton(dlg, c.accept ? 1 : 2);
                });
        } else {
            passed = reference::checkCited(writers, name, 60);
        }
        EXPECT_EQ(passed, c.expected);
        EXPECT_EQ(name.trimmed(), c.nameAfter);
        EXPECT_EQ(reftest::table("AU").lastRec(), before + (c.expected ? 1 : 0));
        // The caller's place in the list is kept.
        EXPECT_EQ(reftest::table("AU").recno(), luis);
    }
}

TEST_F(RefFormTest, AnAcceptedFormReloadsItsCompletionList)
{
    TAGet cache;
    QStringList reloaded;
    TAGet::setReader([&](const AGetSource& source) {
        reloaded << QString::fromUtf16(source.key);
        return QStringList();
    });
    cache.Load();
    TAGet* previous = OAGET();
    setOAGet(&cache);
    struct Case {
        const char* what;
        const char16_t* prefix;
        const char16_t* kind;
        const char16_t* mode;
        bool accept;
        QStringList expected;
    };
    const Case cases[] = {
        { "writer added", u"AU", u"E", u"add", true, { u"AuLi"_s } },
        { "writer add cancelled", u"AU", u"E", u"add", false, {} },
        { "photographer added", u"AU", u"F", u"add", true, { u"AuVF"_s } },
        { "software place added", u"UB", u"S", u"add", true, { u"UbSo"_s } },
        { "language added", u"ID", u"", u"add", true, { list(u"ID", 0).cacheKey } },
        { "category added", u"CA", u"O", u"add", true, { list(u"CA", u'O').cacheKey } },
        { "contact added", u"AG", u"C", u"add", true, { list(u"AG", u'C').cacheKey } },
        { "purchase centre added", u"CC", u"O", u"add", true, { list(u"AG", u'O').cacheKey } },
        { "owner add cancelled", u"AG", u"P", u"add", false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reloaded.clear();
        runForm(QString::fromUtf16(c.prefix) + u"FORM"_s,
            { QVariant(), QString::fromUtf16(c.mode), QString::fromUtf16(c.kind) }, [&](QDialog* dlg) {
                retype(edit(dlg, 100), u"Nombre nuevo"_s);
                testsupport::pressButton(dlg, c.accept ? 1 : 2);
            });
        EXPECT_EQ(reloaded, c.expected);
    }
    setOAGet(previous);
    TAGet::setReader({});
}

TEST_F(RefFormTest, TheNamedCascadesReachTheCitingItemsAndLeaveNoJournal)
{
    EXPECT_EQ(callEntry(u"AUR"_s, { u"Ana Belén"_s, u"ANA"_s, u"E"_s }), QVariant(true));
    EXPECT_EQ(reftest::read("LI", bookAna, "LIAUTOR"), u"Ana Belén"_s);
    EXPECT_EQ(reftest::read("LI", bookLuis, "LIAUTOR"), u"Luis"_s);
    EXPECT_EQ(callEntry(u"AUDELR"_s, { u"luis"_s, u"E"_s }), QVariant(true));
    EXPECT_EQ(reftest::read("LI", bookLuis, "LIAUTOR"), QString());
    EXPECT_EQ(reftest::read("LI", bookAna, "LIAUTOR"), u"Ana Belén"_s);
    // The entries themselves are the forms' business.
    EXPECT_EQ(reftest::read("AU", luis, "AUNOMBRE"), u"Luis"_s);
    dbf::Result<std::optional<reference::PendingCascade>> journal = reference::readJournal();
    ASSERT_TRUE(journal.ok());
    EXPECT_FALSE(journal->has_value());
}

TEST_F(RefFormTest, CitedFieldsAreCheckedAgainAfterAPickerRenamedTheirEntry)
{
    // A writer's subject names a book subject; the picker opened from the
    // form renames that subject, and is then cancelled: the field still
    // holds the old name, which the list no longer has.
    const std::uint32_t novela = reftest::add("MA", { { "MATIPO", u"L"_s }, { "MAMATERIA", u"Novela"_s } });
    ASSERT_TRUE(reftest::table("AU").goTo(luis).ok());
    ASSERT_TRUE(reftest::table("AU").putText("AUMATERIA", "Novela").ok());
    ASSERT_TRUE(reftest::table("AU").commit().ok());
    current("AU", luis);
    const RefList& subjects = list(u"MA", u'L');
    boxes.pushAnswer(false); // not added now
    bool stillOpen = false;
    const QVariant result = runForm(u"AUFORM"_s, { QVariant(), u"edt"_s, u"E"_s }, [&](QDialog* dlg) {
        whenShown(subjects.pickerTitle, [&](QDialog* picker) {
            whenShown(subjects.titleEdit, [](QDialog* form) {
                retype(edit(form, 100), u"Novela negra"_s);
                testsupport::pressButton(form, 1);
            });
            testsupport::pressButton(picker, 411);
            testsupport::pressButton(picker, 2);
        });
        testsupport::pressButton(dlg, 110);
        EXPECT_EQ(edit(dlg, 101)->text().trimmed(), u"Novela"_s);
        testsupport::pressButton(dlg, 1);
        QCoreApplication::processEvents();
        stillOpen = dlg->isVisible();
        testsupport::pressButton(dlg, 2);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, QVariant(false));
    EXPECT_EQ(boxes.texts(), QStringList { subjects.addNowQuestion() });
    EXPECT_EQ(reftest::read("MA", novela, "MAMATERIA"), u"Novela negra"_s);
    // The subject was in use by nobody the counter knows of, so the writer
    // keeps the old text until the form is accepted with a valid one.
    EXPECT_EQ(reftest::read("AU", luis, "AUMATERIA"), u"Novela"_s);
}

TEST_F(RefFormTest, ACollectionsFieldsCiteTheListsOfItsKind)
{
    // A disc collection's subject is a music genre and its publisher a
    // record label; a book collection's are a book subject and publisher.
    struct Case {
        const char* what;
        char16_t kind;
        QStringList questions; // the add-now question asked (answered no)
        bool accepted;
    };
    const Case cases[] = {
        { "disc collection", u'D', {}, true },
        { "book collection", u'L', { list(u"MA", u'L').addNowQuestion() }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        const std::uint32_t before = reftest::table("CL").lastRec();
        QString subjectLabel, publisherLabel, volumesLabel;
        const QVariant result = runForm(u"CLFORM"_s, { QVariant(), u"add"_s, QString(c.kind) }, [&](QDialog* dlg) {
            subjectLabel = dlg->findChild<QLabel*>(u"lblMateria"_s)->text();
            publisherLabel = dlg->findChild<QLabel*>(u"id202"_s)->text();
            volumesLabel = dlg->findChild<QLabel*>(u"id203"_s)->text();
            retype(edit(dlg, 100), u"Clásicos"_s);
            retype(edit(dlg, 101), u"jazz"_s);
            retype(edit(dlg, 102), u"SELLO"_s);
            retype(edit(dlg, 103), u"12"_s);
            // A "no" keeps the form open.
            testsupport::pressButton(dlg, 1);
            QCoreApplication::processEvents();
            if (dlg->isVisible())
                testsupport::pressButton(dlg, 2);
        });
        EXPECT_EQ(result, QVariant(c.accepted));
        EXPECT_EQ(boxes.texts(), c.questions);
        EXPECT_EQ(publisherLabel, c.kind == u'D' ? u"Productora"_s : u"Editorial"_s);
        EXPECT_EQ(volumesLabel, c.kind == u'D' ? u"Nº Discos"_s : u"Nº Tomos"_s);
        EXPECT_EQ(subjectLabel, u"Materia"_s);
        if (c.accepted) {
            const std::uint32_t made = reftest::table("CL").lastRec();
            ASSERT_EQ(made, before + 1);
            // Names keep the case typed in the item; the list holds them.
            EXPECT_EQ(reftest::read("CL", made, "CLMATERIA"), u"jazz"_s);
            EXPECT_EQ(reftest::read("CL", made, "CLEDITOR"), u"SELLO"_s);
            ASSERT_TRUE(reftest::table("CL").goTo(made).ok());
            EXPECT_EQ(reftest::table("CL").number("CLTOMOS"), 12);
        } else {
            EXPECT_EQ(reftest::table("CL").lastRec(), before);
        }
    }
}

TEST_F(RefFormTest, TheAddressBookFormsWriteTheirOwnFieldsAndCarryTheRest)
{
    // Pablo and the shop have notes, personal, leisure and business details,
    // and flags the form never shows.
    dbf::Table& ag = reftest::table("AG");
    for (std::uint32_t recno : { pablo, tienda }) {
        ASSERT_TRUE(ag.goTo(recno).ok());
        ASSERT_TRUE(ag.putDate("PEPFCHNAC", dbf::makeDate(1990, 2, 1)).ok());
        ASSERT_TRUE(ag.putLogical("PEPNACINS", true).ok());
        ASSERT_TRUE(ag.putText("PEPCONY", kit::toAnsi(u"Lucía"_s)).ok());
        ASSERT_TRUE(ag.putText("PEOCATEGOR", "Cine").ok());
        ASSERT_TRUE(ag.putText("PENEMPRESA", "Vieja SA").ok());
        ASSERT_TRUE(ag.putText("PEPDIRECC", "Calle Vieja 1").ok());
        ASSERT_TRUE(ag.putMemo("PENOTAS", "Nota vieja").ok());
        ASSERT_TRUE(ag.commit().ok());
    }
    struct Case {
        const char* what;
        char16_t role;
        std::uint32_t RefFormTest::*entry;
        std::vector<std::pair<int, QString>> typed; // field id, text
        QString notes; // typed over the notes; null: the notes are left alone
        std::vector<std::pair<const char*, QString>> expected; // character fields afterwards
    };
    const Case cases[] = {
        { "contact", u'C', &RefFormTest::pablo,
            { { 102, u"Calle Mayor 5"_s }, { 104, u"28001"_s }, { 109, u"24-12-2001"_s },
                { 110, u"pablo@example.org"_s } },
            u"Amigo del colegio"_s,
            { { "PEPDIRECC", u"Calle Mayor 5"_s }, { "PEPCODPOS", u"28001"_s }, { "PEPEMAIL", u"pablo@example.org"_s },
                { "PEPFCHANIV", u"20011224"_s }, { "PEPFCHNAC", u"19900201"_s }, { "PEPCONY", u"Lucía"_s },
                { "PEOCATEGOR", u"Cine"_s }, { "PENEMPRESA", u"Vieja SA"_s } } },
        { "purchase centre", u'O', &RefFormTest::tienda,
            { { 102, u"Tienda SL"_s }, { 103, u"Rosa"_s }, { 111, u"tienda.example.org"_s } }, QString(),
            { { "PENEMPRESA", u"Tienda SL"_s }, { "PENCONTAC", u"Rosa"_s }, { "PENURL", u"tienda.example.org"_s },
                { "PEPDIRECC", u"Calle Vieja 1"_s }, { "PEPFCHNAC", u"19900201"_s }, { "PEPCONY", u"Lucía"_s },
                { "PEOCATEGOR", u"Cine"_s } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RefList& l = list(u"AG", c.role);
        const std::uint32_t recno = this->*c.entry;
        current("AG", recno);
        boxes.clear();
        QString birthday, notesShown;
        const QVariant result
            = runForm(l.prefix + u"FORM"_s, { QVariant(), u"edt"_s, QString(l.kind) }, [&](QDialog* dlg) {
                  if (QLineEdit* shown = edit(dlg, 108); shown && c.role == u'C')
                      birthday = shown->text();
                  for (const auto& [id, text] : c.typed)
                      retype(edit(dlg, id), text);
                  auto* notes = dlg->findChild<QPlainTextEdit*>(u"id101"_s);
                  ASSERT_NE(notes, nullptr);
                  notesShown = notes->toPlainText();
                  if (!c.notes.isNull()) {
                      notes->setFocus();
                      QTest::keyClick(notes, Qt::Key_A, Qt::ControlModifier);
                      testsupport::typeText(notes, c.notes);
                  }
                  testsupport::pressButton(dlg, 1);
              });
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(result, QVariant(true));
        if (c.role == u'C') {
            EXPECT_EQ(birthday, u"01-02-1990"_s);
        }
        for (const auto& [field, value] : c.expected)
            EXPECT_EQ(reftest::read("AG", recno, field), value) << field;
        ASSERT_TRUE(ag.goTo(recno).ok());
        dbf::Result<std::string> memo = ag.memo("PENOTAS");
        ASSERT_TRUE(memo.ok());
        EXPECT_EQ(notesShown, u"Nota vieja"_s);
        EXPECT_EQ(kit::fromAnsi(*memo), c.notes.isNull() ? u"Nota vieja"_s : c.notes);
        EXPECT_TRUE(ag.logical("PEPNACINS"));
        EXPECT_TRUE(reference::isEntryOf(l, ag)) << "the role is kept";
    }
}

TEST_F(RefFormTest, RenamesAndDeletesReachTheirCitingFieldsAndNothingElse)
{
    // One book cites a language, a contact as borrower (lent on a date), an
    // owner and a purchase centre; another names the contact in its owner
    // field. The loan book holds the loan to the contact and one to a
    // "Marta" that no contact is.
    const std::uint32_t book = reftest::add("LI",
        { { "LITITULO", u"Tres"_s }, { "LIIDIOMA", u"español"_s }, { "LIPRESTAD", u"PABLO"_s },
            { "LIPROPIET", u"Marta"_s }, { "LIPROVEED", u"tienda"_s } });
    ASSERT_TRUE(reftest::table("LI").putDate("LIFECHAPR", dbf::makeDate(2024, 5, 6)).ok());
    ASSERT_TRUE(reftest::table("LI").commit().ok());
    const std::uint32_t other = reftest::add("LI", { { "LITITULO", u"Cuatro"_s }, { "LIPROPIET", u"Pablo"_s } });
    const std::uint32_t disc = reftest::add("MU", { { "MUTITULO", u"Cinco"_s }, { "MUSOPTXT", u"vinilo"_s } });
    const std::uint32_t loan = reftest::add("NO", { { "NOTITULO", u"Tres"_s }, { "NOAQUIEN", u"Pablo"_s } });
    const std::uint32_t loanMarta = reftest::add("NO", { { "NOTITULO", u"Seis"_s }, { "NOAQUIEN", u"Marta"_s } });
    dbf::Table& ag = reftest::table("AG");
    for (std::uint32_t recno : { pablo, tienda }) {
        ASSERT_TRUE(ag.goTo(recno).ok());
        ASSERT_TRUE(ag.putText("PEOCATEGOR", recno == pablo ? "Cine" : "CINE").ok());
        ASSERT_TRUE(ag.commit().ok());
    }
    struct Field {
        const char* alias;
        std::uint32_t recno;
        const char* field;
        QString value;
    };
    struct Case {
        const char* what;
        const char16_t* alias;
        char16_t kind;
        std::uint32_t RefFormTest::*entry;
        QString renamed; // null: deleted
        std::vector<Field> after;
    };
    const Case cases[] = {
        { "language renamed", u"ID", 0, &RefFormTest::espanol, u"Castellano"_s,
            { { "LI", book, "LIIDIOMA", u"Castellano"_s } } },
        { "medium renamed", u"SM", 0, &RefFormTest::vinilo, u"Vinilo LP"_s,
            { { "MU", disc, "MUSOPTXT", u"Vinilo LP"_s } } },
        { "category renamed, in every role", u"CA", u'O', &RefFormTest::cine, u"Cine negro"_s,
            { { "AG", pablo, "PEOCATEGOR", u"Cine negro"_s }, { "AG", tienda, "PEOCATEGOR", u"Cine negro"_s } } },
        { "contact renamed", u"AG", u'C', &RefFormTest::pablo, u"Pablo Ruiz"_s,
            { { "LI", book, "LIPRESTAD", u"Pablo Ruiz"_s }, { "NO", loan, "NOAQUIEN", u"Pablo Ruiz"_s },
                { "LI", other, "LIPROPIET", u"Pablo"_s } } },
        { "owner renamed", u"AG", u'P', &RefFormTest::marta, u"Marta Gil"_s,
            { { "LI", book, "LIPROPIET", u"Marta Gil"_s }, { "NO", loanMarta, "NOAQUIEN", u"Marta"_s } } },
        { "purchase centre renamed", u"AG", u'O', &RefFormTest::tienda, u"Tienda Sol"_s,
            { { "LI", book, "LIPROVEED", u"Tienda Sol"_s } } },
        { "language deleted", u"ID", 0, &RefFormTest::espanol, QString(), { { "LI", book, "LIIDIOMA", QString() } } },
        { "purchase centre deleted", u"AG", u'O', &RefFormTest::tienda, QString(),
            { { "LI", book, "LIPROVEED", QString() }, { "LI", book, "LIPROPIET", u"Marta Gil"_s } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RefList& l = list(c.alias, c.kind);
        const std::string aliasText = l.alias.toStdString();
        const char* alias = aliasText.c_str();
        const std::uint32_t recno = this->*c.entry;
        const QString name = reftest::read(alias, recno, l.nameField.toLatin1().constData());
        current(alias, recno);
        boxes.clear();
        if (c.renamed.isNull()) {
            boxes.pushAnswer(true);
            QVariantList args { QVariant(), QVariant() };
            if (l.hasKind())
                args << QString(l.kind);
            callEntry(l.prefix + u"BORRAR"_s, args);
            EXPECT_EQ(boxes.texts(), QStringList { l.deleteQuestion + u"\r\n\r\n"_s + name });
            ASSERT_TRUE(reftest::table(alias).goTo(recno).ok());
            EXPECT_TRUE(reftest::table(alias).deleted());
        } else {
            const QVariant result
                = runForm(l.prefix + u"FORM"_s, { QVariant(), u"edt"_s, kindArg(l) }, [&](QDialog* dlg) {
                      retype(edit(dlg, 100), c.renamed);
                      testsupport::pressButton(dlg, 1);
                  });
            EXPECT_EQ(result, QVariant(true));
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
            EXPECT_EQ(reftest::read(alias, recno, l.nameField.toLatin1().constData()), c.renamed);
        }
        for (const Field& f : c.after)
            EXPECT_EQ(reftest::read(f.alias, f.recno, f.field), f.value) << f.alias << "." << f.field;
    }
}

TEST_F(RefFormTest, AContactWithItemsOnLoanIsNotDeletedUntilTheyAreReturned)
{
    // Pablo has a book lent (borrower and date) and a disc whose loan-book
    // entry still names him; Ana's loan names someone else.
    const std::uint32_t book = reftest::add("LI", { { "LITITULO", u"Tres"_s }, { "LIPRESTAD", u"pablo"_s } });
    ASSERT_TRUE(reftest::table("LI").putDate("LIFECHAPR", dbf::makeDate(2024, 5, 6)).ok());
    ASSERT_TRUE(reftest::table("LI").commit().ok());
    const std::uint32_t owned = reftest::add("LI", { { "LITITULO", u"Cuatro"_s }, { "LIPROPIET", u"Pablo"_s } });
    const std::uint32_t discLoan = reftest::add("NO", { { "NOTITULO", u"Cinco"_s }, { "NOAQUIEN", u"PABLO"_s } });
    ASSERT_TRUE(reftest::table("NO").goTo(discLoan).ok());
    ASSERT_TRUE(reftest::table("NO").putNumber("NOTIPO", 2).ok());
    ASSERT_TRUE(reftest::table("NO").commit().ok());
    const RefList& contacts = list(u"AG", u'C');
    const QVariantList args { QVariant(), QVariant(), u"C"_s };

    current("AG", pablo);
    boxes.pushAnswer(true); // would confirm, were it asked
    callEntry(u"AGBORRAR"_s, args);
    ASSERT_EQ(boxes.texts().size(), 1);
    const QString refusal = boxes.texts().first();
    EXPECT_TRUE(refusal.startsWith(u"No se puede borrar \"Pablo\": tiene ejemplares prestados."_s))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(u"Libro: Tres"_s));
    EXPECT_TRUE(refusal.contains(u"Disco: Cinco"_s));
    EXPECT_FALSE(refusal.contains(u"Cuatro"_s)); // owned, not borrowed
    ASSERT_TRUE(reftest::table("AG").goTo(pablo).ok());
    EXPECT_FALSE(reftest::table("AG").deleted());
    EXPECT_EQ(reftest::read("LI", book, "LIPRESTAD"), u"pablo"_s);
    EXPECT_EQ(reftest::read("NO", discLoan, "NOAQUIEN"), u"PABLO"_s);

    // Once both loans are returned the contact is asked for and deleted.
    for (auto [alias, recno] : { std::pair { "LI", book }, std::pair { "NO", discLoan } }) {
        dbf::Table& t = reftest::table(alias);
        ASSERT_TRUE(t.goTo(recno).ok());
        if (std::string(alias) == "LI") {
            ASSERT_TRUE(t.putText("LIPRESTAD", "").ok());
            ASSERT_TRUE(t.putDate("LIFECHAPR", dbf::Date {}).ok());
        } else {
            ASSERT_TRUE(t.deleteRecord().ok());
        }
        ASSERT_TRUE(t.commit().ok());
    }
    current("AG", pablo);
    boxes.clear();
    boxes.pushAnswer(true);
    callEntry(u"AGBORRAR"_s, args);
    EXPECT_EQ(boxes.texts(), QStringList { contacts.deleteQuestion + u"\r\n\r\nPablo"_s });
    ASSERT_TRUE(reftest::table("AG").goTo(pablo).ok());
    EXPECT_TRUE(reftest::table("AG").deleted());
    EXPECT_EQ(reftest::read("LI", owned, "LIPROPIET"), u"Pablo"_s);
}

TEST_F(RefFormTest, TheItemFormsNameChecksReachTheRightList)
{
    // Items cite owners in a 40-character field: a longer owner's name is
    // matched as the field holds it.
    const QString longName = u"Fundación Biblioteca Central del Norte de España"_s;
    person(longName, true, false);
    struct Case {
        const char* what;
        const char16_t* entry;
        QVariantList args;
        bool expected;
        QStringList asked; // each answered no
    };
    const RefList& owners = list(u"AG", u'P');
    const Case cases[] = {
        { "owner in another case", u"AGCLAVE", { u"marta"_s, QVariant(), u"aux"_s, u"P"_s, 40 }, true, {} },
        { "a contact is no owner", u"AGCLAVE", { u"Pablo"_s, QVariant(), u"aux"_s, u"P"_s, 40 }, false,
            { owners.addNowQuestion() } },
        { "role in lower case", u"AGCLAVE", { u"PABLO"_s, QVariant(), u"aux"_s, u"c"_s, 30 }, true, {} },
        { "no role is refused", u"AGCLAVE", { u"Marta"_s, QVariant(), u"aux"_s, u" "_s, 30 }, false, {} },
        { "a role of another list is refused", u"AGCLAVE", { u"Tienda"_s, QVariant(), u"aux"_s, u"O"_s, 40 }, false,
            {} },
        { "long owner at the field's width", u"AGCLAVE", { longName.left(40), QVariant(), u"aux"_s, u"P"_s, 40 }, true,
            {} },
        { "purchase centre without a role", u"CCCLAVE", { u"tienda"_s, QVariant(), u"aux"_s, QVariant(), 40 }, true,
            {} },
        { "purchase centre, an owner is none", u"CCCLAVE", { u"Marta"_s, QVariant(), u"aux"_s, u"o"_s, 40 }, false,
            { list(u"AG", u'O').addNowQuestion() } },
        { "language", u"IDCLAVE", { u"ESPAÑOL"_s, QVariant(), u"aux"_s, 15 }, true, {} },
        { "medium not in the list", u"SMCLAVE", { u"Casete"_s, QVariant(), u"aux"_s }, false,
            { list(u"SM", 0).addNowQuestion() } },
        { "category", u"CACLAVE", { u"cine"_s, QVariant(), u"aux"_s, u"O"_s }, true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        EXPECT_EQ(callEntry(QString::fromUtf16(c.entry), c.args), QVariant(c.expected));
        EXPECT_EQ(boxes.texts(), c.asked);
    }
}

TEST_F(RefFormTest, AnOwnerTypedInAnItemAndAcceptedIsAnOwner)
{
    boxes.pushAnswer(true);
    QLineEdit field;
    QString title;
    const QVariant passed = runForm(
        u"AGCLAVE"_s, { u"Elena"_s, QVariant::fromValue<QObject*>(&field), u"aux"_s, u"P"_s, 40 }, [&](QDialog* dlg) {
            title = dlg->windowTitle();
            EXPECT_EQ(edit(dlg, 100)->text().trimmed(), u"Elena"_s);
            retype(edit(dlg, 100), u"Elena Fortún"_s);
            testsupport::pressButton(dlg, 1);
        });
    EXPECT_EQ(passed, QVariant(true));
    EXPECT_EQ(title, u"Añadir un Propietario"_s);
    EXPECT_EQ(field.text(), u"Elena Fortún"_s);
    dbf::Table& ag = reftest::table("AG");
    const std::uint32_t made = ag.lastRec();
    EXPECT_EQ(reftest::read("AG", made, "PENOMBRE"), u"Elena Fortún"_s);
    ASSERT_TRUE(ag.goTo(made).ok());
    EXPECT_TRUE(ag.logical("PEPROPIET"));
    EXPECT_FALSE(ag.logical("PECOMPRAS"));
}

TEST_F(RefFormTest, TheNamedCascadesOfTheNewListsTakeTheirOwnArguments)
{
    const std::uint32_t book = reftest::add("LI",
        { { "LITITULO", u"Tres"_s }, { "LIIDIOMA", u"Español"_s }, { "LIPRESTAD", u"Pablo"_s },
            { "LIPROPIET", u"Pablo"_s }, { "LIPROVEED", u"Tienda"_s } });
    const std::uint32_t loan = reftest::add("NO", { { "NOAQUIEN", u"Pablo"_s } });
    struct Case {
        const char* what;
        const char16_t* entry;
        QVariantList args;
        QVariant result;
        const char* alias;
        std::uint32_t recno;
        const char* field;
        QString value;
    };
    const Case cases[] = {
        { "language renamed", u"IDR", { u"Inglés"_s, u"español"_s }, true, "LI", book, "LIIDIOMA", u"Inglés"_s },
        { "contact renamed, role first", u"AGREV", { u"C"_s, u"Pablo Ruiz"_s, u"PABLO"_s }, true, "NO", loan,
            "NOAQUIEN", u"Pablo Ruiz"_s },
        { "the owner of the same name untouched", u"AGREV", { u"C"_s, u"Pablo Ruiz"_s, u"PABLO"_s }, true, "LI", book,
            "LIPROPIET", u"Pablo"_s },
        { "owner deleted, role first", u"AGDELREV", { u"p"_s, u"pablo"_s }, true, "LI", book, "LIPROPIET", QString() },
        { "no role is refused", u"AGDELREV", { QVariant(), u"Pablo Ruiz"_s }, false, "LI", book, "LIPRESTAD",
            u"Pablo Ruiz"_s },
        { "purchase centre renamed", u"CCREV", { u"Tienda Sol"_s, u"tienda"_s }, true, "LI", book, "LIPROVEED",
            u"Tienda Sol"_s },
        { "language deleted", u"IDDELR", { u"INGLÉS"_s }, true, "LI", book, "LIIDIOMA", QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callEntry(QString::fromUtf16(c.entry), c.args), c.result);
        EXPECT_EQ(reftest::read(c.alias, c.recno, c.field), c.value);
    }
    dbf::Result<std::optional<reference::PendingCascade>> journal = reference::readJournal();
    ASSERT_TRUE(journal.ok());
    EXPECT_FALSE(journal->has_value());
}

TEST_F(RefFormTest, TheContactsDatesAreChosenWithTheDatePicker)
{
    // The anniversary is empty: the picker opens on today, Enter takes it.
    current("AG", pablo);
    QString shown, tip;
    const QVariant result = runForm(u"AGFORM"_s, { QVariant(), u"edt"_s, u"C"_s }, [&](QDialog* dlg) {
        auto* button = dlg->findChild<QPushButton*>(u"id4"_s);
        ASSERT_NE(button, nullptr);
        tip = button->toolTip();
        whenShown(u"Selección de fecha"_s, [](QDialog* picker) {
            QWidget* calendar = picker->focusWidget();
            ASSERT_NE(calendar, nullptr);
            QTest::keyClick(calendar, Qt::Key_Return);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        shown = edit(dlg, 109)->text();
        testsupport::pressButton(dlg, 1);
    });
    EXPECT_EQ(result, QVariant(true));
    EXPECT_EQ(tip, u"selecc. fecha"_s);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(shown, today.toString(u"dd-MM-yyyy"_s));
    dbf::Table& ag = reftest::table("AG");
    ASSERT_TRUE(ag.goTo(pablo).ok());
    EXPECT_EQ(ag.date("PEPFCHANIV"), dbf::makeDate(today.year(), today.month(), today.day()));
    EXPECT_TRUE(ag.date("PEPFCHNAC").empty());
}

TEST_F(RefFormTest, ADateThatDoesNotExistIsNamedWithItsField)
{
    current("AG", marta);
    bool stayedOpen = false;
    const QVariant result = runForm(u"AGFORM"_s, { QVariant(), u"edt"_s, u"P"_s }, [&](QDialog* dlg) {
        QLineEdit* birthday = edit(dlg, 108);
        ASSERT_NE(birthday, nullptr);
        QTest::mouseClick(birthday, Qt::LeftButton, {}, QPoint(4, birthday->height() / 2));
        QTest::keyClick(birthday, Qt::Key_Home);
        QTest::keyClicks(birthday, u"31022020"_s);
        testsupport::pressButton(dlg, 1); // "&Aceptar"
        QCoreApplication::processEvents();
        stayedOpen = dlg->isVisible();
        EXPECT_TRUE(birthday->hasFocus());
        testsupport::pressButton(dlg, 2);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, QVariant(false));
    EXPECT_EQ(boxes.texts(),
        QStringList { u"La fecha de \"Cumpleaños\" no existe: 31-02-2020.\r\nCorríjala o déjela en blanco."_s });
}

TEST_F(RefFormTest, AFormStartsWithTheNameItIsGivenWithOrWithoutAKind)
{
    // The lists of one table take no kind: the name comes one place earlier.
    struct Case {
        const char* what;
        const char16_t* entry;
        QVariantList args;
        QString name; // the name given among the arguments
        const char* alias;
        const char* nameField;
    };
    const QVariant none = QVariant::fromValue<QObject*>(nullptr);
    const Case cases[] = {
        { "language", u"IDFORM", { none, u"add"_s, none, u"Checo"_s }, u"Checo"_s, "ID", "IDIOMA" },
        { "disc medium, with a label", u"SMFORM", { none, u"add"_s, none, u"Casete"_s, u"Soportes: "_s }, u"Casete"_s,
            "SM", "SMSOPORTE" },
        { "disc medium from its window: the label is no name", u"SMFORM", { none, u"add"_s, none, u"Soportes: "_s },
            QString(), "SM", "SMSOPORTE" },
        { "category", u"CAFORM", { none, u"add"_s, u"O"_s, none, u"Ópera"_s }, u"Ópera"_s, "CA", "CATEGORIA" },
        { "contact", u"AGFORM", { none, u"add"_s, u"C"_s, none, u"Rosa"_s, u"Contactos: "_s }, u"Rosa"_s, "AG",
            "PENOMBRE" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString shown;
        const QString accepted = c.name.isEmpty() ? u"Minidisco"_s : c.name;
        const QVariant result = runForm(QString::fromUtf16(c.entry), c.args, [&](QDialog* dlg) {
            shown = edit(dlg, 100)->text().trimmed();
            if (c.name.isEmpty())
                retype(edit(dlg, 100), accepted);
            testsupport::pressButton(dlg, 1);
        });
        EXPECT_EQ(result, QVariant(true));
        EXPECT_EQ(shown, c.name);
        dbf::Table& t = reftest::table(c.alias);
        EXPECT_EQ(reftest::read(c.alias, t.lastRec(), c.nameField), accepted);
    }
}

} // namespace
