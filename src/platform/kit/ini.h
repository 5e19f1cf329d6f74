// Private-profile settings files ("kestrova.ini", "tips.ini") with the rules
// Windows applies to them: sections and keys match in any case, values are
// kept verbatim as Windows-1252 text, a missing file reads as empty.
//
// A file is read and parsed once and kept in memory; later reads cost no
// file access while the file is unchanged (its identity, size and times are
// checked, and a file read while it was still being changed is read again on
// its next use, since file times advance in coarse steps). A change made
// under another hand is therefore seen. A line over 1 MB (a hand-made one)
// is not held: only its first 64 KB and its place in the file are kept, its
// value is read from the file when asked for and a write copies it across,
// so such a line costs one pass over the file.
//
// Every write changes the copy in memory and writes it through: the whole
// file goes to a temporary file that is synced and renamed over the old one,
// so a crash leaves either the old or the new settings, never half a file. A
// file that cannot be written is reported through the return value only
// (settings never stop the program), and the copy in memory is then dropped.
//
// Thread-safety: none; the program uses it from the GUI thread only.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kit {

// Low-level private-profile calls on one file. They never write anything back.
class PrivateProfile {
public:
    explicit PrivateProfile(QString path);

    const QString& path() const { return path_; }

    // The value of a key, or nothing when the section or key is missing.
    std::optional<QString> read(const QString& section, const QString& key) const;
    // The value of a key, or `def` when missing.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // The leading whole number of a key's value (0 when it starts with no
    // digit), or `def` when the key is missing.
    int readInt(const QString& section, const QString& key, int def) const;
    // The key names of a section, in file order.
    QStringList keys(const QString& section) const;
    QStringList sections() const;

    // Creates file, section or key as needed; false when the file could not
    // be written (the old file is then untouched).
    bool write(const QString& section, const QString& key, const QString& value);
    // Sets several keys of one section in one write of the file: all of them
    // or, when the file could not be written, none (`error` then holds the
    // system's error, errno's value).
    bool writeAll(const QString& section, const std::vector<std::pair<QString, QString>>& values, int* error = nullptr);
    // Removes a key / a whole section; true also when there was nothing to remove.
    bool removeKey(const QString& section, const QString& key);
    bool removeSection(const QString& section);

    // How many times a settings file was read from disk in this process.
    static std::uint64_t TEST_fileReads();
    // Drops every copy kept in memory, as a new process would start.
    static void TEST_forgetFiles();

private:
    QString path_;
};

// Whether a settings file holds text a person could have written: false for
// one holding NUL bytes or more control characters than the odd stray one
// (a file overwritten by something else, or another file saved under its
// name), of which no line makes sense. A hand-edited file with odd lines is
// text, and so is a missing one. Reads at most the first 64 KB.
bool looksLikeText(const QString& path);

// The settings class of the program (`TIni`): typed reads whose value is
// written back when it equals the default, so a missing key is created.
class TIni {
public:
    // Adds ".ini" to a non-empty name that holds no dot.
    explicit TIni(const QString& fileName);

    const QString& fileName() const { return profile_.path(); }

    // Reads a key in the type of its default; see the .cpp for the rules.
    QString Get(const QString& section, const QString& key, const QString& def);
    QString Get(const QString& section, const QString& key, const char16_t* def)
    {
        return Get(section, key, QString::fromUtf16(def));
    }
    int Get(const QString& section, const QString& key, int def);
    bool Get(const QString& section, const QString& key, bool def);
    QDate Get(const QString& section, const QString& key, const QDate& def);

    // Writes a value as its text form; false when the file could not be written.
    bool Set(const QString& section, const QString& key, const QString& value);
    bool Set(const QString& section, const QString& key, const char16_t* value)
    {
        return Set(section, key, QString::fromUtf16(value));
    }
    bool Set(const QString& section, const QString& key, int value);
    bool Set(const QString& section, const QString& key, bool value);
    bool Set(const QString& section, const QString& key, const QDate& value);
    // A number with decimals, stored with that many decimals ("51.00").
    bool Set(const QString& section, const QString& key, double value, int decimals);

    PrivateProfile& profile() { return profile_; }

    // Text forms of the value types.
    static QString logicalText(bool value) { return value ? QStringLiteral(".T.") : QStringLiteral(".F."); }
    static QString dateText(const QDate& date);
    static QDate dateFromText(const QString& text);

private:
    PrivateProfile profile_;
};

} // namespace kit
