// A new loan killed between its two writes: the item was committed lent,
// its loan-book entry never written. The next start must make the entry
// and say so, for every catalogue that lends, from the loan page of the
// change form and from the add form alike. The killed program is a child
// process (this test program again, running only the child's test), killed
// as the loan book's index is first written.
#include "item_catalogues.h"
#include "power_cut.h"

#include "data/schema.h"
#include "datacmd/startrepair.h"
#include "platform/dbf/table.h"
#include "shell/causes.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace cataloguetest;
namespace fs = std::filesystem;

namespace {

const char* kChildFolder = "KESTROVA_LEND_KILLED_FOLDER";
const char* kChildCommand = "KESTROVA_LEND_KILLED_COMMAND";
const QString kCode = u"0000099999"_s;
const QString kTitle = u"Prestado a medias"_s;

class LendKilled : public ItemCatalogueTest {
protected:
    // The entries of the loan book for this catalogue's item titled kTitle,
    // read from the files: borrower | date.
    QStringList entriesOnDisk() const
    {
        QStringList found;
        auto t = dbf::Table::open(data / "notas.dbf", { dbf::Access::readOnly, true });
        EXPECT_TRUE(t.ok());
        if (!t.ok())
            return found;
        for (std::uint32_t r = 1; r <= (*t)->lastRec(); ++r) {
            EXPECT_TRUE((*t)->goTo(r).ok());
            if (!(*t)->deleted() && (*t)->number("NOTIPO") == cat().loanType
                && kit::fromAnsi(dbf::trimRight((*t)->text("NOTITULO"))) == kTitle)
                found << kit::fromAnsi(dbf::trimRight((*t)->text("NOAQUIEN"))) + u'|'
                        + QString::fromStdString(dbf::dtos((*t)->date("NOFECHA")));
        }
        EXPECT_TRUE((*t)->close().ok());
        return found;
    }

    // The borrower of the live item titled kTitle, read from the files; a
    // null string when there is no such item.
    QString borrowerOnDisk() const
    {
        std::string file;
        for (const data::TableDef& def : data::tables())
            if (def.alias == cat().alias)
                file = std::string(def.file);
        auto t = dbf::Table::open(data / (file + ".dbf"), { dbf::Access::readOnly, true });
        EXPECT_TRUE(t.ok()) << file;
        if (!t.ok())
            return {};
        QString borrower;
        for (std::uint32_t r = 1; r <= (*t)->lastRec(); ++r) {
            EXPECT_TRUE((*t)->goTo(r).ok());
            if (!(*t)->deleted() && kit::fromAnsi(dbf::trimRight((*t)->text(cat().titleField))) == kTitle)
                borrower = kit::fromAnsi(dbf::trimRight((*t)->text(cat().borrowerField)));
        }
        EXPECT_TRUE((*t)->close().ok());
        return borrower;
    }
};

// The child: the program over the parent's folder; the item is lent in its
// form and the program killed at the loan book's first write.
TEST_P(LendKilled, ChildLendsUntilKilled)
{
    const QString parentFolder = qEnvironmentVariable(kChildFolder);
    if (parentFolder.isEmpty())
        GTEST_SKIP() << "run by ALoanKilledBeforeItsEntryGetsItAtTheNextStart";
    folder = parentFolder;
    ini = folder + u"kestrova.ini"_s;
    data = fs::path(folder.toStdString()) / "datos";
    const QString command = qEnvironmentVariable(kChildCommand);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(pressCatalogueButton());
    ASSERT_NE(itemWindow(), nullptr);
    // The borrower must be a contact of the address book.
    dbf::Table& agenda = area("AG");
    ASSERT_TRUE(agenda.appendBlank().ok());
    ASSERT_TRUE(agenda.putText("PENOMBRE", "Eva").ok());
    ASSERT_TRUE(agenda.putLogical("PEPROPIET", false).ok());
    ASSERT_TRUE(agenda.putLogical("PECOMPRAS", false).ok());
    ASSERT_TRUE(agenda.commit().ok());
    if (OAGET())
        OAGET()->markChanged(cat().cacheKeys);
    if (command == u"Modificar"_s) {
        // An item of the test's own, not lent, with a code no entry has.
        ASSERT_NO_FATAL_FAILURE(setItem([&](dbf::Table& t) {
            ASSERT_TRUE(t.putText(cat().codeField, kit::toAnsi(kCode)).ok());
            ASSERT_TRUE(t.putText(cat().titleField, kit::toAnsi(kTitle)).ok());
            ASSERT_TRUE(t.putText(cat().borrowerField, "").ok());
            ASSERT_TRUE(t.putDate(cat().loanDateField, {}).ok());
        }));
    }
    // The loan book's first write of the entry marks its index as being
    // changed: killed before that mark lands, nothing tells of the loan.
    testsupport::PowerCut::killBeforeWriting(data / "notas.cdx");
    withItemForm(command, [&](QDialog* dlg) {
        if (command != u"Modificar"_s)
            typeInto(edit(dlg, 100), kTitle);
        QWidget* loan = loanPage(dlg);
        typeInto(edit(loan, 100), u"Eva"_s);
        typeInto(edit(loan, 102), u"09-10-2024"_s);
        std::fputs("lending\n", stdout);
        std::fflush(stdout);
        click(dlg, nullptr, 1);
    });
    ADD_FAILURE() << "the loan was not killed";
}

TEST_P(LendKilled, ALoanKilledBeforeItsEntryGetsItAtTheNextStart)
{
    if (qEnvironmentVariableIsSet(kChildFolder))
        GTEST_SKIP();
    for (const QString& command : { u"Modificar"_s, u"Nuevo"_s }) {
        SCOPED_TRACE(command.toStdString());
        closeApp();
        boxes.clear();
        fs::remove_all(data);
        ASSERT_NO_FATAL_FAILURE(makeData(cat().sampleBooks));

        QProcess child;
        QProcessEnvironment env;
        env.insert(QString::fromLatin1(kChildFolder), folder);
        env.insert(QString::fromLatin1(kChildCommand), command);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        testsupport::startTestChild(child,
            u"Catalogues/LendKilled.ChildLendsUntilKilled/"_s + QString::fromLatin1(cat().name), env,
            folder + u"child-tmp"_s);
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
        ASSERT_TRUE(output.contains(u"lending"_s)) << output.toStdString();
        // What the kill left: the item lent, no entry, no index marked.
        ASSERT_EQ(borrowerOnDisk(), u"Eva"_s);
        ASSERT_TRUE(entriesOnDisk().isEmpty());
        ASSERT_TRUE(indexesLeftChanging(data).isEmpty());

        ASSERT_NO_FATAL_FAILURE(start(false));
        ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u"\n---\n"_s).toStdString();
        EXPECT_EQ(boxes.texts().front(),
            startRepairMessage({ u"se ha terminado de registrar el préstamo de \u201c"_s + kTitle
                + u"\u201d, que se ha anotado en el libro de préstamos"_s }));
        closeApp();
        // The item lent with its one entry.
        EXPECT_EQ(entriesOnDisk(), QStringList { u"Eva|20241009"_s });

        // Told once.
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(start(false));
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u"\n---\n"_s).toStdString();
        closeApp();
        EXPECT_EQ(entriesOnDisk(), QStringList { u"Eva|20241009"_s });
        QDir(folder + u"child-tmp"_s).removeRecursively();
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, LendKilled, ::testing::ValuesIn(lendableCatalogues()), catalogueName);

} // namespace
