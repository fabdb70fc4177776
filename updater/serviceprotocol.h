#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// What p_vekupd and the update service say to each other over the service's named pipe: one JSON
// object a line, UTF-8, each line at most kMaxLine bytes.
//
//   p_vekupd:  {"request":"info"}       the prompt and change notes of the stored client
//              {"request":"upgrade"}    fetch, check and install the stored client
//   service:   {"event":"progress","step":"connect"|"read"|"check"|"write"}   while it works
//              {"event":"result","outcome":<one of Outcome>, "text":…, "yhts":…, "diff":…}   last
namespace vekupd::service {

inline constexpr qsizetype kMaxLine = 1024 * 1024;

// The pipe's name and the service's, as the installer registers it.
inline constexpr wchar_t kPipeName[] = L"\\\\.\\pipe\\VekoraUpdate";
inline constexpr wchar_t kServiceName[] = L"VekoraUpdate";

enum class Outcome {
    Connected,   // info: the stored client's texts follow (hasRow false: tbl_soft is empty)
    Unreachable, // the server is refused or cannot be reached: the connection box, unconnected
    QueryError,  // reading tbl_soft failed: the text is the driver's
    NoRow,       // upgrade: tbl_soft has no row
    Refused,     // upgrade: the stored program is no client of this machine, or not signed as required
    WriteFailed, // upgrade: the client's file could not be replaced; it is unchanged
    Upgraded,    // upgrade: the new client is in place
    BadRequest,
};

QString outcomeName(Outcome o);
Outcome outcomeFromName(const QString& name);

QByteArray line(const QJsonObject& message);
// One line's object; an empty object when it is no JSON object.
QJsonObject parseLine(const QByteArray& line);

QJsonObject progress(const QString& step);
QJsonObject result(Outcome outcome, const QString& text = {});

} // namespace vekupd::service
