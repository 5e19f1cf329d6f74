// The printer choice: the default, the remembered one, or the user's pick.
#include "platform/kit/printerchoice.h"

#include "platform/kit/mainwindow.h"

#include <QApplication>
#include <QInputDialog>
#include <QPrinterInfo>
#include <algorithm>

namespace kit {

namespace {

// Shared by every function in this file. The hooks stay until replaced, while declined is cleared
// at each chosenPrinterName call and set only when a pick ends with no usable name.
struct ChoiceState {
    PrinterMemory memory;
    PrinterPicker picker;
    PrinterList list;
    bool declined = false;
};

ChoiceState& state()
{
    static ChoiceState s;
    return s;
}

InstalledPrinters systemPrinters()
{
    InstalledPrinters p;
    p.names = QPrinterInfo::availablePrinterNames();
    p.defaultName = QPrinterInfo::defaultPrinterName();
    return p;
}

// The dialog is parented to an open modal widget so that it stacks above it, else to the main
// window. indexOf gives -1 for an empty or unlisted name, which max turns into 0, so the first
// printer is preselected. A cancelled dialog leaves ok false and returns an empty text.
QString askUser(const QStringList& names, const QString& current)
{
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = mainWindow();
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, QStringLiteral("Impresora"),
        QStringLiteral("No hay ninguna impresora predeterminada.\nElija la impresora en que desea imprimir:"), names,
        std::max(0, static_cast<int>(names.indexOf(current))), false, &ok);
    return ok ? chosen : QString();
}

} // namespace

void setPrinterMemory(PrinterMemory memory) { state().memory = std::move(memory); }

PrinterPicker setPrinterPicker(PrinterPicker picker)
{
    PrinterPicker previous = std::move(state().picker);
    state().picker = std::move(picker);
    return previous;
}

PrinterList setPrinterList(PrinterList list)
{
    PrinterList previous = std::move(state().list);
    state().list = std::move(list);
    return previous;
}

// Checked in this order: a listed default, no printers (empty, not declined), a single printer
// (used without asking or remembering), a still-installed remembered name, then the picker. For
// example, names {A, B}, no default and "B" remembered gives B with no dialog. Only a picked name
// that is still installed is stored.
QString chosenPrinterName()
{
    ChoiceState& s = state();
    s.declined = false;
    const InstalledPrinters installed = s.list ? s.list() : systemPrinters();
    if (!installed.defaultName.isEmpty() && installed.names.contains(installed.defaultName))
        return installed.defaultName;
    if (installed.names.isEmpty())
        return {};
    if (installed.names.size() == 1)
        return installed.names.front();
    const QString remembered = s.memory.read ? s.memory.read().trimmed() : QString();
    if (!remembered.isEmpty() && installed.names.contains(remembered))
        return remembered;
    const QString chosen = s.picker ? s.picker(installed.names, remembered) : askUser(installed.names, remembered);
    if (chosen.isEmpty() || !installed.names.contains(chosen)) {
        s.declined = true;
        return {};
    }
    if (s.memory.write)
        s.memory.write(chosen);
    return chosen;
}

QPrinterInfo chosenPrinter()
{
    const QString name = chosenPrinterName();
    // An empty name yields a default-constructed, null QPrinterInfo, not a lookup of "".
    return name.isEmpty() ? QPrinterInfo() : QPrinterInfo::printerInfo(name);
}

bool printerChoiceDeclined() { return state().declined; }

} // namespace kit
