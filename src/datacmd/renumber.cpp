#include "datacmd/renumber.h"

#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "datacmd/rebuild.h"
#include "datacmd/reindex.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/guard.h"
#include "shell/msgbox.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <cstdio>
#include <map>

namespace {

struct Step {
    const char16_t* label;
    const char* alias;
    const char* field;
};

const Step kSteps[] = {
    { u"Libros", "LI", "LICODIGO" },
    { u"Discos", "MU", "MUCODIGO" },
    { u"Software", "SO", "SOCODIGO" },
    { u"Videos", "VI", "VINUMERO" },
};

std::string code(unsigned n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%010u", n);
    return buf;
}

std::string trimmed(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

// Gives every visible record of the table a new code in record order; the
// old codes are returned (first record of each old code -> its new code).
bool renumber(dbf::Table& t, const char* field, std::map<std::string, std::string>* oldToNew)
{
    const int f = t.fieldIndex(field);
    if (f < 0 || !t.selectOrder(0).ok())
        return false;
    unsigned n = 0;
    for (dbf::Status s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1)) {
        const std::string fresh = code(++n);
        if (oldToNew)
            oldToNew->emplace(trimmed(t.text(f)), fresh);
        if (!t.putText(f, fresh).ok())
            return false;
    }
    return t.commit().ok();
}

} // namespace

bool renumberItemCodes(QProgressBar* meter, QLabel* text)
{
    if (meter) {
        meter->setRange(0, 4);
        meter->setValue(0);
    }
    int step = 0;
    for (const Step& s : kSteps) {
        if (text)
            text->setText(QString::fromUtf16(s.label));
        kit::pumpEvents();
        dbf::Table* t = data::workAreas().find(s.alias);
        if (!t)
            return false;
        // A disc's tracks name it by its code: they follow it to its new code.
        // Tracks of a code several discs shared stay with the first of them.
        std::map<std::string, std::string> discCodes;
        if (!renumber(*t, s.field, std::string_view(s.alias) == "MU" ? &discCodes : nullptr))
            return false;
        if (!discCodes.empty()) {
            dbf::Table* tracks = data::workAreas().find("CD");
            const int f = tracks ? tracks->fieldIndex("CDMUCODIGO") : -1;
            if (f < 0 || !tracks->selectOrder(0).ok())
                return false;
            for (dbf::Status st = tracks->goTop(); st.ok() && !tracks->eof(); st = tracks->skip(1)) {
                const auto it = discCodes.find(trimmed(tracks->text(f)));
                if (it != discCodes.end() && !tracks->putText(f, it->second).ok())
                    return false;
            }
            if (!tracks->commit().ok())
                return false;
        }
        if (meter)
            meter->setValue(++step);
    }
    return true;
}

void UTREORDENARCODIGOS()
{
    if (MODALSOBREFSDI())
        return;
    TApplication* app = OAPP();
    if (!app)
        return;
    kit::TDialog dlg(QStringLiteral("UT_CODIGOS"), nullptr, QStringLiteral("Reordenar códigos de ejemplares"));
    if (!dlg.isValid())
        return;
    if (auto* memo = dlg.control<QPlainTextEdit>(100))
        memo->setPlainText(QStringLiteral(
            "Al reordenar los códigos de sus ejemplares conseguirá, de forma automática, que todos los ejemplares "
            "de cada colección tengan códigos únicos: 0000000001, 0000000002, 0000000003...\n\nEsta herramienta es "
            "útil para los usuarios que nunca se han preocupado de asignar códigos únicos a sus ejemplares cuando "
            "no era obligatorio hacerlo en Kestrova.\nTenga en cuenta que este proceso es irreversible."));
    kit::TButton ok(1, &dlg, [&] { dlg.accept(); });
    kit::TButton cancel(2, &dlg);
    cancel.setCancel(true);
    if (dlg.activate() != QDialog::Accepted)
        return;

    bool opened = false;
    bool done = false;
    kit::ProgressDialog progress(kit::languageTemplate(QStringLiteral("UT_PROGRESS"), app->cLanguage), nullptr,
                                 app->cAppName);
    if (auto* bmp = progress.control<QLabel>(111))
        bmp->setPixmap(kit::bitmap(QStringLiteral("bb_index")));
    progress.setText(99, QStringLiteral("Reordenando códigos..."));
    progress.setText(100, QString());
    progress.run([&] {
        opened = DB_OPENALL();
        if (!opened)
            return;
        const WaitCursor wait;
        done = renumberItemCodes(progress.meter(101), progress.control<QLabel>(100));
        DBCLOSEALL();
    });
    if (!opened)
        return;
    if (!done) {
        MSGSTOP(QStringLiteral("No se han podido reordenar los códigos."));
        return;
    }
    MSGINFO(QStringLiteral("Códigos reordenados con éxito."));
    if (UT_ACTUALIZAR())
        UT_INDEXAR(false);
}
