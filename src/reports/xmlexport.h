// XML export of the tables (`GENXML`): every table of the data folder as one
// XML file in the XML folder, its structure first and then its records.
#pragma once

#include <QString>
#include <string>

// The command: window guard, the work under the wait message, the closing box.
void GENXML();

// Writes every XML file; returns the tables that could not be exported (an
// empty text when all were), one line each.
QString DOXML();

// Writes one table as XML into `xmlFile` (replaced only once complete);
// false with `error` set when the table cannot be read or the file written.
bool exportTableXml(const QString& dbfFile, const QString& xmlFile, QString* error = nullptr);

// A field's value as the export writes it: escaped, leading and trailing
// blanks removed (bytes stay Windows-1252).
std::string xmlValue(const std::string& value);

// Defines the entry point "GENXML".
void registerXmlEntries();
