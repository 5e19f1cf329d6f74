// The reference lists' windows inside the running program, over a sample
// data folder: every list and kind opens on its own entries, the keys and
// menu items reach the list's commands with the kind, the empty-list guard
// stops them, stored settings that do not fit fall back, and the search
// with its results list and the items list are driven with real keys and
// clicks.
#include "listwindow_app.h"
#include "platform/dbf/codepage.h"
#include "platform/kit/ribbonbar.h"
#include "platform/kit/splitter.h"
#include "reference/listsearch.h"
#include "reports/informe.h"
#include "ui/ttabs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <set>

using namespace Qt::Literals::StringLiterals;
using reference::ListWindow;
using reference::listWindows;

namespace {

// Whether `a` sorts before `b` in the tables' Spanish collation.
bool collatedLess(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return dbf::collationWeight(static_cast<unsigned char>(x))
            < dbf::collationWeight(static_cast<unsigned char>(y));
    });
}

class ListWindowTest : public reftest::ListWindowApp {
protected:
    QString browse(const QString& key) const
    {
        return kit::PrivateProfile(ini).read(u"Browse"_s, key).value_or(u"<missing>"_s);
    }
    void setBrowse(const QString& key, const QString& value) const
    {
        kit::PrivateProfile(ini).write(u"Browse"_s, key, value);
    }
    const ListWindow& writers() const { return *reference::findListWindow(u"AU"_s, QChar(u'E')); }

    // The record numbers of the kind's order, first to last.
    std::vector<std::uint32_t> orderOf(const reference::RefList& list)
    {
        std::vector<std::uint32_t> out;
        dbf::Table& t = table(list.alias.toStdString().c_str());
        const std::uint32_t recno = t.recno();
        EXPECT_TRUE(t.goTop().ok());
        while (!t.eof()) {
            out.push_back(t.recno());
            EXPECT_TRUE(t.skip(1).ok());
        }
        EXPECT_TRUE(t.goTo(recno).ok());
        return out;
    }

    // Deletes every entry of a list's kind.
    void deleteKind(const reference::RefList& list)
    {
        dbf::Table& t = table(list.alias.toStdString().c_str());
        for (std::uint32_t r : entriesOf(list)) {
            ASSERT_TRUE(t.goTo(r).ok());
            ASSERT_TRUE(t.deleteRecord().ok());
        }
        ASSERT_TRUE(t.commit().ok());
    }
};

TEST_F(ListWindowTest, EveryListAndKindOpensOnItsOwnEntriesInNameOrder)
{
    makeData(200);
    start();
    for (const ListWindow& w : listWindows()) {
        const reference::RefList& list = *w.list;
        SCOPED_TRACE((list.module + u' ' + list.kind).toStdString());
        openList(list.module, list.kind);
        ASSERT_NE(window(), nullptr);
        EXPECT_EQ(window()->description().kind, w.kindText());
        dbf::Table& t = *window()->table();
        // Tag names are at most ten characters long.
        EXPECT_EQ(QString::fromStdString(t.orderName()).toUpper(), list.nameTag.toUpper().left(10));

        // Exactly the kind's entries, in the order of upper-cased names.
        std::vector<std::uint32_t> shown = orderOf(list);
        std::vector<std::uint32_t> own = entriesOf(list);
        EXPECT_EQ(window()->grid()->keyCount(), static_cast<qint64>(own.size()));
        EXPECT_EQ(std::set<std::uint32_t>(shown.begin(), shown.end()), std::set<std::uint32_t>(own.begin(), own.end()));
        std::string previous;
        for (std::uint32_t r : shown) {
            ASSERT_TRUE(t.goTo(r).ok());
            const std::string name = dbf::upper(t.text(list.nameField.toStdString()));
            EXPECT_FALSE(collatedLess(name, previous)) << kit::fromAnsi(name).toStdString();
            previous = name;
        }
        t.goTop().ok();
        window()->grid()->refresh();
        window()->refreshCounter();
        // The counter reads the list's label, or the table's alias where it
        // stands in a strip of its own.
        const QString label = w.commandMenuTitle.isEmpty() ? list.label + u": "_s : list.alias;
        EXPECT_TRUE(window()->menu()->cTitle.startsWith(label)) << window()->menu()->cTitle.toStdString();
        EXPECT_EQ(window()->container()->cTitle, w.title.isEmpty() ? list.label : w.title);

        QStringList expected { w.firstItem, u"Modificar"_s, u"Duplicar"_s, u"Borrar"_s, u"Buscar"_s, u"Imprimir"_s };
        if (list.alias == u"AU" || list.alias == u"ED")
            expected << u"Visitar sitio web"_s << u"Enviar e-mail"_s;
        if (w.hasItems())
            expected << w.itemsCaption;
        expected << u"Enviar a Excel"_s << u"Configurar rejilla"_s << u"Salir"_s;
        EXPECT_EQ(menuCaptions(), expected);
        if (!w.commandMenuTitle.isEmpty()) {
            EXPECT_EQ(window()->commandMenu()->cTitle, w.commandMenuTitle);
            EXPECT_EQ(window()->menu()->itemCount(), 0);
        }
        EXPECT_EQ(window()->tabs()->aPrompts, QStringList { w.tabPrompt });
        EXPECT_EQ(window()->grid()->columnCount(), static_cast<int>(w.columns.size()));
        closeWindow();
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
    }
}

TEST_F(ListWindowTest, KeysAndItemsReachTheListsCommandsWithTheKind)
{
    makeData(60);
    start();
    std::vector<testsupport::RecordedCall> searches;
    defineEntry(u"AUBUSCAR"_s, [&](const QVariantList& args) {
        searches.push_back({ u"AUBUSCAR"_s, args });
        return QVariant();
    });
    openList(u"AUTORES"_s, u'C');
    ASSERT_NE(window(), nullptr);
    QObject* grid = window()->grid();
    QObject* menu = window()->menu();
    const QString label = u"Compositores: "_s;

    key(Qt::Key_Insert);
    key(Qt::Key_Return);
    key(Qt::Key_Delete);
    clickItem(u"Duplicar"_s);
    ASSERT_EQ(calls.size(), 4u);
    const char16_t* modes[] = { u"add", u"edt" };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(calls[i].name, u"AUFORM"_s);
        ASSERT_EQ(calls[i].args.size(), 6);
        EXPECT_EQ(calls[i].args[0].value<QObject*>(), grid);
        EXPECT_EQ(calls[i].args[1], QVariant(QString::fromUtf16(modes[i])));
        EXPECT_EQ(calls[i].args[2], QVariant(u"C"_s));
        EXPECT_EQ(calls[i].args[3].value<QObject*>(), menu);
        EXPECT_FALSE(calls[i].args[4].isValid());
        EXPECT_EQ(calls[i].args[5], QVariant(label));
    }
    EXPECT_EQ(calls[2].name, u"AUBORRAR"_s);
    EXPECT_EQ(calls[2].args, (QVariantList { calls[2].args[0], calls[2].args[1], u"C"_s, label }));
    EXPECT_EQ(calls[2].args[0].value<QObject*>(), grid);
    EXPECT_EQ(calls[3].args[1], QVariant(u"dup"_s));

    // A letter (with or without Shift) opens the search typed with it in
    // upper case; digits, keypad and function keys open nothing.
    key(Qt::Key_M);
    key(Qt::Key_B, Qt::ShiftModifier);
    key(Qt::Key_7, Qt::KeypadModifier);
    key(Qt::Key_5);
    key(Qt::Key_F5);
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[0].args, (QVariantList { searches[0].args[0], searches[0].args[1], u"M"_s, u"C"_s, label }));
    EXPECT_EQ(searches[1].args[2], QVariant(u"B"_s));
    clickItem(u"Buscar"_s);
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_FALSE(searches[2].args[2].isValid());
    EXPECT_EQ(calls.size(), 4u);

    // Esc closes the window and stores its state.
    key(Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->oDlg.isNull(); }));
    EXPECT_NE(browse(u"AuMuCoAbm-Recno"_s), u"<missing>"_s);
    reference::registerListWindows({}); // the real search again
}

TEST_F(ListWindowTest, WithNoEntryOfTheKindEveryCommandOnAnEntryStopsWithTheListsMessage)
{
    makeData(40);
    struct Case {
        const char16_t* prefix;
        char16_t kind;
        const char16_t* message;
    };
    const Case cases[] = {
        { u"AU", u'F', u"No hay ningún registro." },
        { u"ED", u'S', u"No hay ningún registro." },
        { u"CL", u'V', u"No hay ninguna colección registrada." },
        { u"MA", u'I', u"No hay ninguna materia registrada." },
        { u"UB", u'S', u"No hay ninguna ubicación registrada." },
        { u"ID", 0, u"No hay ningún idioma registrado." },
        { u"SM", 0, u"No hay ningún soporte registrado." },
        { u"CA", u'O', u"No hay ninguna categoría registrada." },
        { u"AG", u'P', u"No hay ningún propietario registrado." },
        { u"AG", u'C', u"No hay ningún contacto registrado." },
        { u"CC", u'O', u"No hay ningún centro de compras registrado." },
    };
    editData([&] {
        for (const Case& c : cases)
            deleteKind(*reference::findListWindow(QString::fromUtf16(c.prefix), QChar(c.kind))->list);
    });
    start();
    for (const Case& c : cases) {
        const ListWindow& w = *reference::findListWindow(QString::fromUtf16(c.prefix), QChar(c.kind));
        SCOPED_TRACE(w.list->module.toStdString());
        openList(w.list->module, w.list->kind);
        ASSERT_NE(window(), nullptr);
        EXPECT_EQ(window()->grid()->keyCount(), 0);
        QStringList items { u"Modificar"_s, u"Duplicar"_s, u"Borrar"_s, u"Buscar"_s };
        // Languages, media and categories print an empty list.
        if (w.printGuard)
            items << u"Imprimir"_s;
        if (w.hasItems())
            items << w.itemsCaption;
        if (!w.webField.isEmpty())
            items << u"Visitar sitio web"_s << u"Enviar e-mail"_s;
        for (const QString& item : items) {
            boxes.clear();
            clickItem(item);
            EXPECT_EQ(boxes.texts(), QStringList { QString::fromUtf16(c.message) }) << item.toStdString();
        }
        boxes.clear();
        key(Qt::Key_Return);
        key(Qt::Key_Delete);
        key(Qt::Key_K);
        EXPECT_EQ(boxes.texts().size(), 3);
        EXPECT_TRUE(calls.empty());
        // Adding needs no entry.
        clickItem(w.firstItem);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[1], QVariant(u"add"_s));
        calls.clear();
        closeWindow();
    }
    // The address book's guard by name, over the empty owners: each role its
    // message, in any case; another letter none.
    openList(u"AGENDA"_s, u'P');
    ASSERT_NE(window(), nullptr);
    const std::pair<QString, QStringList> roles[] = {
        { u"o"_s, { u"No hay ningún centro de compras registrado."_s } },
        { u"P"_s, { u"No hay ningún propietario registrado."_s } },
        { u"X"_s, {} },
        { QString(), {} },
    };
    for (const auto& [role, texts] : roles) {
        boxes.clear();
        EXPECT_TRUE(callEntry(u"AGDBFVACIA"_s, { role }).toBool()) << role.toStdString();
        EXPECT_EQ(boxes.texts(), texts) << role.toStdString();
    }
    closeWindow();
}

TEST_F(ListWindowTest, StoredSettingsThatDoNotFitFallBackToTheFirstEntryOrTheDefault)
{
    makeData(200);
    const reference::RefList& writersList = *writers().list;
    const reference::RefList& bookCollections = *reference::findListWindow(u"CL"_s, QChar(u'L'))->list;
    const reference::RefList& bookSubjects = *reference::findListWindow(u"MA"_s, QChar(u'L'))->list;
    std::uint32_t deletedWriter = 0, performer = 0, goodWriter = 0, lastAuthor = 0;
    std::uint32_t lowCollection = 0, highCollection = 0, goodSubject = 0;
    std::uint32_t collectionKeys = 0;
    editData([&] {
        std::vector<std::uint32_t> e = entriesOf(writersList);
        ASSERT_GE(e.size(), 3u);
        deletedWriter = e[0];
        goodWriter = e[2];
        dbf::Table& au = table("AU");
        ASSERT_TRUE(au.goTo(deletedWriter).ok());
        ASSERT_TRUE(au.deleteRecord().ok());
        ASSERT_TRUE(au.commit().ok());
        performer = entriesOf(*reference::findListWindow(u"AU"_s, QChar(u'I'))->list).at(0);
        lastAuthor = au.lastRec();
        // A stored collection is used only within the key count of its
        // kind: the disc collections are written after the book ones, so
        // their record numbers run past their count.
        std::vector<std::uint32_t> c = entriesOf(bookCollections);
        ASSERT_GE(c.size(), 2u);
        lowCollection = c[1];
        ASSERT_LE(lowCollection, c.size());
        std::vector<std::uint32_t> d = entriesOf(*reference::findListWindow(u"CL"_s, QChar(u'D'))->list);
        ASSERT_GE(d.size(), 2u);
        highCollection = d[1];
        collectionKeys = static_cast<std::uint32_t>(d.size());
        ASSERT_GT(highCollection, collectionKeys);
        goodSubject = entriesOf(bookSubjects).back();
    });
    start();

    struct Case {
        QString key; // the window's settings prefix
        QString module;
        QChar kind;
        QString recno, split, order, state;
        std::uint32_t expected; // 0: the first entry of the order
        double splitUsed;
    };
    std::vector<Case> cases = {
        { u"AuLiEsAbm-"_s, u"AUTORES"_s, u'E', QString::number(deletedWriter), u"-5"_s, u"9"_s, u"garbage"_s, 0, 102 },
        { u"AuLiEsAbm-"_s, u"AUTORES"_s, u'E', QString::number(performer), u"abc"_s, u"x"_s, QString(), 0, 102 },
        { u"AuLiEsAbm-"_s, u"AUTORES"_s, u'E', QString::number(lastAuthor + 5), u"0"_s, u"-1"_s, QString(), 0, 102 },
        { u"AuLiEsAbm-"_s, u"AUTORES"_s, u'E', u"-4"_s, u"150"_s, u"1"_s, QString(), 0, 150 },
        { u"AuLiEsAbm-"_s, u"AUTORES"_s, u'E', u"abc"_s, u"102"_s, u"1"_s, QString(), 0, 102 },
        { u"AuLiEsAbm-"_s, u"AUTORES"_s, u'E', QString::number(goodWriter), u"120"_s, u"1"_s, QString(), goodWriter,
            120 },
        { u"ClLiClAbm-"_s, u"COLECCIONES"_s, u'L', QString::number(lowCollection), u"102"_s, u"1"_s, QString(),
            lowCollection, 102 },
        { u"MaLiAbm-"_s, u"MATERIAS"_s, u'L', QString::number(goodSubject), u"102"_s, u"1"_s, QString(), 0, 102 },
    };
    cases.push_back({ u"ClMuClAbm-"_s, u"COLECCIONES"_s, u'D', QString::number(highCollection), u"102"_s, u"1"_s,
        QString(), 0, 102 });
    for (const Case& c : cases) {
        SCOPED_TRACE((c.key + u" recno "_s + c.recno + u" split "_s + c.split).toStdString());
        setBrowse(c.key + u"Recno"_s, c.recno);
        setBrowse(c.key + u"Split"_s, c.split);
        setBrowse(c.key + u"Order"_s, c.order);
        setBrowse(c.key + u"State"_s, c.state);
        openList(c.module, c.kind);
        ASSERT_NE(window(), nullptr);
        dbf::Table& t = *window()->table();
        if (c.expected == 0)
            EXPECT_EQ(*t.keyPosition(), 1u);
        else
            EXPECT_EQ(t.recno(), c.expected);
        EXPECT_EQ(window()->tabs()->nOption, 1);
        EXPECT_EQ(window()->grid()->visibleColumnCount(), window()->grid()->columnCount());
        EXPECT_EQ(window()->container()->splitterPosition(), static_cast<int>(2 * c.splitUsed));
        closeWindow();
    }
}

TEST_F(ListWindowTest, SearchFindsShowsTheRowsAndTheResultsListMovesKeepsOrRestores)
{
    makeData(200);
    start();
    openList(u"AUTORES"_s, u'E');
    ASSERT_NE(window(), nullptr);
    dbf::Table& au = *window()->table();
    // A fragment of the third writer's name, in small letters.
    std::vector<std::uint32_t> order = orderOf(*writers().list);
    ASSERT_GE(order.size(), 5u);
    ASSERT_TRUE(au.goTo(order[2]).ok());
    const QString fragment = kit::fromAnsi(au.text("AUNOMBRE")).left(3).toLower();
    const reference::FoundRows expected = reference::WILDSEEK(writers(), fragment);
    ASSERT_GE(expected.size(), 1);
    const std::uint32_t start = order[4];
    ASSERT_TRUE(au.goTo(start).ok());
    window()->grid()->refresh();

    // Types the text (after clearing the field) and accepts; `results` acts
    // on the results list when it comes.
    auto search = [&](const QString& text, const std::function<void(QDialog*)>& results) {
        whenModal(u"Búsqueda de Escritores"_s, [text, results](QDialog* dlg) {
            auto* edit = dlg->findChild<QLineEdit*>(u"id101"_s);
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Home);
            for (int i = 0; i < 60; ++i)
                QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
            if (results)
                whenModal(u"Resultado de la búsqueda"_s, results);
            testsupport::pressButton(dlg, 1);
        });
        clickItem(u"Buscar"_s);
        QCoreApplication::processEvents();
    };

    // Cancel goes back to the writer current before the search; moving in
    // the list moved the table meanwhile.
    search(fragment, [&](QDialog* list) {
        auto* grid = list->findChild<kit::TXBrowse*>();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->keyCount(), expected.size());
        EXPECT_EQ(au.recno(), expected[0].last().toUInt());
        if (expected.size() > 1) {
            QTest::keyClick(grid->view(), Qt::Key_Down);
            EXPECT_EQ(au.recno(), expected[1].last().toUInt());
        }
        testsupport::pressButton(list, 2);
    });
    EXPECT_EQ(au.recno(), start);
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Accept keeps the entry last selected; Enter opens the form on it.
    const qint64 chosen = expected.size() > 1 ? 1 : 0;
    search(fragment.toUpper(), [&](QDialog* list) {
        auto* grid = list->findChild<kit::TXBrowse*>();
        ASSERT_NE(grid, nullptr);
        if (chosen)
            QTest::keyClick(grid->view(), Qt::Key_Down);
        QTest::keyClick(grid->view(), Qt::Key_Return);
        testsupport::pressButton(list, 1);
    });
    EXPECT_EQ(au.recno(), expected[chosen].last().toUInt());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, u"AUFORM"_s);
    EXPECT_EQ(calls[0].args[1], QVariant(u"edt"_s));
    EXPECT_EQ(calls[0].args[2], QVariant(u"E"_s));
    EXPECT_FALSE(calls[0].args[3].isValid());
    EXPECT_EQ(*au.keyPosition() > 0, true);

    // Nothing found, and an empty text: the message, and the entry of the start.
    for (const QString& text : { u"zqxzqx"_s, QString() }) {
        ASSERT_TRUE(au.goTo(start).ok());
        boxes.clear();
        search(text, {});
        EXPECT_EQ(boxes.texts(), QStringList { u"No encuentro ese Escritor."_s });
        EXPECT_EQ(au.recno(), start);
    }
    EXPECT_EQ(app->nEdit, 0);
}

TEST_F(ListWindowTest, AnEntryEditedFromTheResultsShowsInTheListBehindAtOnce)
{
    makeData(200);
    start();
    openList(u"AUTORES"_s, u'E');
    ASSERT_NE(window(), nullptr);
    dbf::Table& au = *window()->table();
    kit::TXBrowse* behind = window()->grid();
    std::vector<std::uint32_t> order = orderOf(*writers().list);
    ASSERT_GE(order.size(), 5u);
    // A writer from the middle, renamed by its form so that it sorts first.
    ASSERT_TRUE(au.goTo(order[3]).ok());
    const QString name = kit::fromAnsi(au.text("AUNOMBRE")).trimmed();
    const std::uint32_t edited = order[3];
    const QString renamed = u"Aaron Primero"_s;
    defineEntry(u"AUFORM"_s, [&](const QVariantList&) {
        EXPECT_EQ(au.recno(), edited);
        EXPECT_TRUE(au.putText("AUNOMBRE", kit::toAnsi(renamed)).ok());
        EXPECT_TRUE(au.commit().ok());
        return QVariant();
    });
    ASSERT_TRUE(au.goTo(order[0]).ok());
    behind->refresh();

    // The row the list behind shows for its current entry, column "Nombre".
    auto currentName = [behind] {
        const int row = behind->currentRowOnScreen();
        return row < 0 ? QString() : behind->view()->model()->index(row, 0).data().toString().trimmed();
    };
    QString seen;
    qint64 keySeen = 0;
    whenModal(u"Búsqueda de Escritores"_s, [&](QDialog* dlg) {
        auto* edit = dlg->findChild<QLineEdit*>(u"id101"_s);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        testsupport::typeText(edit, name);
        whenModal(u"Resultado de la búsqueda"_s, [&](QDialog* list) {
            auto* grid = list->findChild<kit::TXBrowse*>();
            ASSERT_NE(grid, nullptr);
            ASSERT_EQ(au.recno(), edited);
            QTest::keyClick(grid->view(), Qt::Key_Return);
            seen = currentName();
            keySeen = behind->currentKey();
            testsupport::pressButton(list, 2);
        });
        testsupport::pressButton(dlg, 1);
    });
    clickItem(u"Buscar"_s);
    QCoreApplication::processEvents();

    // While the results were still open the list behind already showed the
    // new name, on the first row of its order.
    EXPECT_EQ(seen, renamed);
    EXPECT_EQ(keySeen, 1);
}

TEST_F(ListWindowTest, ALetterTypedInTheGridStartsTheSearchWithIt)
{
    makeData(40);
    start();
    openList(u"MATERIAS"_s, u'M');
    ASSERT_NE(window(), nullptr);
    QString shown, title;
    whenModal(u"Búsqueda de Géneros Musicales"_s, [&](QDialog* dlg) {
        title = dlg->windowTitle();
        shown = dlg->findChild<QLineEdit*>(u"id101"_s)->text();
        testsupport::pressButton(dlg, 2);
    });
    key(Qt::Key_R);
    EXPECT_EQ(title, u"Búsqueda de Géneros Musicales"_s);
    EXPECT_EQ(shown.trimmed(), u"R"_s);
    EXPECT_EQ(shown.size(), 30);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(ListWindowTest, ItemsListShowsExactlyTheBooksOfTheWriterAndEditsThem)
{
    makeData(200);
    // A second writer whose name begins with the first's, with a book of his own.
    QString name;
    std::uint32_t writer = 0;
    editData([&] {
        dbf::Table& au = table("AU");
        for (std::uint32_t r : entriesOf(*writers().list)) {
            ASSERT_TRUE(au.goTo(r).ok());
            if (au.number("AUNUMEJEM") > 0) {
                writer = r;
                break;
            }
        }
        ASSERT_NE(writer, 0u);
        name = kit::fromAnsi(au.text("AUNOMBRE")).trimmed();
        dbf::Table& li = table("LI");
        ASSERT_TRUE(li.appendBlank().ok());
        ASSERT_TRUE(li.putText("LIAUTOR", kit::toAnsi(name + u" Jr."_s)).ok());
        ASSERT_TRUE(li.putText("LITITULO", "Otro libro").ok());
        ASSERT_TRUE(li.appendBlank().ok());
        ASSERT_TRUE(li.putText("LIAUTOR", kit::toAnsi(name.toLower())).ok());
        ASSERT_TRUE(li.putText("LITITULO", "Con el nombre en minúsculas").ok());
        ASSERT_TRUE(li.commit().ok());
    });
    start();
    openList(u"AUTORES"_s, u'E');
    ASSERT_NE(window(), nullptr);
    ASSERT_TRUE(window()->table()->goTo(writer).ok());
    window()->grid()->refresh();

    // The books whose author is the writer, in any case.
    std::set<std::uint32_t> citing;
    {
        dbf::Table& li = table("LI");
        const int order = li.orderNumber();
        ASSERT_TRUE(li.selectOrder(0).ok());
        for (std::uint32_t r = 1; r <= li.lastRec(); ++r) {
            ASSERT_TRUE(li.goTo(r).ok());
            if (!li.deleted() && kit::fromAnsi(li.text("LIAUTOR")).trimmed().toUpper() == name.toUpper())
                citing.insert(r);
        }
        ASSERT_TRUE(li.selectOrder(order).ok());
    }
    ASSERT_GE(citing.size(), 2u);

    std::set<std::uint32_t> listed;
    qint64 keys = 0;
    bool closedByEnter = false;
    testsupport::driveModal([&] { clickItem(u"Ver libros"_s); },
        [&](QDialog* dlg) {
            EXPECT_EQ(dlg->windowTitle(), u"Libros de "_s + name);
            auto* grid = dlg->findChild<kit::TXBrowse*>();
            ASSERT_NE(grid, nullptr);
            keys = grid->keyCount();
            dbf::Table& li = table("LI");
            grid->goTop();
            for (qint64 k = 1; k <= keys; ++k) {
                listed.insert(li.recno());
                grid->skipRows(1);
            }
            grid->goTop();
            const QRect cell = grid->view()->visualRect(grid->view()->model()->index(0, 1));
            QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
            // Enter in the list presses the default button, which closes it.
            QTest::keyClick(grid->view(), Qt::Key_Return);
            closedByEnter = !dlg->isVisible();
            if (!closedByEnter)
                testsupport::pressButton(dlg, 1);
        });
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(keys, static_cast<qint64>(citing.size()));
    EXPECT_EQ(listed, citing);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, u"LIFORM"_s);
    ASSERT_EQ(calls[0].args.size(), 2);
    EXPECT_EQ(calls[0].args[1], QVariant(u"edt"_s));
    EXPECT_NE(browse(u"AuExtEjLi-State"_s), u"<missing>"_s);
    EXPECT_EQ(app->nEdit, 0);
    EXPECT_EQ(window()->table()->recno(), writer);
}

} // namespace

namespace {

TEST_F(ListWindowTest, TheRibbonButtonOpensTheWritersAndTheTabKeepsOrLeavesTheEntry)
{
    makeData(100);
    start();
    kit::TRibbonButton* button = nullptr;
    for (auto* b : app->oWndMain->findChildren<kit::TRibbonButton*>())
        if (b->text() == u"Escritores"_s)
            button = b;
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_NE(catalogue::CatalogueWindow::open(u"AUTORES"_s, u"E"_s), nullptr);

    // The tab handler keeps the persons' current entry; subjects go to
    // their first.
    struct Case {
        QString module;
        QChar kind;
        bool keeps;
    };
    const Case cases[] = { { u"AUTORES"_s, u'E', true }, { u"MATERIAS"_s, u'L', false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module.toStdString());
        if (!window() || !window()->description().is(c.module, QString(c.kind))) {
            closeWindow();
            openList(c.module, c.kind);
        }
        ASSERT_NE(window(), nullptr);
        window()->grid()->goTop();
        window()->grid()->skipRows(2);
        dbf::Table& t = *window()->table();
        const std::uint32_t third = t.recno();
        ASSERT_EQ(*t.keyPosition(), 3u);
        // The one tab is selected already: its handler runs by name, as the
        // strip runs it when a tab is chosen.
        const QString prefix = window()->description().prefix;
        callEntry(prefix + u"TABS"_s,
            { QVariant::fromValue<QObject*>(window()->grid()), 1, QString(c.kind),
                QVariant::fromValue<QObject*>(window()->menu()), window()->description().label });
        if (c.keeps)
            EXPECT_EQ(t.recno(), third);
        else
            EXPECT_EQ(*t.keyPosition(), 1u);
        EXPECT_TRUE(window()->menu()->cTitle.contains(c.keeps ? u"      3 /"_s : u"      1 /"_s))
            << window()->menu()->cTitle.toStdString();
    }
}

TEST_F(ListWindowTest, PrintOpensTheReportDialogOfTheKindsKeyAndCancelStoresNothing)
{
    makeData(40);
    start();
    openList(u"EDITORES"_s, u'S');
    ASSERT_NE(window(), nullptr);
    QString kindText;
    int editing = -1;
    whenModal(reports::informeCaption(u"EDSO"_s), [&](QDialog* dlg) {
        for (auto* radio : dlg->findChildren<QRadioButton*>(u"id100"_s))
            kindText = radio->text();
        editing = app->nEdit;
        for (auto* b : dlg->findChildren<QPushButton*>(u"id103"_s))
            QTest::mouseClick(b, Qt::LeftButton);
    });
    clickItem(u"Imprimir"_s);
    EXPECT_EQ(kindText, u"Todas las compañías de software"_s);
    EXPECT_EQ(editing, 1);
    EXPECT_EQ(app->nEdit, 0);
    EXPECT_FALSE(kit::PrivateProfile(ini).read(u"Report"_s, u"EDSOReport"_s).has_value());
}

} // namespace

namespace {

TEST_F(ListWindowTest, ASearchWithoutMenuMovesTheListButRewritesNoCounter)
{
    // As a picker starts it: its own grid, no command menu, no label.
    makeData(100);
    start();
    openList(u"UBICACIONES"_s, u'S');
    ASSERT_NE(window(), nullptr);
    dbf::Table& ub = *window()->table();
    const reference::ListWindow& places = *reference::findListWindow(u"UB"_s, QChar(u'S'));
    std::vector<std::uint32_t> order = orderOf(*places.list);
    ASSERT_GE(order.size(), 2u);
    ASSERT_TRUE(ub.goTo(order.back()).ok());
    const QString name = kit::fromAnsi(ub.text("UBUBICACI")).trimmed();
    ASSERT_TRUE(ub.goTo(order.front()).ok());
    window()->grid()->refresh();
    window()->refreshCounter();
    const QString counter = window()->menu()->cTitle;

    whenModal(u"Búsqueda de Ubicaciones"_s, [name](QDialog* dlg) {
        auto* edit = dlg->findChild<QLineEdit*>(u"id101"_s);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, name);
        whenModal(u"Resultado de la búsqueda"_s, [](QDialog* list) { testsupport::pressButton(list, 1); });
        testsupport::pressButton(dlg, 1);
    });
    callEntry(u"UBBUSCAR"_s,
        { QVariant::fromValue<QObject*>(window()->grid()), QVariant::fromValue<QObject*>(nullptr), QVariant(), u"S"_s,
            QString() });
    QCoreApplication::processEvents();
    EXPECT_EQ(kit::fromAnsi(ub.text("UBUBICACI")).trimmed(), name);
    EXPECT_EQ(window()->menu()->cTitle, counter);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(app->nEdit, 0);
}

TEST_F(ListWindowTest, OneEnterInTheSearchDialogRunsTheSearch)
{
    makeData(100);
    start();
    openList(u"UBICACIONES"_s, u'S');
    ASSERT_NE(window(), nullptr);
    dbf::Table& ub = *window()->table();
    const reference::ListWindow& places = *reference::findListWindow(u"UB"_s, QChar(u'S'));
    std::vector<std::uint32_t> order = orderOf(*places.list);
    ASSERT_GE(order.size(), 2u);
    ASSERT_TRUE(ub.goTo(order.back()).ok());
    const QString name = kit::fromAnsi(ub.text("UBUBICACI")).trimmed();
    ASSERT_TRUE(ub.goTo(order.front()).ok());
    window()->grid()->refresh();

    bool stillAsking = false;
    bool listed = false;
    whenModal(u"Búsqueda de Ubicaciones"_s, [&](QDialog* dlg) {
        auto* edit = dlg->findChild<QLineEdit*>(u"id101"_s);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, name);
        whenModal(u"Resultado de la búsqueda"_s, [&](QDialog* list) {
            listed = true;
            testsupport::pressButton(list, 1);
        });
        QTest::keyClick(edit, Qt::Key_Return);
        stillAsking = dlg->isVisible();
        if (stillAsking)
            testsupport::pressButton(dlg, 2);
    });
    clickItem(u"Buscar"_s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(stillAsking) << "Enter only left the field";
    EXPECT_TRUE(listed);
    EXPECT_EQ(kit::fromAnsi(ub.text("UBUBICACI")).trimmed(), name);
}

} // namespace

namespace {

// The commands of the lists of one list carry no kind; the address book's
// carry the role; every one carries the window's counter label.
TEST_F(ListWindowTest, KeysReachTheCommandsOfTheListsWithoutKindAndOfTheRoles)
{
    makeData(60);
    start();
    struct Case {
        const char16_t* module;
        char16_t kind; // 0: none
        const char16_t* prefix;
        const char16_t* label; // what the commands pass
    };
    const Case cases[] = {
        { u"SOPORTES", 0, u"SM", u"Soportes: " },
        { u"IDIOMAS", 0, u"ID", u"" },
        { u"CATEGORIAS", u'O', u"CA", u"" },
        { u"AGENDA", u'C', u"AG", u"Contactos: " },
        { u"CCOMPRAS", u'O', u"CC", u"Compras: " },
    };
    for (const Case& c : cases) {
        const QString prefix = QString::fromUtf16(c.prefix);
        const QString label = QString::fromUtf16(c.label);
        SCOPED_TRACE(prefix.toStdString());
        std::vector<testsupport::RecordedCall> searches;
        defineEntry(prefix + u"BUSCAR"_s, [&](const QVariantList& args) {
            searches.push_back({ prefix + u"BUSCAR"_s, args });
            return QVariant();
        });
        calls.clear();
        openList(QString::fromUtf16(c.module), c.kind ? QChar(c.kind) : QChar());
        ASSERT_NE(window(), nullptr);
        const QVariant grid = QVariant::fromValue<QObject*>(window()->grid());
        const QVariant menu = QVariant::fromValue<QObject*>(window()->menu());
        QVariantList kind;
        if (c.kind)
            kind << QString(QChar(c.kind));

        key(Qt::Key_Insert);
        key(Qt::Key_Return);
        key(Qt::Key_Delete);
        key(Qt::Key_S);
        // The key handler by name does what the grid's keys do.
        QVariantList teclas { 45, grid, menu };
        teclas << kind << QVariant::fromValue<QObject*>(window()->container()) << label;
        callEntry(prefix + u"TECLAS"_s, teclas);
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[0].name, prefix + u"FORM"_s);
        EXPECT_EQ(calls[0].args, QVariantList({ grid, u"add"_s }) + kind + QVariantList({ menu, QVariant(), label }));
        EXPECT_EQ(calls[1].args, QVariantList({ grid, u"edt"_s }) + kind + QVariantList({ menu, QVariant(), label }));
        EXPECT_EQ(calls[2].name, prefix + u"BORRAR"_s);
        EXPECT_EQ(calls[2].args, QVariantList({ grid, menu }) + kind + QVariantList({ label }));
        EXPECT_EQ(calls[3].args, calls[0].args);
        ASSERT_EQ(searches.size(), 1u);
        EXPECT_EQ(searches[0].args, QVariantList({ grid, menu, u"S"_s }) + kind + QVariantList({ label }));
        closeWindow();
    }
    reference::registerListWindows({}); // the real searches again
}

// The owners and contacts always open on their first entry and keep their
// stored order as it was; the other lists store their tab.
TEST_F(ListWindowTest, TheAddressBookOpensOnItsFirstEntryAndKeepsItsStoredOrder)
{
    makeData(100);
    start();
    struct Case {
        const char16_t *module, *prefix;
        char16_t kind;
        const char16_t* settings;
        QString storedOrder; // empty: none stored
        const char16_t* orderAfter;
    };
    const Case cases[] = {
        { u"AGENDA", u"AG", u'P', u"AgPAbm-", QString(), u"2" },
        { u"AGENDA", u"AG", u'C', u"AgCAbm-", QString(), u"1" },
        { u"AGENDA", u"AG", u'C', u"AgCAbm-", u"7"_s, u"7" },
        { u"CCOMPRAS", u"CC", u'O', u"AgOAbm-", QString(), u"1" },
        { u"IDIOMAS", u"ID", 0, u"IdAbm-", u"4"_s, u"1" },
        { u"SOPORTES", u"SM", 0, u"SmAbm-", QString(), u"1" },
    };
    for (const Case& c : cases) {
        const QString settings = QString::fromUtf16(c.settings);
        const QString module = QString::fromUtf16(c.module);
        const QChar kind = c.kind ? QChar(c.kind) : QChar();
        SCOPED_TRACE((settings + c.storedOrder).toStdString());
        const ListWindow& w = *reference::findListWindow(QString::fromUtf16(c.prefix), kind);
        // The third entry of the order is the stored record.
        openList(module, kind);
        ASSERT_NE(window(), nullptr);
        std::vector<std::uint32_t> order = orderOf(*w.list);
        ASSERT_GE(order.size(), 3u);
        closeWindow();
        setBrowse(settings + u"Recno"_s, QString::number(order[2]));
        if (c.storedOrder.isEmpty())
            kit::PrivateProfile(ini).removeKey(u"Browse"_s, settings + u"Order"_s);
        else
            setBrowse(settings + u"Order"_s, c.storedOrder);

        openList(module, kind);
        ASSERT_NE(window(), nullptr);
        dbf::Table& t = *window()->table();
        if (w.tabGoesTop)
            EXPECT_EQ(*t.keyPosition(), 1u);
        else
            EXPECT_EQ(t.recno(), order[2]);
        EXPECT_EQ(window()->tabs()->nOption, 1);
        closeWindow();
        EXPECT_EQ(browse(settings + u"Order"_s), QString::fromUtf16(c.orderAfter));
    }
}

// The categories' search only positions: the first category in name order
// that begins with the text, or the alert and the entry of the start.
TEST_F(ListWindowTest, TheCategoriesSearchPositionsOnTheFirstNameBeginningWithTheText)
{
    makeData(40);
    start();
    openList(u"CATEGORIAS"_s, QChar());
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->description().is(u"CATEGORIAS"_s, u"O"_s));
    dbf::Table& ca = *window()->table();
    const reference::RefList& list = *reference::findListWindow(u"CA"_s, QChar(u'O'))->list;
    std::vector<std::uint32_t> order = orderOf(list);
    ASSERT_GE(order.size(), 3u);
    ASSERT_TRUE(ca.goTo(order[2]).ok());
    const QString name = kit::fromAnsi(ca.text("CATEGORIA")).trimmed();
    // The first in order whose upper-cased name begins with the text.
    const QString prefix = name.left(2);
    std::uint32_t expected = 0;
    for (std::uint32_t r : order) {
        ASSERT_TRUE(ca.goTo(r).ok());
        if (kit::fromAnsi(ca.text("CATEGORIA")).toUpper().startsWith(prefix.toUpper())) {
            expected = r;
            break;
        }
    }
    ASSERT_NE(expected, 0u);
    const std::uint32_t start = order.back();

    auto search = [&](const QString& text) {
        ASSERT_TRUE(ca.goTo(start).ok());
        window()->grid()->refresh();
        boxes.clear();
        whenModal(u"Búsqueda de Categorías de Ocio"_s, [text](QDialog* dlg) {
            auto* edit = dlg->findChild<QLineEdit*>(u"id101"_s);
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QTest::keyClicks(edit, text);
            testsupport::pressButton(dlg, 1);
        });
        clickItem(u"Buscar"_s);
        QCoreApplication::processEvents();
    };
    search(prefix.toLower());
    EXPECT_EQ(ca.recno(), expected);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(window()->menu()->cTitle.startsWith(u"CA"_s)) << window()->menu()->cTitle.toStdString();
    search(u"zqxzqx"_s);
    EXPECT_EQ(boxes.texts(), QStringList { u"No encuentro esa Categoría de Ocio."_s });
    EXPECT_EQ(ca.recno(), start);
    EXPECT_EQ(app->nEdit, 0);
}

// The search of the languages, media, contacts and centres: the results
// list under the list's own header holds the entries the scan finds; an
// unknown text brings the list's message.
TEST_F(ListWindowTest, SearchOfTheSecondListsShowsItsResultsUnderItsHeader)
{
    makeData(100);
    start();
    struct Case {
        const char16_t* module;
        char16_t kind;
        const char16_t* prefix;
    };
    const Case cases[] = {
        { u"IDIOMAS", 0, u"ID" },
        { u"SOPORTES", 0, u"SM" },
        { u"AGENDA", u'C', u"AG" },
        { u"CCOMPRAS", u'O', u"CC" },
    };
    for (const Case& c : cases) {
        const ListWindow& w
            = *reference::findListWindow(QString::fromUtf16(c.prefix), c.kind ? QChar(c.kind) : QChar());
        SCOPED_TRACE(w.list->module.toStdString());
        openList(QString::fromUtf16(c.module), c.kind ? QChar(c.kind) : QChar());
        ASSERT_NE(window(), nullptr);
        dbf::Table& t = *window()->table();
        std::vector<std::uint32_t> order = orderOf(*w.list);
        ASSERT_GE(order.size(), 2u);
        ASSERT_TRUE(t.goTo(order[1]).ok());
        const QString fragment = kit::fromAnsi(t.text(w.list->nameField.toStdString())).trimmed().left(3).toLower();
        const reference::FoundRows expected = reference::WILDSEEK(w, fragment);
        ASSERT_GE(expected.size(), 1);
        ASSERT_TRUE(t.goTo(order[0]).ok());
        window()->grid()->refresh();

        qint64 rows = -1;
        QString header;
        whenModal(w.list->searchTitle, [&](QDialog* dlg) {
            auto* edit = dlg->findChild<QLineEdit*>(u"id101"_s);
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QTest::keyClicks(edit, fragment);
            whenModal(u"Resultado de la búsqueda"_s, [&](QDialog* list) {
                auto* grid = list->findChild<kit::TXBrowse*>();
                ASSERT_NE(grid, nullptr);
                rows = grid->keyCount();
                header = grid->view()->model()->headerData(0, Qt::Horizontal).toString();
                testsupport::pressButton(list, 1);
            });
            testsupport::pressButton(dlg, 1);
        });
        clickItem(u"Buscar"_s);
        QCoreApplication::processEvents();
        EXPECT_EQ(rows, expected.size());
        EXPECT_EQ(header, w.resultHeaders.first());
        EXPECT_EQ(t.recno(), expected[0].last().toUInt());

        boxes.clear();
        whenModal(w.list->searchTitle, [](QDialog* dlg) {
            auto* edit = dlg->findChild<QLineEdit*>(u"id101"_s);
            edit->setFocus();
            QTest::keyClicks(edit, u"zqxzq"_s);
            testsupport::pressButton(dlg, 1);
        });
        clickItem(u"Buscar"_s);
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.texts(), QStringList { w.list->notFound });
        closeWindow();
    }
    EXPECT_EQ(app->nEdit, 0);
}

// Whether every visible column of `grid` shows whole within its view, with
// no sideways scrolling.
::testing::AssertionResult columnsShowWhole(kit::TXBrowse* grid)
{
    QTableView* view = grid->view();
    int right = 0;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            right = std::max(right, view->columnViewportPosition(c) + view->columnWidth(c));
    if (view->horizontalScrollBar()->isVisible())
        return ::testing::AssertionFailure() << "a horizontal scroll bar shows (columns end at " << right
                                             << ", the view is " << view->viewport()->width() << " wide)";
    if (right > view->viewport()->width())
        return ::testing::AssertionFailure()
            << "the last column ends at " << right << ", past the view's " << view->viewport()->width();
    return ::testing::AssertionSuccess();
}

// The publishers' search results and an actor's videos fit their windows:
// no horizontal scroll bar where the texts fit, and no column cut.
TEST_F(ListWindowTest, ResultsAndItemsListsShowEveryColumnWhole)
{
    makeData(200);
    start();
    {
        SCOPED_TRACE("publishers' search results");
        const ListWindow& w = *reference::findListWindow(u"ED"_s, QChar(u'L'));
        openList(u"EDITORES"_s, u'L');
        ASSERT_NE(window(), nullptr);
        dbf::Table& t = *window()->table();
        ASSERT_TRUE(t.goTop().ok());
        const QString fragment = kit::fromAnsi(t.text(w.list->nameField.toStdString())).trimmed().left(3).toLower();
        ASSERT_GE(reference::WILDSEEK(w, fragment).size(), 1);
        bool shown = false;
        whenModal(w.list->searchTitle, [&](QDialog* dlg) {
            auto* edit = dlg->findChild<QLineEdit*>(u"id101"_s);
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QTest::keyClicks(edit, fragment);
            whenModal(u"Resultado de la búsqueda"_s, [&](QDialog* list) {
                auto* grid = list->findChild<kit::TXBrowse*>();
                ASSERT_NE(grid, nullptr);
                shown = true;
                // The columns are fitted once the list is on screen.
                testsupport::waitUntil([&] { return bool(columnsShowWhole(grid)); }, 2000);
                EXPECT_TRUE(columnsShowWhole(grid));
                testsupport::pressButton(list, 1);
            });
            testsupport::pressButton(dlg, 1);
        });
        clickItem(u"Buscar"_s);
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown);
        closeWindow();
    }
    {
        SCOPED_TRACE("an actor's videos");
        const ListWindow& w = *reference::findListWindow(u"AU"_s, QChar(u'R'));
        openList(u"AUTORES"_s, u'R');
        ASSERT_NE(window(), nullptr);
        dbf::Table& au = *window()->table();
        std::uint32_t actor = 0;
        for (std::uint32_t r : entriesOf(*w.list)) {
            ASSERT_TRUE(au.goTo(r).ok());
            if (au.number("AUNUMEJEM") > 0) {
                actor = r;
                break;
            }
        }
        ASSERT_NE(actor, 0u) << "the sample has no actor with videos";
        window()->grid()->refresh();
        bool shown = false;
        testsupport::driveModal([&] { clickItem(u"Ver videos"_s); },
            [&](QDialog* dlg) {
                EXPECT_TRUE(dlg->windowTitle().startsWith(u"Vídeos de "_s)) << dlg->windowTitle().toStdString();
                auto* grid = dlg->findChild<kit::TXBrowse*>();
                ASSERT_NE(grid, nullptr);
                shown = true;
                // The columns are fitted once the list is on screen.
                testsupport::waitUntil([&] { return bool(columnsShowWhole(grid)); }, 2000);
                EXPECT_EQ(grid->visibleColumnCount(), 3);
                EXPECT_TRUE(columnsShowWhole(grid));
                testsupport::pressButton(dlg, 1);
            });
        EXPECT_TRUE(shown);
    }
}

// The ribbon's address-book and media buttons open their windows; a role
// in small letters is the same role, and a blank or unknown one opens none.
TEST_F(ListWindowTest, TheRibbonOpensTheAddressBookAndMediaWindows)
{
    makeData(40);
    start();
    struct Case {
        const char16_t *button, *module, *kind;
    };
    const Case cases[] = {
        { u"Propietarios", u"AGENDA", u"P" },
        { u"Contactos", u"AGENDA", u"C" },
        { u"Compras", u"CCOMPRAS", u"O" },
        { u"Soportes", u"SOPORTES", u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.button).toStdString());
        kit::TRibbonButton* button = nullptr;
        for (auto* b : app->oWndMain->findChildren<kit::TRibbonButton*>())
            if (b->text() == QString::fromUtf16(c.button) && !button)
                button = b;
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_NE(catalogue::CatalogueWindow::open(QString::fromUtf16(c.module), QString::fromUtf16(c.kind)), nullptr);
        closeWindow();
    }
    callEntry(u"AGENDA"_s, { u"p"_s });
    QCoreApplication::processEvents();
    EXPECT_NE(catalogue::CatalogueWindow::open(u"AGENDA"_s, u"P"_s), nullptr);
    closeWindow();
    for (const QString& role : { QString(), u" "_s, u"X"_s }) {
        callEntry(u"AGENDA"_s, { role });
        QCoreApplication::processEvents();
        EXPECT_EQ(window(), nullptr) << role.toStdString();
        closeWindow();
    }
}

} // namespace
