// Shared set-up of the report suites: a list report built the way the
// program's report dialog builds one (title, header and footer blocks, three
// fonts, the closing line with the record count), on a virtual A4 device in
// a fixed font with a fixed date, reading an in-memory record source.
#pragma once

#include "platform/kit/printer.h"
#include "reports/recordsource.h"
#include "reports/report.h"

#include <QDate>
#include <QFont>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <memory>
#include <vector>

namespace reportstest {

inline const QString kFace = QStringLiteral("DejaVu Sans");
inline const QDate kToday(2024, 2, 1);

struct Col {
    QString field;
    QString title;
    int width;
    QString picture = QStringLiteral("NO");
    bool total = false;
};

struct ListOptions {
    QString title1 = QStringLiteral("Listado de prueba");
    QString title2 = QStringLiteral("Subtítulo");
    int pointSize = 10;
    bool closingLine = true;
    QString closingText = QStringLiteral("Total libros: ");
    std::shared_ptr<kit::TPrinter> device; // none: a virtual A4 preview device
};

// "Fecha: 01/02/2024   Página.:   3"
QString footerText(int page);

// Builds the report (not yet activated). The report reads `source`.
std::unique_ptr<reports::TReport> buildList(
    reports::RecordSource& source, const std::vector<Col>& cols, const ListOptions& options = {});

// Activates it, catching the device that would go to the preview.
std::shared_ptr<kit::TPrinter> runToDevice(reports::TReport& report);

// Rows "0000000001" / "Título n" / n * 1.5 ... for tests of long lists.
reports::MemorySource numberedBooks(int count);

// The texts of a page, in drawing order.
QStringList pageTexts(const kit::TPrinter& device, int page);
// The text operations of a page whose text equals `text`.
std::vector<kit::PageRecord::Text> findTexts(const kit::TPrinter& device, int page, const QString& text);
// Horizontal lines of a page (rules).
std::vector<QLineF> pageRules(const kit::TPrinter& device, int page);

// Runs a poppler tool; empty output and ok=false when it is missing or fails.
QString runTool(const QString& tool, const QStringList& args, bool* ok = nullptr);
bool haveTool(const QString& tool);

} // namespace reportstest
