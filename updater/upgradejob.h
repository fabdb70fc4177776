#pragma once

#include "serviceprotocol.h"

#include <QJsonObject>
#include <QString>

#include <functional>

// The update service's work for one request, without the service around it (the pipe, the system
// account, the signature check and the log are the caller's): where the server comes from, what is
// read, checked and written.
//
// The server is the administrators' alone: [plant] server of vekora.ini in the programs' folder, or
// the machine's policy (formats/policy.h). The registry value "ip", which the login writes and any
// user may change, only has to agree with it: a value that names another server is refused.
namespace vekupd::service {

struct JobContext {
    QString folder;  // the programs' folder: vekora.ini and the client's file
    QString userIp;  // HKLM\SOFTWARE\VEK "ip" as it stands
    // Progress and the result go out here, in order.
    std::function<void(const QJsonObject&)> send;
    // Checks the staged program's signature against the publisher the settings require; "" when it
    // is signed by them, else why not. Called only when the settings name a publisher.
    std::function<QString(const QString& staged, const QString& publisher)> verifySignature;
    // The file version "a.b.c.d" of a program file, "" when it has none.
    std::function<QString(const QString& path)> fileVersion;
};

// What the log keeps of a request.
struct JobRecord {
    QString request;
    QString server;
    QString userIp;
    QString oldVersion;
    QString newVersion;
    QString sha256;
    Outcome outcome = Outcome::BadRequest;
    QString detail; // why, in the administrators' words
};

// The client's file in `folder`.
QString clientPath(const QString& folder);

// Runs `request` ("info" or "upgrade"); the last message sent is the result.
JobRecord runJob(const QString& request, const JobContext& context);

// The log's line of a request: tab-separated name=value fields, with the time and the user first.
QString logLine(const QString& when, const QString& user, const JobRecord& r);

} // namespace vekupd::service
