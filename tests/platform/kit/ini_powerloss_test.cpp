// A power cut at any write, sync or change of names while the settings file
// is rewritten leaves it as one of the versions the writes went through,
// whole: never empty, torn or mixed.
#include "platform/kit/ini.h"
#include "power_cut.h"
#include "test_support.h"

#include <QString>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Write {
    const char* section;
    const char* key;
    QString value;
};

TEST(IniPowerLoss, ACutAnywhereLeavesOneWholeVersionOfTheFile)
{
    // A long grid layout too, which the writer copies from the file it read.
    const std::string start = "[Config]\r\nDbf=/datos/\r\nZip=/zip/\r\n[Browse]\r\nLiAbm-State="
        + std::string(70000, 's') + "\r\nLiAbm-Split=40\r\n";
    const std::vector<Write> writes { { "Config", "Dbf", QStringLiteral("/nuevos datos/") },
        { "Config", "Kvr", QStringLiteral("/kvr/") }, { "Browse", "LiAbm-Split", QStringLiteral("55") },
        { "Report", "LiReport", QString(3000, u'r') } };
    const auto writeAll = [&](const fs::path& ini) {
        kit::PrivateProfile profile(QString::fromStdString(ini.string()));
        for (const Write& w : writes)
            if (!profile.write(QString::fromLatin1(w.section), QString::fromLatin1(w.key), w.value))
                return;
    };

    // The versions the file goes through, from a run without a cut.
    std::vector<std::string> versions { start };
    {
        testsupport::TempDir dir;
        const fs::path ini = dir / "kestrova.ini";
        std::ofstream(ini, std::ios::binary) << start;
        kit::PrivateProfile profile(QString::fromStdString(ini.string()));
        for (const Write& w : writes) {
            ASSERT_TRUE(profile.write(QString::fromLatin1(w.section), QString::fromLatin1(w.key), w.value));
            versions.push_back(readAll(ini));
        }
        ASSERT_NE(versions.back(), start);
    }

    const int cuts = testsupport::cutAtEveryOperation(
        [&](const fs::path& folder) { std::ofstream(folder / "kestrova.ini", std::ios::binary) << start; },
        [&](const fs::path& folder) { writeAll(folder / "kestrova.ini"); },
        [&](const fs::path& folder, bool finished, const std::string& what) {
            SCOPED_TRACE(what);
            const std::string now = readAll(folder / "kestrova.ini");
            const auto found = std::find(versions.begin(), versions.end(), now);
            EXPECT_NE(found, versions.end()) << now.size() << " bytes, none of the versions";
            if (finished) {
                EXPECT_EQ(now, versions.back());
            }
        });
    // Four rewrites, each written, synced and renamed in: many cuts.
    EXPECT_GT(cuts, 4 * 3);
}

} // namespace
