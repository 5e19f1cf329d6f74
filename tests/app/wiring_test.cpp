// The program's modules reach each other's commands by name. Every name the
// sources call is defined once every module has registered its entries, and
// calling a name nobody defined is reported rather than passed over.
#include "app/modules.h"
#include "platform/kit/responder.h"
#include "shell/entrypoints.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <iostream>

using namespace Qt::Literals::StringLiterals;

namespace {

// The names written out in the sources' calls and in the ribbon's table of
// commands, with the files that call them. Names made up at run time (a
// window's own commands) are checked by the test that presses every command.
std::map<QString, QStringList> calledNames()
{
    static const QRegularExpression call(
        uR"re(callEntry\(\s*(?:u"([A-Za-z0-9_]+)"_s|QStringLiteral\("([A-Za-z0-9_]+)"\)))re"_s);
    static const QRegularExpression ribbonCommand(uR"re(\{ u"([A-Z_]+)"_s, \{)re"_s);
    std::map<QString, QStringList> names;
    QDirIterator it(
        QStringLiteral(KESTROVA_FIXTURES "/../../src"), { u"*.cpp"_s }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        if (path.endsWith(u"/ribbon.cpp"_s))
            for (auto m = ribbonCommand.globalMatch(text); m.hasNext();)
                names[m.next().captured(1)] << QFileInfo(path).fileName();
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const QString name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
            names[name] << QFileInfo(path).fileName();
        }
    }
    return names;
}

TEST(Wiring, EveryNameTheSourcesCallIsDefined)
{
    registerModules();
    const auto names = calledNames();
    ASSERT_GT(names.size(), 30u);
    QStringList checked;
    for (const auto& [name, files] : names) {
        checked << name;
        EXPECT_TRUE(hasEntry(name)) << name.toStdString() << " (called in " << files.join(u", "_s).toStdString()
                                    << ") is defined by no module";
    }
    std::cout << "checked " << checked.size() << " names: " << checked.join(u' ').toStdString() << "\n";
}

TEST(Wiring, CallingAnUndefinedNameIsReported)
{
    // As the program reports it: the unexpected-error box.
    reportUndefinedEntries();
    kit::ScriptedResponder boxes;
    EXPECT_EQ(callEntry(u"NADIE_LA_DEFINE"_s, {}, 7).toInt(), 7);
    setUndefinedEntryHandler({});
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().contains(u"error inesperado"_s));
    EXPECT_TRUE(boxes.texts().front().contains(u"NADIE_LA_DEFINE"_s));
}

} // namespace
