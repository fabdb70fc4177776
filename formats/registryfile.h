#pragma once

#include "formats/regularfile.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The registry export file that stands in for HKEY_LOCAL_MACHINE where there is no registry: one text
// file in regedit's own format ("Windows Registry Editor Version 5.00", "[HKEY_LOCAL_MACHINE\software\VEK]",
// "\"ip\"=\"…\"", "\"sfzddl\"=dword:00000001"). Read as regedit exports it (UTF-16LE with a byte-order
// mark) or as UTF-8 with or without one, CR LF or LF line ends, key and value names case-insensitive.
// Both programs read it with this code; the client also writes it.
//
// How a file is read, as an import would read it:
// - the first line must be the header, else the file holds no keys;
// - blank lines and lines starting with ";" are passed over;
// - "[key]" opens a key (the hive may be left out), "[-key]" deletes the key and its subkeys; a line
//   that opens a bracket but does not close it opens no key: the values after it go nowhere until the
//   next key;
// - a key named twice is one key; the later entry of a value wins, "\"name\"=-" deletes it;
// - a string value is quoted with \\ and \" as escapes, a DWORD is dword: and up to eight hex digits;
//   other types (hex:, hex(2): …, wrapped over lines ending in a backslash) are values the programs do
//   not read, but they still replace an earlier entry of the same name;
// - a line that cannot be read (an unterminated string, a bad number, no "=") is passed over.
namespace vek::formats::registry {

// A registry file holds a handful of keys; anything far larger is not one.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// $VEKORA_REGISTRY, else $XDG_CONFIG_HOME/vekora/HKLM.reg ($HOME/.config when unset).
QString defaultFilePath();

// Reads the registry file at `path` within the bound, as formats::readRegularFile does.
FileState readFile(const QString& path, QByteArray* bytes);

enum class Kind {
    String,
    Dword,
    Other, // binary, expandable, multi-string …: kept in the file, not read
};

struct Value {
    Kind kind = Kind::String;
    QString text;    // String
    quint32 dword{}; // Dword
};

struct Key {
    QString name; // "HKEY_LOCAL_MACHINE\software\VEK", as the file spells it
    QList<QPair<QString, Value>> values;
};

// The key path as written in a section: below HKEY_LOCAL_MACHINE, without surrounding backslashes.
QString normalizeKey(const QString& key);

QList<Key> parse(const QByteArray& bytes);
// The value `name` of `key` (names case-insensitive), or nothing when either is missing.
std::optional<Value> find(const QList<Key>& keys, const QString& key, const QString& name);
bool hasKey(const QList<Key>& keys, const QString& key);
// The string value `name` of `key` in the file `bytes`; empty when it is missing or no string.
QString stringValue(const QByteArray& bytes, const QString& key, const QString& name);

QByteArray serialize(const QList<Key>& keys);
// The file `bytes` with the value `name` of `key` set to `value`: the value's line is replaced where the
// key holds it, else added at the end of the key, else the key is added at the end of the file;
// everything else is kept byte for byte, in the file's encoding and line ends. A text that is not a
// registry file gives a new file.
QByteArray rewrite(const QByteArray& bytes, const QString& key, const QString& name, const Value& value);
// The file `bytes` with `key` added at its end when the file does not hold it (as RegCreateKey does),
// else the file unchanged. Nothing for a text that is not a registry file: it is not ours to replace.
std::optional<QByteArray> withKey(const QByteArray& bytes, const QString& key);
// A new file that holds only the header and `key`.
QByteArray newFileWithKey(const QString& key);

} // namespace vek::formats::registry
