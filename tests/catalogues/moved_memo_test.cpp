// The start-up over a data folder whose books' memo file was moved away: the
// rebuild that would empty every memo asks first, naming the file and what
// would be lost; a "no" changes nothing, a "yes" keeps the files as they
// were in a dated folder of the program folder, named in the question,
// before anything is rewritten.
#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "program_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

QByteArray bytesOf(const fs::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MovedMemoFile : public testsupport::ProgramTest {
protected:
    MovedMemoFile()
    {
        registerDataLayer();
        DB_SETUP();
    }
};

TEST_F(MovedMemoFile, TheRebuildAsksFirstAndKeepsTheOldFilesAside)
{
    for (const bool yes : { false, true }) {
        SCOPED_TRACE(yes ? "yes" : "no");
        closeApp();
        boxes.clear();
        fs::remove_all(data);
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with("datos-anteriores-"))
                fs::remove_all(entry.path());
        makeData(300);
        fs::rename(data / "libros.fpt", dir / "libros.fpt");
        const QByteArray books = bytesOf(data / "libros.dbf");
        const QByteArray discs = bytesOf(data / "musica.dbf");
        ASSERT_FALSE(books.isEmpty());

        boxes.pushAnswer(yes);
        start(false);

        ASSERT_FALSE(boxes.requests().empty());
        const kit::MessageRequest& question = boxes.requests().front();
        EXPECT_EQ(question.kind, kit::MessageKind::YesNo);
        EXPECT_TRUE(question.text.contains(u"\"libros.fpt\""_s)) << question.text.toStdString();
        EXPECT_TRUE(question.text.contains(u"se perderán las notas"_s)) << question.text.toStdString();
        const QRegularExpressionMatch named
            = QRegularExpression(u"\"([^\"]*datos-anteriores-[^\"]*)\""_s).match(question.text);
        ASSERT_TRUE(named.hasMatch()) << question.text.toStdString();
        const fs::path aside = named.captured(1).toStdString();
        EXPECT_EQ(aside.parent_path(), dir.path());

        if (!yes) {
            // Nothing rewritten, nothing set aside: putting the memo file
            // back is all it takes.
            EXPECT_EQ(bytesOf(data / "libros.dbf"), books);
            EXPECT_EQ(bytesOf(data / "musica.dbf"), discs);
            EXPECT_FALSE(fs::exists(data / "libros.fpt"));
            EXPECT_FALSE(fs::exists(aside));
            EXPECT_TRUE(fs::exists(data / "libros.cdx"));
        } else {
            // The files as they were, in the folder the question named.
            EXPECT_EQ(bytesOf(aside / "libros.dbf"), books);
            EXPECT_EQ(bytesOf(aside / "musica.dbf"), discs);
            EXPECT_TRUE(fs::exists(aside / "libros.cdx"));
            EXPECT_TRUE(fs::exists(data / "libros.fpt"));
        }
    }
}

} // namespace
