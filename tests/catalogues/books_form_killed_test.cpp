// A program killed while the add form is open leaves no blank book: the
// book is appended only when the form is accepted. The killed program is a
// child process (this test program again, running only the child's test).
#include "books_form_support.h"

#include "platform/dbf/table.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const char* kChildFolder = "KESTROVA_BOOKS_KILLED_FOLDER";

// Visible books of a data folder, read straight from the table file.
int booksIn(const std::filesystem::path& data)
{
    auto table = dbf::Table::open(data / "libros.dbf");
    if (!table.ok())
        return -1;
    int n = 0;
    for (auto s = (*table)->goTop(); s.ok() && !(*table)->eof(); s = (*table)->skip(1))
        ++n;
    (void)(*table)->close();
    return n;
}

class BooksFormKilled : public bookstest::BooksFormTest { };

// The child: the program over the parent's folder, "Nuevo", a title typed,
// then killed with the form on screen.
TEST_F(BooksFormKilled, ChildDiesWithTheAddFormOpen)
{
    const QString parentFolder = qEnvironmentVariable(kChildFolder);
    if (parentFolder.isEmpty())
        GTEST_SKIP() << "run by KilledWithTheFormOpenLeavesNoBlankBook";
    folder = parentFolder;
    ini = folder + u"kestrova.ini"_s;
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(pressBooksButton());
    withForm(u"Nuevo"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), u"A medio escribir"_s);
        std::fputs("the add form is open\n", stdout);
        std::fflush(stdout);
        std::raise(SIGKILL);
    });
}

TEST_F(BooksFormKilled, KilledWithTheFormOpenLeavesNoBlankBook)
{
    if (qEnvironmentVariableIsSet(kChildFolder))
        GTEST_SKIP();
    ASSERT_NO_FATAL_FAILURE(makeData(8));
    const int before = booksIn(data);
    ASSERT_GT(before, 0);

    QProcess child;
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kChildFolder), folder);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    testsupport::startTestChild(child, u"BooksFormKilled.ChildDiesWithTheAddFormOpen"_s, env, folder + u"child-tmp"_s);
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
    EXPECT_TRUE(output.contains(u"the add form is open"_s)) << output.toStdString();

    EXPECT_EQ(booksIn(data), before);
    // And the program started again shows the same books.
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(pressBooksButton());
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(bookCount(), before);
}

} // namespace
