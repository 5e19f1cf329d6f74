#include "shell/configapp.h"

#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/folder.h"
#include "platform/kit/get.h"
#include "platform/kit/ini.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/msgbox.h"
#include "shell/paths.h"
#include "shell/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <vector>

namespace {

// Longest path the folder fields take.
constexpr int kPathWidth = 255;

bool folderExists(const QString& path) { return QFileInfo(nativePath(path.trimmed())).isDir(); }

bool validFolder(kit::TGet& field)
{
    if (folderExists(field.text()))
        return true;
    MSGSTOP(QStringLiteral("La ruta indicada no existe. Por favor, introduzca una correcta."));
    return false;
}

} // namespace

void UTCONFIGAPP(bool forced)
{
    if (MODALSOBREFSDI())
        return;
    TApplication* app = OAPP();
    if (!app)
        return;
    // The fields edit the application's members; Cancel puts them back.
    const QString before[] = { app->cDbfPath, app->cKvrPath, app->cZipPath, app->cXMLPath, app->cPdfPath };
    const bool beforeCodes[] = { app->lCodOblig, app->lCodAut, app->lCodZero };

    kit::TDialog dlg(QStringLiteral("UT_CONFIGAPP"), nullptr, QStringLiteral("Configuración del programa"));
    if (!dlg.isValid())
        return;
    kit::TFolder folder(100, &dlg, { QStringLiteral("&Directorios"), QStringLiteral("&Valores por defecto") },
        { QStringLiteral("UT_CONFIGAPP_A"), QStringLiteral("UT_CONFIGAPP_B") });

    // Page 1: the folders in the order their checks run. Paths keep their
    // case: on this system an upper-cased path is another path.
    struct FolderField {
        int id;
        int button;
        QString* member;
    };
    const FolderField fields[] = {
        { 100, 103, &app->cDbfPath },
        { 101, 104, &app->cKvrPath },
        { 102, 105, &app->cZipPath },
        { 106, 107, &app->cXMLPath },
        { 108, 109, &app->cPdfPath },
    };
    QWidget* page1 = folder.page(0);
    std::vector<std::unique_ptr<kit::TGet>> gets;
    std::vector<std::unique_ptr<kit::TButton>> buttons;
    for (const FolderField& f : fields) {
        auto get = std::make_unique<kit::TGet>(f.id, page1, kit::bind(*f.member));
        get->setWidth(kPathWidth);
        get->setValid([](kit::TGet& g) { return validFolder(g); });
        kit::TGet* raw = get.get();
        auto button = std::make_unique<kit::TButton>(f.button, page1, [raw, &dlg] {
            bool chosen = false;
            GETDIR(raw->edit(), [&chosen](QWidget* parent, const QString& start) {
                const QString folder = kit::chooseFolder(QString(), start, parent->window());
                chosen = !folder.isEmpty();
                return folder;
            });
            raw->setText(raw->edit()->text());
            // Chosen: the focus leaves "...", so Enter accepts the dialog
            // rather than opening the picker again.
            if (chosen)
                dlg.control<QPushButton>(1)->setFocus(Qt::OtherFocusReason);
        });
        button->setToolTip(QStringLiteral("selecc. directorio"));
        gets.push_back(std::move(get));
        buttons.push_back(std::move(button));
    }

    // Page 2: the code options. Automatic codes only make sense while codes
    // are mandatory.
    QWidget* page2 = folder.page(1);
    kit::TCheckBox oblig(101, page2, kit::bind(app->lCodOblig));
    kit::TCheckBox aut(100, page2, kit::bind(app->lCodAut));
    kit::TCheckBox zero(102, page2, kit::bind(app->lCodZero));
    aut.setEnabled(app->lCodOblig);
    oblig.setChange([&] {
        if (!app->lCodOblig) {
            app->lCodAut = false;
            aut.refresh();
        }
        aut.setEnabled(app->lCodOblig);
    });

    kit::TButton ok(1, &dlg, [&] {
        for (auto& g : gets) {
            if (!g->runValid()) {
                folder.showPageOf(g->edit());
                g->setFocus();
                return;
            }
        }
        for (QString* member : { &app->cDbfPath, &app->cKvrPath, &app->cZipPath, &app->cXMLPath, &app->cPdfPath })
            *member = member->trimmed();
        // Every key in one write of the file: a failure leaves the old
        // settings whole, and the dialog stays open to try again or cancel.
        const QString failed = setIniKeys(app->cIniFile, QStringLiteral("Config"),
            {
                { QStringLiteral("Dbf"), app->cDbfPath },
                { QStringLiteral("Kvr"), app->cKvrPath },
                { QStringLiteral("Zip"), app->cZipPath },
                { QStringLiteral("Xml"), app->cXMLPath },
                { QStringLiteral("Pdf"), app->cPdfPath },
                { QStringLiteral("CodOblig"), kit::TIni::logicalText(app->lCodOblig) },
                { QStringLiteral("CodAut"), kit::TIni::logicalText(app->lCodAut) },
                { QStringLiteral("CodZero"), kit::TIni::logicalText(app->lCodZero) },
            });
        if (!failed.isEmpty()) {
            MSGSTOP(QStringLiteral("No se ha podido guardar la configuración en el fichero \"")
                + QDir::toNativeSeparators(app->cIniFile) + QStringLiteral("\": ") + failed
                + QStringLiteral(".\r\n\r\nNo se ha cambiado nada en él. Corrija la causa y pulse Aceptar de "
                                 "nuevo, o pulse Cancelar para dejar la configuración como estaba."));
            return;
        }
        dlg.accept();
    });
    kit::TButton cancel(2, &dlg);
    cancel.setCancel(true);

    if (dlg.activate() == QDialog::Accepted)
        return;

    app->cDbfPath = before[0];
    app->cKvrPath = before[1];
    app->cZipPath = before[2];
    app->cXMLPath = before[3];
    app->cPdfPath = before[4];
    app->lCodOblig = beforeCodes[0];
    app->lCodAut = beforeCodes[1];
    app->lCodZero = beforeCodes[2];
    if (forced) {
        MSGSTOP(QStringLiteral("El programa no podrá continuar mientras no corrija las rutas a los archivos del "
                               "programa."));
        app->ExitFromSource();
    }
}

void registerConfigEntries()
{
    defineEntry(QStringLiteral("UTCONFIGAPP"), [](const QVariantList& args) {
        UTCONFIGAPP(args.value(0).toBool());
        return QVariant();
    });
}
