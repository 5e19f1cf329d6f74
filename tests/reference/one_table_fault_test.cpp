// One table's fault keeps no other window closed: with the books' index
// damaged or the books table held by another program, the writers' and the
// discs' windows open on their own tables, and only a change that must
// reach the books (a writer's rename) says it cannot, changing nothing.
#include "listwindow_app.h"
#include "reference/cascade.h"
#include "reference/reflists.h"
#include "reference_support.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

class OneTableFault : public reftest::ListWindowApp { };

struct Fault {
    const char* what;
    const char* named; // the file the refusal names
    bool hold; // the books table held open by another program
    std::function<void(const fs::path&)> make;
};

TEST_F(OneTableFault, OtherWindowsOpenAndOnlyTheChangeThatNeedsTheBooksSaysSo)
{
    const Fault faults[] = {
        { "the books' tag directory overwritten", "libros.cdx", false,
            [](const fs::path& data) {
                QFile f(QString::fromStdString((data / "libros.cdx").string()));
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.write(QByteArray(16, '\xFF')); // the first header, which holds the tag directory
            } },
        { "the books table held by another program", "libros.dbf", true, [](const fs::path&) {} },
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        closeApp();
        fs::remove_all(data);
        ASSERT_NO_FATAL_FAILURE(makeData(300));
        std::uint32_t writer = 0;
        editData([&] {
            writer = reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Ana Cortada"_s } });
            reftest::add("LI", { { "LITITULO", u"Niebla"_s }, { "LIAUTOR", u"Ana Cortada"_s } });
        });
        fault.make(data);
        std::unique_ptr<dbf::Table> holder;
        if (fault.hold) {
            dbf::OpenOptions exclusive;
            exclusive.noIndex = true;
            auto held = dbf::Table::open(data / "libros.dbf", exclusive);
            ASSERT_TRUE(held.ok());
            holder = std::move(*held);
        }
        ASSERT_NO_FATAL_FAILURE(start());

        // The writers' window opens, without a word about the books.
        openList(u"AUTORES"_s, u'E');
        ASSERT_NE(window(), nullptr) << boxes.texts().join(u" | "_s).toStdString();
        EXPECT_TRUE(boxes.requests().empty()) << boxes.texts().join(u" | "_s).toStdString();

        // A rename would reach the books: it says so and changes nothing.
        const reference::RefList* writers = reference::findRefList(u"AU"_s, u'E');
        ASSERT_NE(writers, nullptr);
        EXPECT_FALSE(reference::renameEntry(*writers, writer, u"Ana Entera"_s));
        ASSERT_EQ(boxes.requests().size(), 1u) << boxes.texts().join(u" | "_s).toStdString();
        const QString said = boxes.texts()[0];
        EXPECT_TRUE(said.contains(QString::fromLatin1(fault.named))) << said.toStdString();
        EXPECT_TRUE(said.contains(u"No se ha cambiado nada"_s)) << said.toStdString();
        EXPECT_FALSE(said.contains(u"inesperado"_s)) << said.toStdString();
        EXPECT_EQ(reftest::read("AU", writer, "AUNOMBRE"), u"Ana Cortada"_s);
        EXPECT_FALSE(fs::exists(data / "cascada.pendiente"));
        closeWindow();

        // The discs' window opens as well.
        boxes.clear();
        callEntry(u"DISCOS"_s);
        QCoreApplication::processEvents();
        EXPECT_NE(catalogue::CatalogueWindow::open(u"DISCOS"_s), nullptr) << boxes.texts().join(u" | "_s).toStdString();
        EXPECT_TRUE(boxes.requests().empty()) << boxes.texts().join(u" | "_s).toStdString();
        closeWindow();
        holder.reset();
    }
}

} // namespace
