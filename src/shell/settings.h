// Settings access of the whole program (`GETINI`, `SETINI`) on the settings
// file "kestrova.ini" or another file named by the caller.
//
// A value is read in the type of its default: text as stored, a whole number
// through the private-profile integer read, a logical true exactly for ".T."
// in any case, a date through the date format. When the value read equals the
// default, the default is written back, so a missing key is created.
// Writing never stops the program: SETINI says whether the file was written,
// and a caller whose user must know (the settings dialog) tells it.
#pragma once

#include <QDate>
#include <QString>
#include <utility>
#include <vector>

// `file` empty: the program's own settings file (`cIniFile`).
QString GETINI(const QString& file, const QString& section, const QString& key, const QString& def);
int GETINI(const QString& file, const QString& section, const QString& key, int def);
bool GETINI(const QString& file, const QString& section, const QString& key, bool def);
QDate GETINI(const QString& file, const QString& section, const QString& key, const QDate& def);
QString GETINI(const QString& file, const QString& section, const QString& key, const char16_t* def);

bool SETINI(const QString& file, const QString& section, const QString& key, const QString& value);
bool SETINI(const QString& file, const QString& section, const QString& key, int value);
bool SETINI(const QString& file, const QString& section, const QString& key, bool value);
bool SETINI(const QString& file, const QString& section, const QString& key, const QDate& value);
bool SETINI(const QString& file, const QString& section, const QString& key, const char16_t* value);
// A number with decimals, written with that many decimals ("51.00").
bool SETINI(const QString& file, const QString& section, const QString& key, double value, int decimals);

// Writes the keys of one section in one write of the file (a synced
// temporary file renamed over it): all of them or, when the file could not
// be written, none. Empty when written; otherwise why not, as the end of a
// sentence ("el disco está lleno").
QString setIniKeys(const QString& file, const QString& section, const std::vector<std::pair<QString, QString>>& values);

// Direct private-profile calls on the program's settings file (or `file`):
// they never write anything back.
QString readIniString(const QString& file, const QString& section, const QString& key, const QString& def);
void writeIniString(const QString& file, const QString& section, const QString& key, const QString& value);
void deleteIniSection(const QString& file, const QString& section);

// The settings file that `file` names: the program's own when empty.
QString iniFileOf(const QString& file);

// A settings file that is not wholly text (kit::looksLikeText: a NUL, or
// control characters) is read for what can be read: a copy of it, byte for
// byte, goes aside under a dated name ("kestrova-ilegible-2026-12-16-024001.ini"),
// and the file keeps only its lines that are text, so that the keys still
// readable (the data folder, most of all) keep their values. A file none of
// whose lines sets anything (another file saved under its name) is emptied,
// and the program starts from its defaults. Nothing is changed in it until
// its copy is safe.
//
// `unreadable` says whether it was such a file; `readableSettings` how many
// section and key lines could be read, `unreadableLines` how many could
// not; `aside` is the copy's name, empty when it could not be made (`error`
// then says why, and the file is left as it was); `cleaned` whether the
// file now holds only its readable lines (when not, `error` says why).
struct SettingsSetAside {
    bool unreadable = false;
    int readableSettings = 0;
    int unreadableLines = 0;
    QString aside;
    bool cleaned = false;
    QString error;
};
SettingsSetAside setAsideUnreadableSettings(const QString& file);
