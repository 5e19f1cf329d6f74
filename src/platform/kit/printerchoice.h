// Which printer the program prints on. The system's default printer when it
// has one. Without one, printers may still be installed: the user picks one
// of them once, the choice is remembered (the program gives where), and it
// serves until it is uninstalled or the system gets a default. Only with no
// printer installed at all is there nothing to print on.
//
// GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QPrinterInfo;

namespace kit {

// The printers the system has: their names and its default ("" for none).
struct InstalledPrinters {
    QStringList names;
    QString defaultName;
};

// Where the choice is kept between runs; the program sets it (an empty read
// or write keeps nothing).
struct PrinterMemory {
    std::function<QString()> read;
    std::function<void(const QString&)> write;
};
void setPrinterMemory(PrinterMemory memory);

// Asks the user to pick one of `names`, `current` preselected; the chosen
// name, or an empty text when the user cancels.
using PrinterPicker = std::function<QString(const QStringList& names, const QString& current)>;
// Installs the picker used from now on (tests); an empty function restores
// the list dialog. Returns the previous one.
PrinterPicker setPrinterPicker(PrinterPicker picker);
// Installs where the installed printers are read from (tests); an empty
// function restores the system's (Qt's printer list). Returns the previous.
using PrinterList = std::function<InstalledPrinters()>;
PrinterList setPrinterList(PrinterList list);

// The name of the printer to print on, as the header says; empty when there
// is none, or when the user cancelled the choice (then choiceDeclined()).
QString chosenPrinterName();
// The same as a printer description; a null one when there is none.
QPrinterInfo chosenPrinter();
// True when the last choice ended with the user cancelling it: there are
// printers, the user just printed on none of them.
bool printerChoiceDeclined();

} // namespace kit
