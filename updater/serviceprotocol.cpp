/*
 * Builds and parses the pipe's messages, one compact JSON object a line, and maps outcomes to the
 * names they travel under through one table.
 */
#include "serviceprotocol.h"

#include <QJsonDocument>

namespace vekupd::service {

namespace {

struct Name {
    Outcome outcome;
    const char* name;
};

// There is one entry per Outcome, so the two lookups invert each other: NoRow ↔ "no-row".
constexpr Name kNames[] = {
    {Outcome::Connected, "connected"},     {Outcome::Unreachable, "unreachable"}, {Outcome::QueryError, "query-error"},
    {Outcome::NoRow, "no-row"},            {Outcome::Refused, "refused"},         {Outcome::WriteFailed, "write-failed"},
    {Outcome::Upgraded, "upgraded"},       {Outcome::BadRequest, "bad-request"},
};

} // namespace

QString outcomeName(Outcome o)
{
    for (const Name& n : kNames)
        if (n.outcome == o)
            return QLatin1String(n.name);
    return QStringLiteral("bad-request");
}

Outcome outcomeFromName(const QString& name)
{
    for (const Name& n : kNames)
        if (name == QLatin1String(n.name))
            return n.outcome;
    // An unlisted outcome or name falls back to bad-request in either direction.
    return Outcome::BadRequest;
}

QByteArray line(const QJsonObject& message)
{
    // Compact JSON escapes newlines inside strings, so the appended '\n' alone ends the line.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject parseLine(const QByteArray& line)
{
    // Trimming drops the line end; an array, empty input or broken input gives an empty object.
    const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed());
    return doc.isObject() ? doc.object() : QJsonObject();
}

QJsonObject progress(const QString& step)
{
    return {{QStringLiteral("event"), QStringLiteral("progress")}, {QStringLiteral("step"), step}};
}

QJsonObject result(Outcome outcome, const QString& text)
{
    return {{QStringLiteral("event"), QStringLiteral("result")},
            {QStringLiteral("outcome"), outcomeName(outcome)},
            {QStringLiteral("text"), text}};
}

} // namespace vekupd::service
