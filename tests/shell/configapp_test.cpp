// The settings dialog, driven through its dialog.
#include "platform/kit/filedialogs.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "power_cut.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/configapp.h"
#include "shell/entrypoints.h"
#include "test_support.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

class ToolsTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.str()) + u'/';
    kit::ScriptedResponder answers;
    kit::ScriptedFileChooser files;
    TAGet cache;
    std::unique_ptr<TApplication> app;

    ToolsTest()
    {
        setOAGet(&cache);
        app = std::make_unique<TApplication>(folder);
        setOApp(app.get());
        for (const QString& p : { app->cDbfPath, app->cZipPath, app->cKvrPath, app->cXMLPath, app->cPdfPath })
            QDir().mkpath(p);
    }
    ~ToolsTest() override
    {
        app->oWndMain->setCloseCheck({});
        setOApp(nullptr);
        app.reset();
        setOAGet(nullptr);
    }

    QString ini(const QString& key)
    {
        return kit::PrivateProfile(app->cIniFile).read(u"Config"_s, key).value_or(u"-"_s);
    }
};

TEST_F(ToolsTest, CodeBoxesFollowTheMandatoryBox)
{
    bool autTicked = false, autEnabled = true, autAfterUntick = true, autEnabledAfter = true;
    testsupport::driveModal([] { UTCONFIGAPP(false); },
        [&](QDialog* dlg) {
            auto* tabs = dlg->findChild<QTabWidget*>(u"id100"_s);
            tabs->setCurrentIndex(1);
            QWidget* page = tabs->widget(1);
            auto* oblig = page->findChild<QCheckBox*>(u"id101"_s);
            auto* aut = page->findChild<QCheckBox*>(u"id100"_s);
            autTicked = aut->isChecked();
            autEnabled = aut->isEnabled();
            QTest::mouseClick(oblig, Qt::LeftButton); // tick: automatic codes may be chosen
            QTest::mouseClick(oblig, Qt::LeftButton); // untick: they are switched off
            autAfterUntick = aut->isChecked();
            autEnabledAfter = aut->isEnabled();
            testsupport::pressButton(dlg, 1);
        });
    EXPECT_TRUE(autTicked);
    EXPECT_FALSE(autEnabled);
    EXPECT_FALSE(autAfterUntick);
    EXPECT_FALSE(autEnabledAfter);
    EXPECT_EQ(ini(u"CodAut"_s), u".F."_s);
    EXPECT_EQ(ini(u"CodOblig"_s), u".F."_s);
}

TEST_F(ToolsTest, MissingFolderIsRefusedAndTheDialogStaysOpen)
{
    bool stillOpen = false;
    const QString before = app->cDbfPath;
    testsupport::driveModal([] { UTCONFIGAPP(false); },
        [&](QDialog* dlg) {
            auto* data = dlg->findChild<QLineEdit*>(u"id100"_s);
            data->selectAll();
            QTest::keyClicks(data, folder + u"no-existe/"_s);
            testsupport::pressButton(dlg, 1);
            stillOpen = dlg->isVisible();
            testsupport::pressButton(dlg, 2);
        });
    EXPECT_TRUE(stillOpen);
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(answers.texts().last(), u"La ruta indicada no existe. Por favor, introduzca una correcta."_s);
    EXPECT_EQ(app->cDbfPath, before); // Cancel puts the member back
}

TEST_F(ToolsTest, AcceptWritesTheKeysAndPathsKeepTheirCase)
{
    const QString other = folder + u"Otra Carpeta/"_s;
    QDir().mkpath(other);
    testsupport::driveModal([] { UTCONFIGAPP(false); },
        [&](QDialog* dlg) {
            auto* pdf = dlg->findChild<QLineEdit*>(u"id108"_s);
            pdf->selectAll();
            QTest::keyClicks(pdf, other);
            testsupport::pressButton(dlg, 1);
        });
    EXPECT_EQ(app->cPdfPath, other);
    EXPECT_EQ(ini(u"Pdf"_s), other);
    EXPECT_EQ(ini(u"Dbf"_s), app->cDbfPath);
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_F(ToolsTest, ForcedCancelEndsTheProgram)
{
    app->Show();
    testsupport::waitUntil([&] { return app->oWndMain->firstDisplayDone(); });
    answers.clear();
    testsupport::driveModal([] { UTCONFIGAPP(true); }, [](QDialog* dlg) { testsupport::pressButton(dlg, 2); });
    EXPECT_EQ(answers.texts(),
        QStringList { u"El programa no podrá continuar mientras no corrija las rutas a los "
                      "archivos del programa."_s });
    EXPECT_TRUE(app->exiting());
    EXPECT_FALSE(app->oWndMain->isVisible());
}

// "..." chooses a folder from the keyboard; the focus then leaves it, so the
// next Enter accepts the dialog instead of opening the picker again.
TEST_F(ToolsTest, EnterAfterAPickAcceptsTheDialog)
{
    const QString other = folder + u"Elegida/"_s;
    QDir().mkpath(other);
    files.push(other);
    EXPECT_FALSE(testsupport::stillOpenAfterPickAndEnter([] { UTCONFIGAPP(false); }, 103));
    EXPECT_EQ(files.requests().size(), 1U);
    EXPECT_EQ(ini(u"Dbf"_s), other);
}

// Saving the settings while the disk refuses writes: the file keeps every
// old value (no key new and another old), the dialog stays open with the
// cause and the file named, and Aceptar saves once the disk takes writes.
TEST_F(ToolsTest, AFailedSaveKeepsTheOldFileAndTheDialogOpen)
{
    struct Case {
        const char* what;
        int error;
        QString cause;
    };
    const Case cases[] = {
        { "full disk", ENOSPC, u"el disco está lleno"_s },
        { "failing device", EIO, u"el disco ha dado un error de lectura o escritura"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        const QString other = folder + u"Otra "_s + QString::fromLatin1(c.what) + u'/';
        QDir().mkpath(other);
        const QByteArray before = testsupport::readFile(app->cIniFile);
        ASSERT_FALSE(before.isEmpty());
        const bool obligBefore = app->lCodOblig;
        bool stillOpen = false;
        QByteArray afterFailure;
        QStringList told;
        testsupport::driveModal([] { UTCONFIGAPP(false); },
            [&](QDialog* dlg) {
                auto* pdf = dlg->findChild<QLineEdit*>(u"id108"_s);
                pdf->selectAll();
                QTest::keyClicks(pdf, other);
                auto* tabs = dlg->findChild<QTabWidget*>(u"id100"_s);
                tabs->setCurrentIndex(1);
                QTest::mouseClick(tabs->widget(1)->findChild<QCheckBox*>(u"id101"_s), Qt::LeftButton);
                testsupport::PowerCut::failWrites(dir.path(), c.error);
                testsupport::pressButton(dlg, 1);
                testsupport::PowerCut::stop();
                stillOpen = dlg->isVisible();
                afterFailure = testsupport::readFile(app->cIniFile);
                told = answers.texts();
                testsupport::pressButton(dlg, 1);
            });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(afterFailure, before);
        EXPECT_EQ(told,
            QStringList { u"No se ha podido guardar la configuración en el fichero \""_s
                + QDir::toNativeSeparators(app->cIniFile) + u"\": "_s + c.cause
                + u".\r\n\r\nNo se ha cambiado nada en él. Corrija la causa y pulse Aceptar de nuevo, o pulse "
                  "Cancelar para dejar la configuración como estaba."_s });
        EXPECT_EQ(ini(u"Pdf"_s), other);
        EXPECT_EQ(ini(u"CodOblig"_s), obligBefore ? u".F."_s : u".T."_s); // the box was clicked once
        EXPECT_NE(testsupport::readFile(app->cIniFile), before);
        EXPECT_FALSE(QFile::exists(app->cIniFile + u".tmp~"_s));
    }
}

} // namespace
