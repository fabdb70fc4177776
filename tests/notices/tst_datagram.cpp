// Notice datagrams: the receiver's reading of any bytes, the bytes the senders write, and where a
// sender sends them: dotted IPv4 unicast addresses at once, host names once looked up away from the
// calling thread, and nothing to any other address.

#include "core/datagram.h"
#include "core/db/vekerror.h"
#include "testworld.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

using namespace vek::notices;

namespace {

// A port of this machine listened on for IPv4 at every address (loopback, broadcast, multicast to all
// hosts) and on the IPv6 loopback: a datagram sent to the port anywhere here is seen.
struct Listeners {
    QUdpSocket v4, v6;
    quint16 port = freeUdpPort();
    bool bound() { return v4.bind(QHostAddress::AnyIPv4, port) && v6.bind(QHostAddress::LocalHostIPv6, port); }
    QList<QByteArray> received(int expected)
    {
        QList<QByteArray> all = receiveDatagrams(v4, expected);
        all += receiveDatagrams(v6, 0);
        return all;
    }
};

} // namespace

Q_DECLARE_METATYPE(std::optional<ShowNotice>)

class TstDatagram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("body");
        QTest::newRow("send page") << "show|通知|消息|明天检修" << true << "通知" << "消息" << "    明天检修";
        QTest::newRow("bar in the body") << "show|a|b|c|d||e" << true << "a" << "b" << "    c|d||e";
        QTest::newRow("three separators only") << "show|||" << true << "" << "" << "    ";
        QTest::newRow("one field") << "show|only" << true << "" << "" << "    only";
        QTest::newRow("two fields") << "show|cap|text" << true << "cap" << "" << "    text";
        QTest::newRow("empty") << "" << false << "" << "" << "";
        QTest::newRow("bare verb") << "show" << false << "" << "" << "";
        QTest::newRow("capitals") << "SHOW|a|b|c" << false << "" << "" << "";
        QTest::newRow("update datagram") << "update|sbgl|10231" << false << "" << "" << "";
        QTest::newRow("blank before the verb") << " show|a|b|c" << false << "" << "" << "";
        QTest::newRow("no separators") << "hello world" << false << "" << "" << "";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QFETCH(QString, caption);
        QFETCH(QString, heading);
        QFETCH(QString, body);
        const auto n = parseShow(text);
        QCOMPARE(n.has_value(), shown);
        if (n) {
            QCOMPARE(n->caption, caption);
            QCOMPARE(n->heading, heading);
            QCOMPARE(n->body, body);
        }
    }

    void senderBytesAreGbk()
    {
        QCOMPARE(showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("it's 100%")),
                 QByteArray("show|\xcd\xa8\xd6\xaa|\xcf\xfb\xcf\xa2|it's 100%"));
        QCOMPARE(updateDatagram(QStringLiteral("10231")), QByteArray("update|sbgl|10231"));
        QCOMPARE(fromGbk(showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("锅炉"))),
                 QStringLiteral("show|通知|消息|锅炉"));
    }

    // Only the first 1024 bytes are text; a double-byte character cut there is dropped whole.
    void textLimit()
    {
        const QByteArray han = toGbk(QStringLiteral("汉"));
        QCOMPARE(han.size(), 2);
        QByteArray odd = "show|c|h|" + QByteArray(1023 - 9, 'x') + han + han; // a character starts at byte 1023
        QCOMPARE(odd.size(), 1027);
        const QString t = fromGbk(odd, kTextLimit);
        QCOMPARE(t, QStringLiteral("show|c|h|") + QString(1023 - 9, QLatin1Char('x')));
        QByteArray even = "show|c|h|" + QByteArray(1024 - 9 - 2, 'x') + han + han;
        QCOMPARE(fromGbk(even, kTextLimit), QStringLiteral("show|c|h|") + QString(1024 - 11, QLatin1Char('x')) + QStringLiteral("汉"));
        QCOMPARE(fromGbk(QByteArray(2000, 'a'), kTextLimit).size(), 1024);
    }

    // A dotted IPv4 unicast address gets the datagram at once, a host name once it has been looked up;
    // every other address is refused with the send's error and gets nothing.
    void addresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("arrives");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("loopback, blanks around") << " 127.0.0.1 " << true;
        QTest::newRow("host name") << "localhost" << true;
        QTest::newRow("short form") << "127.1" << false;
        QTest::newRow("hexadecimal") << "0x7f.0.0.1" << false;
        QTest::newRow("octal") << "0177.0.0.1" << false;
        QTest::newRow("IPv6 loopback") << "::1" << false;
        QTest::newRow("IPv4-mapped IPv6") << "::ffff:127.0.0.1" << false;
        QTest::newRow("this network") << "0.0.0.0" << false;
        QTest::newRow("broadcast") << "255.255.255.255" << false;
        QTest::newRow("multicast") << "224.0.0.1" << false;
        QTest::newRow("separator after the address") << "127.0.0.1;x" << false;
        QTest::newRow("blank") << " " << false;
    }
    void addresses()
    {
        QFETCH(QString, host);
        QFETCH(bool, arrives);
        Listeners at;
        QVERIFY(at.bound());
        QStringList failures;
        UdpClient client;
        client.setFailedHook([&](const QString& h, const QString& error) { failures << h + QLatin1Char('\t') + error; });
        const QByteArray payload = showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), host);
        const QString error = errorOf([&] { client.send(host, at.port, payload); });
        if (arrives) {
            QCOMPARE(error, QStringLiteral("(no error)"));
            QTRY_VERIFY_WITH_TIMEOUT(at.v4.hasPendingDatagrams() || !failures.isEmpty(), 30000);
            QCOMPARE(failures, QStringList());
            QCOMPARE(at.received(1), QList<QByteArray>{payload});
            QCOMPARE(client.pendingLookups(), 0);
        } else {
            QCOMPARE(error, QStringLiteral("地址 %1 不是单播 IPv4 地址，未发送通知").arg(host));
            QCOMPARE(client.pendingLookups(), 0);
            QCOMPARE(at.received(0), QList<QByteArray>());
            QCOMPARE(failures, QStringList());
        }
    }

    // A host name is never looked up on the calling thread: the send returns with the lookup under way
    // and the datagram waiting, the thread's event loop goes on, and a name that has no address is
    // told later through the hook, naming the host; nothing is sent.
    void hostNameIsLookedUpLater()
    {
        Listeners at;
        QVERIFY(at.bound());
        QStringList failures;
        UdpClient client;
        client.setFailedHook([&](const QString& h, const QString& error) { failures << h + QLatin1Char('\t') + error; });
        bool settled = false;
        client.setSettledHook([&] { settled = true; });
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        QCOMPARE(errorOf([&] { client.send(QStringLiteral("vek-notice.invalid"), at.port, "show|a|b|c"); }), QStringLiteral("(no error)"));
        QCOMPARE(client.pendingLookups(), 1);
        QVERIFY(failures.isEmpty());
        QVERIFY(!turned); // the send returned without running the event loop
        QTRY_VERIFY_WITH_TIMEOUT(turned, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 30000);
        QVERIFY2(failures.first().startsWith(QStringLiteral("vek-notice.invalid\t")), qPrintable(failures.first()));
        QVERIFY2(failures.first().contains(QStringLiteral("vek-notice.invalid，未发送通知")) ||
                     failures.first().contains(QStringLiteral("无法解析地址 vek-notice.invalid")),
                 qPrintable(failures.first()));
        QVERIFY(settled);
        QCOMPARE(client.pendingLookups(), 0);
        QCOMPARE(at.received(0), QList<QByteArray>());
    }

    // A client destroyed while a lookup is under way drops it: the answer reaches nobody and nothing is
    // sent.
    void destroyedWhileLookingUp()
    {
        Listeners at;
        QVERIFY(at.bound());
        int failures = 0;
        auto client = std::make_unique<UdpClient>();
        client->setFailedHook([&](const QString&, const QString&) { ++failures; });
        client->send(QStringLiteral("localhost"), at.port, "show|a|b|c");
        QCOMPARE(client->pendingLookups(), 1);
        client.reset();
        // An answer for the same name, looked up after the dropped one, has come back.
        bool answered = false;
        QObject context;
        QHostInfo::lookupHost(QStringLiteral("localhost"), &context, [&](const QHostInfo&) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
        QCOMPARE(at.received(0), QList<QByteArray>());
        QCOMPARE(failures, 0);
    }

    void invalidBytesNeverCrash()
    {
        QByteArray junk;
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 131 + 7) & 0xff));
        const QString t = fromGbk(junk, kTextLimit);
        QVERIFY(!t.isEmpty());
        parseShow(t);
        QCOMPARE(fromGbk(QByteArray("show|\xff\xff|x"), kTextLimit).left(5), QStringLiteral("show|"));
    }
};

QTEST_GUILESS_MAIN(TstDatagram)
#include "tst_datagram.moc"
