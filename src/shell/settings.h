// Settings access of the whole program (`GETINI`, `SETINI`) on the settings
// file "kestrova.ini" or another file named by the caller.
//
// A value is read in the type of its default: text as stored, a whole number
// through the private-profile integer read, a logical true exactly for ".T."
// in any case, a date through the date format. When the value read equals the
// default, the default is written back, so a missing key is created.
// Writing never stops the program: a file that cannot be written is ignored.
#pragma once

#include <QDate>
#include <QString>

// `file` empty: the program's own settings file (`cIniFile`).
QString GETINI(const QString& file, const QString& section, const QString& key, const QString& def);
int GETINI(const QString& file, const QString& section, const QString& key, int def);
bool GETINI(const QString& file, const QString& section, const QString& key, bool def);
QDate GETINI(const QString& file, const QString& section, const QString& key, const QDate& def);
QString GETINI(const QString& file, const QString& section, const QString& key, const char16_t* def);

void SETINI(const QString& file, const QString& section, const QString& key, const QString& value);
void SETINI(const QString& file, const QString& section, const QString& key, int value);
void SETINI(const QString& file, const QString& section, const QString& key, bool value);
void SETINI(const QString& file, const QString& section, const QString& key, const QDate& value);
void SETINI(const QString& file, const QString& section, const QString& key, const char16_t* value);
// A number with decimals, written with that many decimals ("51.00").
void SETINI(const QString& file, const QString& section, const QString& key, double value, int decimals);

// Direct private-profile calls on the program's settings file (or `file`):
// they never write anything back.
QString readIniString(const QString& file, const QString& section, const QString& key, const QString& def);
void writeIniString(const QString& file, const QString& section, const QString& key, const QString& value);
void deleteIniSection(const QString& file, const QString& section);

// The settings file that `file` names: the program's own when empty.
QString iniFileOf(const QString& file);

// A settings file that is not text (kit::looksLikeText) is moved aside,
// beside it, under a dated name ("kestrova-ilegible-2026-12-16-024001.ini"),
// so that the program starts from its defaults and writes a new file rather
// than adding its keys to what nobody can read. `unreadable` says whether it
// was such a file; `aside` is the name it now has, empty when it could not
// be moved (`error` then says why).
struct SettingsSetAside {
    bool unreadable = false;
    QString aside;
    QString error;
};
SettingsSetAside setAsideUnreadableSettings(const QString& file);
