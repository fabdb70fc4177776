/*
 * Small system helpers: a braced upper-case GUID from QUuid, the first IPv4 address of the local
 * host name, and a rewrite of every line break to CR LF.
 */
#include "system.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QUuid>

namespace vek::platform {

QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString localIPv4Address()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    // Empty when the name resolves to no IPv4 address, or not at all.
    return {};
}

QString workstationLines(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            // A CR directly followed by LF counts as one break, so "a\r\nb" stays "a\r\nb" instead
            // of gaining a second break.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\r\n");
        } else if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace vek::platform
