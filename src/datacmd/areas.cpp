#include "datacmd/areas.h"

#include "platform/dbf/date.h"
#include "shell/app.h"
#include "shell/causes.h"
#include "shell/paths.h"

#include <QFile>

namespace data {

namespace {

EngineSettings& settings()
{
    static EngineSettings s;
    return s;
}

std::filesystem::path& folderOverride()
{
    static std::filesystem::path p;
    return p;
}

} // namespace

dbf::WorkAreas& workAreas()
{
    // Lives as long as the program: the tables are closed by DBCLOSEALL.
    static dbf::WorkAreas* areas = new dbf::WorkAreas();
    return *areas;
}

const EngineSettings& engineSettings() { return settings(); }

std::filesystem::path toPath(const QString& folder)
{
    return std::filesystem::path(QFile::encodeName(nativePath(folder)).toStdString());
}

QString fromPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

std::filesystem::path dataFolder()
{
    if (!folderOverride().empty())
        return folderOverride();
    if (const TApplication* app = OAPP(); app && !app->cDbfPath.isEmpty())
        return toPath(app->cDbfPath);
    return {};
}

void setDataFolder(const std::filesystem::path& folder) { folderOverride() = folder; }

} // namespace data

void DB_SETUP()
{
    data::EngineSettings& s = data::settings();
    s.dateFormat = QStringLiteral("dd-mm-yyyy");
    s.century = true;
    s.deletedHidden = true;
    s.epoch = dbf::defaultEpoch();
    data::workAreas().setDeletedHidden(true);
}

void DBCLOSEALL()
{
    const dbf::Status s = data::workAreas().closeAll();
    forgetEngineFailures();
    if (!s.ok())
        reportEngineFailure(QStringLiteral("DBCLOSEALL"), s);
}
