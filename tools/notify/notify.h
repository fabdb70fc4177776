#pragma once

#include <QStringList>

namespace vek::notify {

// The tool's exit codes.
enum Exit : int {
    Sent = 0,             // stored, and every datagram sent (or none was due)
    Usage = 2,            // the command line or the subject cannot be used; nothing was done
    Unknown = 3,          // a recipient, department or sender is not in the address book; nothing stored
    DatabaseFailure = 4,  // the database failed; nothing stored
    NetworkFailure = 5,   // the rows are stored, datagrams to some online addresses could not be sent
    SettingsFailure = 6,  // the settings file cannot be read
};

// Runs the command line (the program's name first); returns the exit code.
int run(const QStringList& arguments);

} // namespace vek::notify
