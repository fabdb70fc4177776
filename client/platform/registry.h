#pragma once

#include "formats/registryfile.h"

#include <QString>

#include <optional>

namespace vek::platform {

// HKEY_LOCAL_MACHINE: the live registry on Windows (filePath() names the hive). On Linux one text
// file in the registry's own export format ("Windows Registry Editor Version 5.00"), key and value
// names case-insensitive, written atomically; its path is $VEKORA_REGISTRY, else
// $XDG_CONFIG_HOME/vekora/HKLM.reg. The file is read as regedit exports it (UTF-16LE with a byte-order
// mark) or as UTF-8; a new file is written as UTF-8, an existing one keeps its encoding, line ends and
// every key, value and comment that a write does not replace. A missing, empty or corrupt file holds
// no keys. A path that is not a regular file (a FIFO, a device) is never opened for reading: it holds
// no keys and cannot be written. The file is read and rewritten by formats/registryfile.h, the code the
// updater reads it with.
namespace registry {

QString filePath();

// The values and the export format, shared with the updater (formats/registryfile.h).
using Kind = formats::registry::Kind;
using Value = formats::registry::Value;
using Key = formats::registry::Key;
using formats::registry::parse;
using formats::registry::rewrite;
using formats::registry::serialize;

// True when the key exists.
bool keyExists(const QString& key);
// The value (a string or a DWORD), or nothing when the key or the value is missing or the value is of
// another type.
std::optional<Value> read(const QString& key, const QString& name);
// Creates the key when needed and stores the value; false when the file cannot be written.
bool writeString(const QString& key, const QString& name, const QString& value);
bool writeDword(const QString& key, const QString& name, quint32 value);

} // namespace registry
} // namespace vek::platform
