/*
 * Sorts address text into forms. dottedQuad is tried first and parses the strict four-number form
 * into a 32-bit value, whose first byte separates unicast from the other ranges. Text that fails
 * it is checked as a host name, and anything else is invalid.
 */
#include "formats/hostaddress.h"

#include <QList>

namespace vek::formats {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Four decimal numbers of 0 to 255 without leading zeros, joined by dots.
bool dottedQuad(QStringView text, quint32* address)
{
    const auto parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (QStringView part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == QLatin1Char('0')))
            return false;
        int n = 0;
        for (QChar c : part) {
            if (!isDigit(c))
                return false;
            n = n * 10 + (c.unicode() - '0');
        }
        if (n > 255)
            return false;
        value = value << 8 | quint32(n);
    }
    *address = value;
    return true;
}

bool hostName(QStringView text)
{
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1); // the root's dot of a fully qualified name
    if (text.isEmpty() || text.size() > 253)
        return false;
    const auto labels = text.split(QLatin1Char('.'));
    for (QStringView label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.front() == QLatin1Char('-') || label.back() == QLatin1Char('-'))
            return false;
        for (QChar c : label)
            if (!isLetter(c) && !isDigit(c) && c != QLatin1Char('-'))
                return false;
    }
    // A last label of digits alone would be read as a number by resolvers ("127.1", "10.0.0.300").
    for (QChar c : labels.back())
        if (!isDigit(c))
            return true;
    return false;
}

} // namespace

HostForm hostForm(QStringView text)
{
    quint32 address = 0;
    if (dottedQuad(text, &address)) {
        const quint32 first = address >> 24;
        return first == 0 || first >= 224 ? HostForm::Ipv4Other : HostForm::Ipv4Unicast;
    }
    return hostName(text) ? HostForm::HostName : HostForm::Invalid;
}

bool isServerAddress(QStringView text)
{
    const HostForm form = hostForm(text);
    return form != HostForm::Invalid;
}

} // namespace vek::formats
