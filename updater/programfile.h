#pragma once

#include <QByteArray>
#include <QString>

namespace vekupd {

// Writes `bytes` as the program file `path` without ever leaving it half written: the bytes go to a
// temporary file in the same folder, which is made executable and renamed over `path`. On failure the
// temporary file is removed, `path` is untouched and *error says why. On success the temporary files
// that earlier runs ended midway left beside `path` are removed too.
bool writeProgramFile(const QString& path, const QByteArray& bytes, QString* error);

// The same in two steps, for a caller that checks the written file before it takes the old one's
// place (the update service reads its version and signature first): stageProgramFile writes the
// temporary file and returns its path ("" on failure); commitProgramFile renames it over `path`, and
// discardProgramFile removes it.
QString stageProgramFile(const QString& path, const QByteArray& bytes, QString* error);
bool commitProgramFile(const QString& staged, const QString& path, QString* error);
void discardProgramFile(const QString& staged);

} // namespace vekupd
