#pragma once

#include <QString>
#include <QStringView>

// What an address taken from a row, a registry value or a settings file may be. Such text is written
// by people and other programs, so it is sorted here before anything connects to it or sends to it:
// only the plain dotted form of IPv4 ("10.0.0.5") counts as an address, never the short or hexadecimal
// forms the C library also accepts ("127.1", "0x7f.0.0.1"), and a name must be a host name in the
// sense of RFC 1123 (letters, digits and hyphens in dot-separated labels, not all digits at the end).
namespace vek::formats {

enum class HostForm {
    Ipv4Unicast, // an address one workstation answers to
    Ipv4Other,   // 0.0.0.0/8, 224.0.0.0 and above (multicast, reserved, broadcast)
    HostName,    // to be looked up
    Invalid,     // anything else: IPv6 forms, blanks, separators, an empty text
};

HostForm hostForm(QStringView text);

// Whether `text` may stand as the server in a connection string: a host name or a dotted IPv4
// address, and so none of ';', '{', '}', '=', blanks or quotes.
bool isServerAddress(QStringView text);

} // namespace vek::formats
