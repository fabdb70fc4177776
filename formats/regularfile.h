#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vek::formats {

// What opening a file for reading found.
enum class FileState {
    Read,       // a regular file, opened (or read) within the bound
    Missing,    // nothing at the path
    Refused,    // there, but not a regular file, larger than the bound, or unreadable
};

// Every file the programs read (settings, registry file, animation, sound, their own executable) may
// be a FIFO, a device, a folder or endless. Only a regular file is opened, never blocking, and checked
// again once open (the path may have been replaced in between); a file larger than `maxBytes` is
// refused before anything is allocated. *error, when given, says why in the user's words.
FileState openRegularFile(const QString& path, qint64 maxBytes, QFile* file, QString* error = nullptr);

// Reads the whole regular file at `path`, at most `maxBytes` of it, as above. Nothing is kept in
// *bytes unless the result is Read.
FileState readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error = nullptr);

// Only looks: whether `path` is a regular file of at most `maxBytes`, for files that another component
// opens itself (the notice sound).
FileState checkRegularFile(const QString& path, qint64 maxBytes, QString* error = nullptr);

} // namespace vek::formats
