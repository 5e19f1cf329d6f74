#include "reports/xmlexport.h"

#include "platform/dbf/date.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/causes.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/msgbox.h"
#include "shell/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char* typeName(dbf::FieldType t)
{
    switch (t) {
    case dbf::FieldType::character:
        return "Character";
    case dbf::FieldType::numeric:
    case dbf::FieldType::floating:
        return "Numeric";
    case dbf::FieldType::logical:
        return "Logical";
    case dbf::FieldType::memo:
        return "Memo";
    case dbf::FieldType::date:
        return "Date";
    }
    return "Character";
}

std::string rightAligned(int n, int width)
{
    std::string s = std::to_string(n);
    return s.size() >= static_cast<size_t>(width) ? s : std::string(width - s.size(), ' ') + s;
}

// Hard line breaks (CR LF) become ";", soft ones (0x8D LF) a blank.
std::string joinMemoLines(const std::string& memo)
{
    std::string out;
    out.reserve(memo.size());
    for (size_t i = 0; i < memo.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(memo[i]);
        const bool lf = i + 1 < memo.size() && memo[i + 1] == '\n';
        if (c == '\r' && lf) {
            out.push_back(';');
            ++i;
        } else if (c == 0x8D && lf) {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string fieldValue(const dbf::Table& table, int i)
{
    const dbf::Field& f = table.field(i);
    switch (f.type) {
    case dbf::FieldType::date: {
        const dbf::Date d = table.date(i);
        return d.empty() ? std::string() : dbf::dtos(d);
    }
    case dbf::FieldType::numeric:
    case dbf::FieldType::floating:
        return dbf::str(table.number(i), f.width, f.decimals);
    case dbf::FieldType::logical:
        return table.logical(i) ? "True" : "False";
    case dbf::FieldType::memo: {
        auto memo = table.memo(i);
        return memo.ok() ? joinMemoLines(*memo) : std::string();
    }
    case dbf::FieldType::character:
        break;
    }
    return std::string(table.text(i));
}

} // namespace

std::string xmlValue(const std::string& value)
{
    std::string out;
    out.reserve(value.size() + 16);
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    const size_t b = out.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    const size_t e = out.find_last_not_of(' ');
    return out.substr(b, e - b + 1);
}

bool exportTableXml(const QString& dbfFile, const QString& xmlFile, QString* error)
{
    // What the user reads names the file at fault and says why in Spanish;
    // the engine's own text, which is English, goes to the error log.
    const auto fail = [&](const QString& file, const dbf::Status& why) {
        logEngineFailure(QStringLiteral("Exportación XML de ") + file, why);
        if (error)
            *error = QStringLiteral("El fichero \"") + file + QStringLiteral("\" ") + failureCause(why) + u'.';
        return false;
    };
    // An export only reads: the table is opened for reading, so that not
    // even a damaged header is touched, and without its index, which the
    // export (in record order) does not need.
    dbf::OpenOptions readOnly;
    readOnly.access = dbf::Access::readOnly;
    readOnly.noIndex = true;
    auto opened = dbf::Table::open(QFile::encodeName(dbfFile).toStdString(), readOnly);
    if (!opened.ok())
        return fail(QFileInfo(dbfFile).fileName(), opened.status());
    dbf::Table& table = **opened;
    table.setDeletedHidden(true);

    const QString xmlName = QDir::toNativeSeparators(xmlFile);
    auto out = dbf::ReplacementFile::create(QFile::encodeName(xmlFile).toStdString());
    if (!out.ok()) {
        const QDir folder = QFileInfo(xmlFile).dir();
        if (folder.exists())
            return fail(xmlName, dbf::Status::ioError(out.status().message()));
        logEngineFailure(QStringLiteral("Exportación XML de ") + xmlName, out.status());
        if (error)
            *error = QStringLiteral("El fichero \"") + xmlName
                + QStringLiteral("\" no se ha podido crear: la carpeta \"") + QDir::toNativeSeparators(folder.path())
                + QStringLiteral("\" no existe.");
        return false;
    }
    std::string text;
    std::uint64_t written = 0;
    const auto flush = [&]() -> dbf::Status {
        dbf::Status s = out->file().writeAt(written, text.data(), text.size());
        written += text.size();
        text.clear();
        return s;
    };
    const auto line = [&](const std::string& s) { text += s + "\r\n"; };

    const std::string name = QFileInfo(dbfFile).fileName().toLower().toStdString();
    line(R"(<?xml version="1.0" encoding="ISO-8859-1" ?>)");
    line("<ROOT DATABASE=\"" + name + "\">");
    line("  <Structure>");
    for (const dbf::Field& f : table.fields()) {
        line("  <Field>");
        line("  <Field_name>" + f.name + "</Field_name>");
        line(std::string("  <Field_type>") + typeName(f.type) + "</Field_type>");
        if (f.type == dbf::FieldType::character || f.type == dbf::FieldType::numeric
            || f.type == dbf::FieldType::floating) {
            line("  <Field_length>" + rightAligned(f.width, 10) + "</Field_length>");
            line("  <Field_decimals>" + rightAligned(f.decimals, 10) + "</Field_decimals>");
        }
        line("  </Field>");
    }
    line("  </Structure>");
    line("  <Data>");
    dbf::Status read = table.goTop();
    for (; read.ok() && !table.eof(); read = table.skip(1)) {
        line("  <Record>");
        for (int i = 0; i < table.fieldCount(); ++i) {
            const std::string& n = table.field(i).name;
            line("    <" + n + ">" + xmlValue(fieldValue(table, i)) + "</" + n + ">");
        }
        line("  </Record>");
        if (text.size() > (1 << 20))
            if (dbf::Status s = flush(); !s.ok())
                return fail(xmlName, s);
    }
    // A record that cannot be read ends the export as failed, never as a
    // shorter file.
    if (!read.ok())
        return fail(QFileInfo(dbfFile).fileName(), read);
    line("</Data>");
    line("</ROOT>");
    if (dbf::Status s = flush(); !s.ok())
        return fail(xmlName, s);
    if (dbf::Status s = out->commit(); !s.ok())
        return fail(xmlName, s);
    return true;
}

QString DOXML()
{
    TApplication* app = OAPP();
    if (!app)
        return {};
    QString failures;
    const QDir data(nativePath(app->cDbfPath));
    for (const QFileInfo& f : data.entryInfoList(QDir::Files, QDir::NoSort)) {
        if (f.suffix().compare(QStringLiteral("dbf"), Qt::CaseInsensitive) != 0)
            continue;
        const QString xml
            = joinPath(nativePath(app->cXMLPath), f.completeBaseName().toLower() + QStringLiteral(".xml"));
        QString error;
        if (!exportTableXml(f.absoluteFilePath(), xml, &error))
            failures += error + QStringLiteral("\r\n");
    }
    return failures;
}

void GENXML()
{
    if (windowGuard(GuardRefusal::Silent))
        return;
    TApplication* app = OAPP();
    if (!app)
        return;
    QString failures;
    kit::MSGRUN(
        QStringLiteral("Generando ficheros XML. Espere un momento..."), app->cAppName, [&] { failures = DOXML(); });
    if (!failures.isEmpty()) {
        MSGSTOP(QStringLiteral("No se han podido exportar estas tablas:\r\n") + failures);
        return;
    }
    MSGINFO(QStringLiteral("Proceso terminado.\r\nLos ficheros XML generados se encuentran en ") + app->cXMLPath);
}

void registerXmlEntries()
{
    defineEntry(QStringLiteral("GENXML"), [](const QVariantList&) {
        GENXML();
        return QVariant();
    });
}
