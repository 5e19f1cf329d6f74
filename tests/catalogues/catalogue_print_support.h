// Printing a catalogue's reports over a small data folder: the tables of a
// sample folder emptied and filled with a few known records, each report run
// to the text-file device and its text read back.
#pragma once

#include "catalogues/itemprint.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "kgen/sampledata.h"
#include "platform/dbf/date.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "reports/environment.h"
#include "reports/informe.h"
#include "test_support.h"

#include <QDate>
#include <QRegularExpression>
#include <QVariant>
#include <gtest/gtest.h>
#include <utility>

namespace printtest {

using namespace Qt::Literals::StringLiterals;

// The text-file device writes code page 437; its upper half as far as the
// Spanish letters reach.
inline QString fromCp437(const QByteArray& bytes)
{
    static const QString high = u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº"_s;
    QString out;
    for (char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        // A byte below 0x80 passes through as itself. Byte 0x80 + n takes the nth character of
        // `high`, so 0x81 takes index 1. Any byte beyond the end of that table reads as '?'.
        out += c < 0x80 ? QChar(c) : c - 0x80 < high.size() ? high.at(c - 0x80) : QChar(u'?');
    }
    return out;
}

using Values = std::initializer_list<std::pair<const char*, QVariant>>;

// Each test builds a fresh temporary folder. The constructor writes a sample data folder into
// `datos`, points the data layer and the report settings at the temporary folder, and opens the
// tables. The destructor closes the tables and clears those same settings.
class CataloguePrintTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // `dir` is declared before this member and `folder`, so it is constructed first and both paths
    // can be derived from it.
    std::filesystem::path data = dir / "datos";
    QString folder = QString::fromStdString(dir.str());
    // Tests read the message boxes a run raised through its texts() and requests(). They clear it
    // between the steps they check.
    kit::ScriptedResponder boxes;

    CataloguePrintTest()
    {
        DB_SETUP();
        EXPECT_TRUE(kgen::writeSampleFolder(data, 10).ok());
        data::setDataFolder(data);
        // The report settings a dialog stores land in this temporary ini file, which the dialog
        // test reads back to check that a cancel stored nothing.
        reports::environment().cIniFile = folder + u"/kestrova.ini"_s;
        reports::environment().cPdfPath = folder + u"/pdf"_s;
        EXPECT_TRUE(DB_OPENALL());
    }

    ~CataloguePrintTest() override
    {
        DBCLOSEALL();
        data::setDataFolder({});
        reports::environment().cIniFile.clear();
        reports::environment().cPdfPath.clear();
    }

    // The alias must name an open work area, because the result of find is dereferenced as is.
    static dbf::Table& table(const char* alias) { return *data::workAreas().find(alias); }

    // A failed ASSERT here only returns from this helper, so the calling test keeps running after
    // it is marked as failed.
    static void zap(const char* alias) { ASSERT_TRUE(table(alias).zap().ok()) << alias; }

    // Appends a record: text, number, date and logical values by their type.
    static void append(const char* alias, Values values)
    {
        dbf::Table& t = table(alias);
        ASSERT_TRUE(t.appendBlank().ok());
        for (const auto& [name, value] : values) {
            dbf::Status s;
            // The value's type picks the field writer. For example, {"X", 3} holds an int and
            // falls to putNumber(3.0).
            switch (value.typeId()) {
            case QMetaType::QString:
                s = t.putText(name, kit::toAnsi(value.toString()));
                break;
            case QMetaType::QDate: {
                const QDate d = value.toDate();
                // An invalid date, such as a default QDate(), stores the empty date.
                s = t.putDate(name, d.isValid() ? dbf::Date { d.year(), d.month(), d.day() } : dbf::Date {});
                break;
            }
            case QMetaType::Bool:
                s = t.putLogical(name, value.toBool());
                break;
            default:
                s = t.putNumber(name, value.toDouble());
                break;
            }
            // The first field that fails stops the helper before the commit.
            ASSERT_TRUE(s.ok()) << name << ": " << s.message();
        }
        ASSERT_TRUE(t.commit().ok());
    }

    static void goToCode(const char* alias, const char* field, const QString& code)
    {
        dbf::Table& t = table(alias);
        ASSERT_TRUE(t.goTop().ok());
        // This is a linear scan from the top that compares trimmed text. It stops on the first
        // record whose code matches.
        while (!t.eof() && kit::fromAnsi(t.text(field)).trimmed() != code)
            ASSERT_TRUE(t.skip(1).ok());
        ASSERT_FALSE(t.eof()) << code.toStdString();
    }

    std::unique_ptr<reports::TInforme> textDialog(const itemprint::PrintDescription& desc, const QString& file)
    {
        auto informe = reports::TInforme::New(desc.columns(), desc.alias, QStringList { u"DejaVu Sans Mono"_s });
        // Writing to a text file lets printText read the report back. Giving every font the same
        // face keeps the columns aligned.
        informe->nDevice = reports::TInforme::TextFile;
        informe->cTextFile = file;
        for (auto& face : informe->acFont)
            face = u"DejaVu Sans Mono"_s;
        return informe;
    }

    // Runs a kind to a text file and gives the file's text.
    QString printText(
        const itemprint::PrintDescription& desc, const itemprint::Choice& choice, const QString& name = u"list.txt"_s)
    {
        const QString file = folder + u'/' + name;
        auto informe = textDialog(desc, file);
        // The kind is set on the report and passed in the choice.
        informe->nRadio = choice.kind;
        itemprint::printChoice(desc, *informe, choice);
        return fromCp437(testsupport::readFile(file));
    }

    // The codes (matching `pattern`, one capture) that begin lines of a list,
    // in the order printed.
    static QStringList codesOf(const QString& text, const QString& pattern)
    {
        QStringList codes;
        // The pattern is anchored at each line start after optional spaces. For example, "\\d+"
        // over "  12 A\n 7 B" gives ["12", "7"].
        const QRegularExpression code(u"^\\s*("_s + pattern + u")\\b"_s, QRegularExpression::MultilineOption);
        for (auto it = code.globalMatch(text); it.hasNext();)
            codes << it.next().captured(1);
        return codes;
    }

    static bool hasTotal(const QString& text, const QString& closing, qsizetype count)
    {
        // For example, closing "Total:" with count 3 matches a line ending in "Total:   3".
        return QRegularExpression(
            QRegularExpression::escape(closing) + u"\\s*%1\\s*$"_s.arg(count), QRegularExpression::MultilineOption)
            .match(text)
            .hasMatch();
    }

    static bool matches(const QString& text, const QString& pattern)
    {
        return QRegularExpression(pattern).match(text).hasMatch();
    }
};

inline itemprint::Choice kind(int k, const QString& name = {})
{
    itemprint::Choice c;
    c.kind = k;
    c.name = name;
    // Only the kind, the name and an end date of today are set. Every other field keeps its
    // default.
    c.to = QDate::currentDate();
    return c;
}

} // namespace printtest
