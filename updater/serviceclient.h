#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

// p_vekupd's side of the update service (serviceprotocol.h). Where the service is installed (the
// Windows package installs it), the updater leaves the download, the check and the write to it: the
// program folder is closed to the workstation's users, and the service runs as the system account.
// Elsewhere (a folder laid out by hand, a developer's machine, Linux) the updater does the work itself.
namespace vekupd::service {

// Whether the service is installed on this machine.
bool installed();

// Sends `request` and waits for the result, starting the service when it is stopped; each progress
// message goes to `onProgress` (on the calling thread) as it comes. An empty object and *error when
// the service cannot be reached or broke off.
QJsonObject call(const QString& request, const std::function<void(const QJsonObject&)>& onProgress, QString* error);

} // namespace vekupd::service
