#pragma once

#include <QString>

namespace vek::platform {

// The user's runtime folder, where the single-instance lock and the show-request socket live:
// $XDG_RUNTIME_DIR, or when that is not set <temporary folder>/runtime-<user>; made for the user alone
// when missing, as Qt does. It is used only when it is a folder of this user that no one else can
// write; otherwise the
// result is empty and *error says why (*candidate names the folder looked at, in either case). A folder that anyone could make first under a known name would
// let another user hold the lock, or listen in place of the client.
QString runtimeFolder(QString* error = nullptr, QString* candidate = nullptr);

} // namespace vek::platform
