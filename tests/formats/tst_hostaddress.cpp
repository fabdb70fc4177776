// The reading of a host address: which texts count as a dotted IPv4 unicast address, as another IPv4
// address, as a host name to look up, or as nothing usable, and which may stand as a server.

#include "formats/hostaddress.h"

#include <QTest>

using vek::formats::HostForm;

// Registering HostForm with Qt's meta-type system lets QTest::addColumn<HostForm> and QFETCH carry
// the enum through the data table.
Q_DECLARE_METATYPE(HostForm)

class TstHostAddress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a text, the form hostForm must report for it, and whether isServerAddress
    // must accept it. In every row here, server is true exactly when the form is not Invalid, so
    // other IPv4 addresses such as multicast and broadcast may still stand as servers.
    void forms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<HostForm>("form");
        QTest::addColumn<bool>("server");
        // The short aliases keep each row on one line.
        const HostForm unicast = HostForm::Ipv4Unicast, other = HostForm::Ipv4Other, name = HostForm::HostName,
                       invalid = HostForm::Invalid;
        QTest::newRow("private address") << "10.0.0.5" << unicast << true;
        QTest::newRow("loopback") << "127.0.0.1" << unicast << true;
        // This row and the next fix the unicast range at both ends. Addresses starting with 0 or
        // with 224 and above fall to Ipv4Other.
        QTest::newRow("highest unicast") << "223.255.255.254" << unicast << true;
        QTest::newRow("first unicast") << "1.0.0.0" << unicast << true;
        QTest::newRow("this network") << "0.0.0.0" << other << true;
        QTest::newRow("this network, a host") << "0.1.2.3" << other << true;
        QTest::newRow("multicast") << "224.0.0.1" << other << true;
        QTest::newRow("reserved") << "240.0.0.1" << other << true;
        QTest::newRow("broadcast") << "255.255.255.255" << other << true;
        QTest::newRow("host name") << "db01.plant.local" << name << true;
        QTest::newRow("single label") << "localhost" << name << true;
        QTest::newRow("fully qualified") << "db01.plant.local." << name << true;
        QTest::newRow("digits in labels") << "3com.example" << name << true;
        // Only the full four-part dotted decimal is read as an address. Short, hexadecimal and
        // zero-led octets are refused, not read as some other address.
        QTest::newRow("short form") << "127.1" << invalid << false;
        QTest::newRow("hexadecimal") << "0x7f.0.0.2" << invalid << false;
        QTest::newRow("octal") << "0177.0.0.1" << invalid << false;
        QTest::newRow("leading zero") << "10.0.0.05" << invalid << false;
        QTest::newRow("octet above 255") << "10.0.0.256" << invalid << false;
        QTest::newRow("five parts") << "10.0.0.5.1" << invalid << false;
        QTest::newRow("IPv6 loopback") << "::1" << invalid << false;
        QTest::newRow("IPv4-mapped IPv6") << "::ffff:127.0.0.1" << invalid << false;
        // No trimming is done: a blank anywhere, even before a valid address, makes the text
        // Invalid.
        QTest::newRow("empty") << "" << invalid << false;
        QTest::newRow("blank") << " " << invalid << false;
        QTest::newRow("blank around") << " 10.0.0.5" << invalid << false;
        QTest::newRow("blank inside") << "a b" << invalid << false;
        // The separator, braces, equals sign and quote are refused wherever they stand, even after
        // a valid address.
        QTest::newRow("separator after address") << "127.0.0.1;x" << invalid << false;
        QTest::newRow("connection string") << "x;DRIVER={SQLite3};Database=/tmp/e.db" << invalid << false;
        QTest::newRow("braces") << "{x}" << invalid << false;
        QTest::newRow("equals sign") << "a=b" << invalid << false;
        QTest::newRow("quote") << "a'b" << invalid << false;
        // Labels take letters, digits and inner hyphens only. An empty label is refused, but one
        // trailing dot (the fully qualified form above) is accepted.
        QTest::newRow("underscore") << "db_01" << invalid << false;
        QTest::newRow("label starts with a hyphen") << "-db.plant" << invalid << false;
        QTest::newRow("empty label") << "db..plant" << invalid << false;
        // This row and the next pin the per-label limit: 64 characters are refused, 63 accepted.
        QTest::newRow("label of 64 characters") << QString(64, QLatin1Char('a')) + ".plant" << invalid << false;
        QTest::newRow("label of 63 characters") << QString(63, QLatin1Char('a')) + ".plant" << name << true;
        QTest::newRow("non-ASCII") << QStringLiteral("服务器") << invalid << false;
        // A port suffix makes the whole text Invalid, so the text must hold the host alone.
        QTest::newRow("port") << "10.0.0.5:1433" << invalid << false;
    }
    // Both functions are checked on the same text, so the form and the server answer cannot drift
    // apart.
    void forms()
    {
        QFETCH(QString, text);
        QFETCH(HostForm, form);
        QFETCH(bool, server);
        QCOMPARE(vek::formats::hostForm(text), form);
        QCOMPARE(vek::formats::isServerAddress(text), server);
    }
};

// The test creates no application object; both checks take only text.
QTEST_APPLESS_MAIN(TstHostAddress)
#include "tst_hostaddress.moc"
