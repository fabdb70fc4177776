#pragma once

#include <QByteArray>
#include <QString>

namespace vek::platform {

// The client's own files in its working folder (log.txt, the send page's tmp and tmp2), written in place
// of what they held. The folder and the name may have been prepared by someone else, so nothing is
// followed: on POSIX the folder must be the user's own and writable by no one else, and the name must be
// a regular file there or nothing (never a link, a FIFO or a device); on Windows the name must be a
// plain disk file or nothing (never a reparse point or a device). A file that is refused is not written,
// and one line on standard error says which file, which folder and why (once in a process for the
// same file, folder and reason).
// Returns whether the bytes were written.
bool writeWorkingFile(const QString& name, const QByteArray& bytes);

// The line that tells why `name` in the working folder was not written, on standard error, the first
// time only for each name, folder and reason. Used by the sides of writeWorkingFile.
void reportUnwrittenFile(const QString& name, const QString& reason);

} // namespace vek::platform
