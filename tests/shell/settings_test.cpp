// The settings file: private-profile rules and the typed reads with
// write-back of defaults.
#include "platform/kit/ini.h"
#include "qt_support.h"
#include "shell/settings.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <ctime>
#include <gtest/gtest.h>
#include <utime.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class SettingsTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString ini = QString::fromStdString((dir / "kestrova.ini").string());
};

TEST_F(SettingsTest, MissingLogicalKeyIsCreatedWithItsDefault)
{
    EXPECT_FALSE(GETINI(ini, u"Config"_s, u"CodOblig"_s, false));
    EXPECT_EQ(kit::PrivateProfile(ini).read(u"Config"_s, u"CodOblig"_s), u".F."_s);
    EXPECT_TRUE(GETINI(ini, u"Config"_s, u"CodAut"_s, true));
    EXPECT_EQ(kit::PrivateProfile(ini).read(u"Config"_s, u"CodAut"_s), u".T."_s);
}

TEST_F(SettingsTest, LogicalIsTrueOnlyForDotTInAnyCase)
{
    struct Case {
        const char* stored;
        bool def;
        bool expected;
        const char* afterwards; // the stored text after the read
    };
    const Case cases[] = {
        { "TRUE", false, false, ".F." }, // equals the default: written back
        { "TRUE", true, false, "TRUE" }, // differs from the default: nothing written
        { ".t.", false, true, ".t." },
        { ".T.", true, true, ".T." },
        { "T", false, false, ".F." },
        { "1", false, false, ".F." },
        { "", false, false, ".F." },
    };
    for (const Case& c : cases) {
        writeAll(ini, QByteArray("[Config]\r\nFlag=") + c.stored + "\r\n");
        EXPECT_EQ(GETINI(ini, u"Config"_s, u"Flag"_s, c.def), c.expected) << c.stored;
        EXPECT_EQ(kit::PrivateProfile(ini).read(u"Config"_s, u"Flag"_s), QString::fromLatin1(c.afterwards))
            << c.stored << " default " << c.def;
    }
}

TEST_F(SettingsTest, TextEqualToDefaultIsRewrittenAndOtherTextIsLeftAlone)
{
    writeAll(ini, "[Config]\r\nDbf=C:\\Datos\\\r\n");
    EXPECT_EQ(GETINI(ini, u"Config"_s, u"Dbf"_s, u"C:\\Datos\\"_s), u"C:\\Datos\\"_s);
    EXPECT_EQ(readAll(ini), QByteArray("[Config]\r\nDbf=C:\\Datos\\\r\n"));

    writeAll(ini, "[Config]\r\nDbf=c:\\datos\\\r\n");
    EXPECT_EQ(GETINI(ini, u"Config"_s, u"Dbf"_s, u"C:\\Datos\\"_s), u"c:\\datos\\"_s);
    EXPECT_EQ(readAll(ini), QByteArray("[Config]\r\nDbf=c:\\datos\\\r\n"));
}

TEST_F(SettingsTest, NumbersReadTheirLeadingDigits)
{
    writeAll(ini, "[config]\r\nnTop=12abc\r\nnLeft=-30\r\nMode=x\r\n");
    EXPECT_EQ(GETINI(ini, u"Config"_s, u"nTop"_s, 0), 12);
    EXPECT_EQ(GETINI(ini, u"CONFIG"_s, u"NLEFT"_s, 0), -30);
    EXPECT_EQ(GETINI(ini, u"Config"_s, u"Mode"_s, 0), 0);
    // Mode read 0, equal to the default: rewritten as a number.
    EXPECT_EQ(kit::PrivateProfile(ini).read(u"Config"_s, u"Mode"_s), u"0"_s);
    EXPECT_EQ(GETINI(ini, u"Config"_s, u"nBottom"_s, 768), 768);
    EXPECT_EQ(kit::PrivateProfile(ini).read(u"Config"_s, u"nBottom"_s), u"768"_s);
}

TEST_F(SettingsTest, FileNameWithoutDotGetsIniSuffix)
{
    const QString bare = QString::fromStdString((dir / "tips").string());
    SETINI(bare, u"Tips"_s, u"Next"_s, 3);
    EXPECT_TRUE(QFile::exists(bare + u".ini"_s));
    EXPECT_FALSE(QFile::exists(bare));
    EXPECT_EQ(GETINI(bare, u"tips"_s, u"next"_s, 0), 3);
}

TEST_F(SettingsTest, ValueTypesAreStoredAsText)
{
    SETINI(ini, u"Report"_s, u"Num"_s, 51.0, 2);
    SETINI(ini, u"Report"_s, u"Date"_s, QDate(2026, 3, 9));
    SETINI(ini, u"Report"_s, u"Flag"_s, true);
    SETINI(ini, u"Report"_s, u"Count"_s, 42);
    const kit::PrivateProfile p(ini);
    EXPECT_EQ(p.read(u"Report"_s, u"Num"_s), u"51.00"_s);
    EXPECT_EQ(p.read(u"Report"_s, u"Date"_s), u"09-03-2026"_s);
    EXPECT_EQ(p.read(u"Report"_s, u"Flag"_s), u".T."_s);
    EXPECT_EQ(p.read(u"Report"_s, u"Count"_s), u"42"_s);
    EXPECT_EQ(GETINI(ini, u"Report"_s, u"Date"_s, QDate()), QDate(2026, 3, 9));
}

TEST_F(SettingsTest, TextIsStoredAsWindows1252AndLongValuesSurvive)
{
    const QString text = u"Año ñandú Çédille €"_s;
    SETINI(ini, u"Browse"_s, u"Título"_s, text);
    EXPECT_TRUE(readAll(ini).contains("A\xF1o \xF1\x61nd\xFA \xC7\xE9\x64ille \x80"));
    EXPECT_EQ(GETINI(ini, u"browse"_s, u"TÍTULO"_s, QString()), text);

    const QString state = QString(10000, u'x') + u"end"_s;
    SETINI(ini, u"Browse"_s, u"LiAbm-State"_s, state);
    EXPECT_EQ(readIniString(ini, u"Browse"_s, u"LiAbm-State"_s, QString()), state);
}

TEST_F(SettingsTest, KeysKeepTheirPlaceAndSectionsCanBeRemoved)
{
    writeAll(ini, "; kept comment\r\n[Config]\r\nA=1\r\nB=2\r\n\r\n[Browse]\r\nX=1\r\n[Report]\r\nY=2\r\n");
    SETINI(ini, u"config"_s, u"a"_s, 5);
    SETINI(ini, u"Config"_s, u"C"_s, 3);
    deleteIniSection(ini, u"BROWSE"_s);
    EXPECT_EQ(readAll(ini), QByteArray("; kept comment\r\n[Config]\r\na=5\r\nB=2\r\nC=3\r\n\r\n[Report]\r\nY=2\r\n"));
}

TEST_F(SettingsTest, UnwritableFileDoesNotStopTheRead)
{
    const QString missingFolder = QString::fromStdString((dir / "no" / "such" / "kestrova.ini").string());
    EXPECT_TRUE(GETINI(missingFolder, u"Config"_s, u"CodAut"_s, true));
    EXPECT_FALSE(kit::TIni(missingFolder).Set(u"Config"_s, u"CodAut"_s, true));
}

TEST_F(SettingsTest, WriteLeavesNoTemporaryFile)
{
    SETINI(ini, u"Config"_s, u"Dbf"_s, u"x"_s);
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

} // namespace

namespace {

// Sets a file's times an hour back, as for a settings file left by an
// earlier run (a file changed a moment ago is read again on its next use).
void makeOld(const QString& path)
{
    const std::time_t when = std::time(nullptr) - 3600;
    struct utimbuf times {
        when, when
    };
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// Every read used to read and parse the whole file again: a 50 MB line held
// the main window back for minutes. The file is now read once and kept.
TEST_F(SettingsTest, TheFileIsReadOnceAndWrittenThrough)
{
    const QByteArray huge(8 * 1024 * 1024, 'x');
    writeAll(ini, "[Config]\r\nDbf=/datos/\r\nCodAut=.T.\r\n\r\n[Browse]\r\nLiAbm-State=" + huge + "\r\n");
    makeOld(ini);
    const std::uint64_t before = kit::PrivateProfile::TEST_fileReads();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(GETINI(ini, u"Config"_s, u"Dbf"_s, u"/otro/"_s), u"/datos/"_s);
        EXPECT_TRUE(GETINI(ini, u"config"_s, u"CodAut"_s, true));
        EXPECT_EQ(GETINI(ini, u"Config"_s, u"nTop"_s, 0), 0); // written back once, then found
    }
    EXPECT_EQ(readIniString(ini, u"Browse"_s, u"LiAbm-State"_s, QString()).size(), huge.size());
    EXPECT_EQ(kit::PrivateProfile::TEST_fileReads() - before, 1u);

    // Writes go through to the file at once and need no new read.
    SETINI(ini, u"Config"_s, u"Version"_s, u"7.5"_s);
    EXPECT_EQ(GETINI(ini, u"Config"_s, u"Version"_s, QString()), u"7.5"_s);
    EXPECT_EQ(kit::PrivateProfile::TEST_fileReads() - before, 1u);
    const QByteArray onDisk = readAll(ini);
    EXPECT_EQ(onDisk.left(86),
        QByteArray("[Config]\r\nDbf=/datos/\r\nCodAut=.T.\r\nnTop=0\r\nVersion=7.5\r\n\r\n"
                   "[Browse]\r\nLiAbm-State=xxxxxx"));
    EXPECT_TRUE(onDisk.endsWith(huge + "\r\n"));
    EXPECT_FALSE(QFile::exists(ini + u".tmp~"_s));

    // A change made by another hand is seen.
    writeAll(ini, "[Config]\r\nDbf=/nuevos/\r\n");
    makeOld(ini);
    EXPECT_EQ(GETINI(ini, u"Config"_s, u"Dbf"_s, u"/otro/"_s), u"/nuevos/"_s);
    EXPECT_EQ(kit::PrivateProfile::TEST_fileReads() - before, 2u);
}

// A file still being changed when it is read may change again within the same
// tick of the file times: it is read again rather than trusted.
TEST_F(SettingsTest, AFileJustChangedIsNotTrustedFromMemory)
{
    writeAll(ini, "[Config]\r\nDbf=/uno/\r\n");
    EXPECT_EQ(readIniString(ini, u"Config"_s, u"Dbf"_s, QString()), u"/uno/"_s);
    writeAll(ini, "[Config]\r\nDbf=/dos/\r\n"); // same size, same file, same tick
    EXPECT_EQ(readIniString(ini, u"Config"_s, u"Dbf"_s, QString()), u"/dos/"_s);
}

// A write that fails leaves the file as it was, and reads show the file.
TEST_F(SettingsTest, AFailedWriteLeavesFileAndReadsAlike)
{
    writeAll(ini, "[Config]\r\nDbf=/uno/\r\n");
    makeOld(ini);
    EXPECT_EQ(readIniString(ini, u"Config"_s, u"Dbf"_s, QString()), u"/uno/"_s);
    // The temporary file cannot be made: a folder stands in its place.
    ASSERT_TRUE(QDir().mkpath(ini + u".tmp~/x"_s));
    kit::PrivateProfile profile(ini);
    EXPECT_FALSE(profile.write(u"Config"_s, u"Dbf"_s, u"/dos/"_s));
    EXPECT_EQ(readIniString(ini, u"Config"_s, u"Dbf"_s, QString()), u"/uno/"_s);
    EXPECT_EQ(readAll(ini), QByteArray("[Config]\r\nDbf=/uno/\r\n"));
}

} // namespace

namespace {

// Lines of megabytes stay in the file: their values are read from it and
// writes copy them over byte for byte, whatever the line ending.
TEST_F(SettingsTest, LongLinesAreReadAndKeptByteForByte)
{
    const QByteArray value = QByteArray(3 * 1024 * 1024, 'v') + "fin";
    const QByteArray comment = "; " + QByteArray(2 * 1024 * 1024, 'c');
    for (const QByteArray& eol : { QByteArray("\r\n"), QByteArray("\n") }) {
        SCOPED_TRACE(eol.size());
        const QByteArray before
            = "[A]" + eol + "Grande = " + value + " \t " + eol + comment + eol + "[B]" + eol + "x=1" + eol;
        writeAll(ini, before);
        makeOld(ini);
        kit::PrivateProfile profile(ini);
        EXPECT_EQ(profile.readString(u"a"_s, u"grande"_s, QString()).toLatin1(), value);
        EXPECT_EQ(profile.keys(u"A"_s), QStringList { u"Grande"_s });
        ASSERT_TRUE(profile.write(u"B"_s, u"y"_s, u"2"_s));
        EXPECT_EQ(readAll(ini), before + "y=2" + eol);
        // After the write the long line is found in the new file.
        EXPECT_EQ(profile.readString(u"A"_s, u"Grande"_s, QString()).size(), value.size());
        ASSERT_TRUE(profile.write(u"A"_s, u"Grande"_s, u"corto"_s));
        EXPECT_EQ(
            readAll(ini), "[A]" + eol + "Grande=corto" + eol + comment + eol + "[B]" + eol + "x=1" + eol + "y=2" + eol);
    }
}

} // namespace
