// The books window over damaged files: what the engine meets while the grid
// walks an order reaches the user as the program's own Spanish message (the
// file, what is wrong, what helps), never as an unexpected error in English.
#include "books_app.h"

#include "platform/kit/xbrowse.h"
#include "shell/entrypoints.h"
#include "ui/ttabs.h"

#include <QFile>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

class DamagedBooks : public bookstest::BooksAppTest {
protected:
    void key(Qt::Key k)
    {
        QTest::keyClick(window()->grid()->view(), k);
        QCoreApplication::processEvents();
    }

    // Every tab chosen in turn, walked to its end and back.
    void walkEveryTab()
    {
        ui::TTabs* tabs = window()->tabs();
        for (int n = 1; n <= static_cast<int>(tabs->aPrompts.size()); ++n) {
            tabs->SetOption(n);
            QCoreApplication::processEvents();
            key(Qt::Key_End);
            key(Qt::Key_PageUp);
            key(Qt::Key_Home);
        }
    }

    QString allBoxes() const { return boxes.texts().join(u"\n---\n"_s); }
};

TEST_F(DamagedBooks, GarbageInTheIndexIsSaidInSpanishWithTheReindexAsTheWayOut)
{
    ASSERT_NO_FATAL_FAILURE(makeData(3000));
    // Garbage over the index's pages past its tag directory: the index
    // opens, and the damage is met while the orders are walked.
    {
        QFile f(QString::fromStdString((data / "libros.cdx").string()));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        ASSERT_GT(size, 8 * 512);
        for (qint64 page = size / 2 / 512 * 512; page + 512 <= size; page += 4 * 512) {
            ASSERT_TRUE(f.seek(page));
            f.write(QByteArray(512, '\xA5'));
        }
    }
    ASSERT_NO_FATAL_FAILURE(start());
    pressBooksButton();
    if (window())
        walkEveryTab();

    const QString said = allBoxes();
    ASSERT_FALSE(boxes.requests().empty()) << "the damage went unnoticed";
    EXPECT_FALSE(said.contains(u"inesperado"_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"\"libros.cdx\""_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"Regenere los índices (Utilidades, Reindexar)"_s)) << said.toStdString();
    // Each failure said once, not on every paint.
    EXPECT_EQ(boxes.texts().removeDuplicates(), 0) << said.toStdString();
}

} // namespace

namespace {

// The books table made damaged as another program or a crash leaves it; the
// whole records it still holds.
struct TableDamage {
    const char* what;
    std::function<std::uint32_t(QFile&)> make;
};

std::uint32_t headerCount(QFile& f)
{
    f.seek(4);
    const QByteArray b = f.read(4);
    return std::uint32_t(quint8(b[0])) | std::uint32_t(quint8(b[1])) << 8 | std::uint32_t(quint8(b[2])) << 16
        | std::uint32_t(quint8(b[3])) << 24;
}

std::pair<int, int> headerAndRecordLength(QFile& f)
{
    f.seek(8);
    const QByteArray b = f.read(4);
    return { int(quint8(b[0])) | int(quint8(b[1])) << 8, int(quint8(b[2])) | int(quint8(b[3])) << 8 };
}

class ReadOnlyBooks : public DamagedBooks {
protected:
    std::vector<testsupport::RecordedCall> calls;
    const QStringList commands { u"LIFORM"_s, u"LIBORRAR"_s, u"LIDEVOLVER"_s };

    ReadOnlyBooks()
    {
        for (const QString& name : commands)
            defineEntry(name, [this, name](const QVariantList& args) {
                calls.push_back({ name, args });
                return QVariant();
            });
    }
    ~ReadOnlyBooks() override
    {
        closeApp();
        for (const QString& name : commands)
            undefineEntry(name);
    }
};

} // namespace

TEST_F(ReadOnlyBooks, ADamagedTableOpensForReadingOnlyOnItsWholeRecords)
{
    const TableDamage damages[] = {
        { "cut in the middle of a record",
            [](QFile& f) {
                const auto [header, length] = headerAndRecordLength(f);
                const std::uint32_t whole = headerCount(f) / 2;
                f.resize(header + qint64(whole) * length + length / 2);
                return whole;
            } },
        { "its header counting a thousand records more",
            [](QFile& f) {
                const std::uint32_t whole = headerCount(f);
                const std::uint32_t raised = whole + 1000;
                f.seek(4);
                const char bytes[4] = { char(raised & 0xFF), char((raised >> 8) & 0xFF), char((raised >> 16) & 0xFF),
                    char(raised >> 24) };
                f.write(bytes, 4);
                return whole;
            } },
    };
    for (const TableDamage& damage : damages) {
        SCOPED_TRACE(damage.what);
        closeApp();
        boxes.clear();
        // A folder of its own: the warning is said once per file a run.
        data = dir / (std::string("datos-") + std::to_string(&damage - damages));
        ASSERT_NO_FATAL_FAILURE(makeData(2000));
        std::uint32_t whole = 0;
        {
            QFile f(QString::fromStdString((data / "libros.dbf").string()));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            whole = damage.make(f);
        }
        ASSERT_NO_FATAL_FAILURE(start(false));
        pressBooksButton();
        // The warning, once, and then the window.
        ASSERT_NE(window(), nullptr) << allBoxes().toStdString();
        EXPECT_TRUE(allBoxes().contains(u"solo para consulta"_s)) << allBoxes().toStdString();
        boxes.clear();

        // Every whole record, and no error on the way through them.
        EXPECT_EQ(books().lastRec(), whole);
        walkEveryTab();
        EXPECT_TRUE(boxes.requests().empty()) << allBoxes().toStdString();

        // The commands that would write say why they do not.
        for (const Qt::Key k : { Qt::Key_Insert, Qt::Key_Return, Qt::Key_Delete }) {
            boxes.clear();
            key(k);
            ASSERT_EQ(boxes.requests().size(), 1u) << allBoxes().toStdString();
            EXPECT_TRUE(boxes.texts()[0].contains(u"\"libros.dbf\" está abierto solo para consulta"_s))
                << boxes.texts()[0].toStdString();
        }
        EXPECT_TRUE(calls.empty());
    }
}
