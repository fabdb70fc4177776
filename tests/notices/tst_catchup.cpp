// The catch-up's choice of what to pop up: rows that appeared since the last reading and whose datagram
// was not shown, each once, with the datagram its own sender would have sent.

#include "core/catchup.h"
#include "core/datagram.h"

#include <QTest>

using vek::notices::CatchUp;
using Row = CatchUp::Row;

namespace {

Row notice(const QString& bh, const QString& subject, const QString& system = QStringLiteral("消息"))
{
    return {bh, system, QStringLiteral("通知"), subject, subject};
}

// What the pop-up shows of a datagram: caption, heading and body.
QStringList shown(const QByteArray& datagram)
{
    const auto n = vek::notices::parseShow(vek::notices::fromGbk(datagram, vek::notices::kTextLimit));
    return n ? QStringList{n->caption, n->heading, n->body} : QStringList{};
}

QList<QStringList> shownAll(const QList<QByteArray>& datagrams)
{
    QList<QStringList> out;
    for (const QByteArray& d : datagrams)
        out << shown(d);
    return out;
}

} // namespace

class TstCatchUp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What waits at the first reading is the browser's; a row that appears later without its datagram
    // pops up once, and never again however often the rows are read.
    void newRowsPopUpOnce()
    {
        CatchUp c;
        QVERIFY(c.check({notice(QStringLiteral("{A}"), QStringLiteral("早会"))}).isEmpty());
        QVERIFY(c.started());
        const QList<Row> later{notice(QStringLiteral("{A}"), QStringLiteral("早会")), notice(QStringLiteral("{B}"), QStringLiteral("停机检修"))};
        QCOMPARE(shownAll(c.check(later)), (QList<QStringList>{{"通知", "消息", "    停机检修"}}));
        QVERIFY(c.check(later).isEmpty());
        QVERIFY(c.check(later).isEmpty());
    }

    // A row whose datagram was shown is not popped up again; the datagram is used up by its row, so a
    // second row of the same text without a datagram still pops up.
    void shownDatagramsAreNotRepeated_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<int>("popups");
        const QString longSubject = QString(700, QChar(0x6C34)); // 1,400 bytes in GBK: the datagram is cut
        QTest::newRow("the send page's datagram")
            << vek::notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("泵房巡检"))
            << QList<Row>{notice(QStringLiteral("{B}"), QStringLiteral("泵房巡检"))} << 0;
        QTest::newRow("a long subject, its datagram cut")
            << vek::notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), longSubject)
            << QList<Row>{notice(QStringLiteral("{B}"), longSubject)} << 0;
        QTest::newRow("a request for acceptance: the content")
            << vek::notices::showDatagram(QStringLiteral("消息"), QStringLiteral("缺陷验收"), QStringLiteral("#2炉B磨煤机"))
            << QList<Row>{{QStringLiteral("{B}"), QStringLiteral("消息"), QStringLiteral("请验收"), QStringLiteral("缺陷代码：QX-1"),
                           QStringLiteral("#2炉B磨煤机")}}
            << 0;
        QTest::newRow("two rows of one text, one datagram")
            << vek::notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("开会"))
            << QList<Row>{notice(QStringLiteral("{B}"), QStringLiteral("开会")), notice(QStringLiteral("{C}"), QStringLiteral("开会"))} << 1;
        QTest::newRow("a short text is no prefix match")
            << vek::notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("开"))
            << QList<Row>{notice(QStringLiteral("{B}"), QStringLiteral("开会"))} << 1;
        QTest::newRow("not a show datagram")
            << QByteArray("update|sbgl|10231") << QList<Row>{notice(QStringLiteral("{B}"), QStringLiteral("10231"))} << 1;
    }
    void shownDatagramsAreNotRepeated()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QList<Row>, rows);
        QFETCH(int, popups);
        CatchUp c;
        c.start({});
        c.shown(datagram);
        QCOMPARE(c.check(rows).size(), popups);
        QVERIFY(c.check(rows).isEmpty());
    }

    // A datagram that matches no row waits a few readings for a row written after it, then is
    // forgotten: a later row of that text pops up.
    void unmatchedDatagramsAreForgotten()
    {
        CatchUp c;
        c.start({});
        c.shown(vek::notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("交接班")));
        QVERIFY(c.check({}).isEmpty());
        QVERIFY(c.check({notice(QStringLiteral("{B}"), QStringLiteral("交接班"))}).isEmpty()); // its row, late
        c.shown(vek::notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("交接班")));
        for (int i = 0; i <= CatchUp::kRoundsToWait; ++i)
            QVERIFY(c.check({}).isEmpty());
        QCOMPARE(c.check({notice(QStringLiteral("{C}"), QStringLiteral("交接班"))}).size(), 1);
    }

    // The rows of a large send are stored before its last datagrams go out: a reading in between pops
    // a row up, and its datagram, when it comes, pops up nothing more. Each popped-up row absorbs one
    // datagram, so a later notice of the same text still pops up when its own datagram comes.
    void lateDatagramOfARowPoppedUp()
    {
        CatchUp c;
        c.start({});
        const QByteArray datagram = vek::notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("全厂停电演练"));
        QCOMPARE(c.check({notice(QStringLiteral("{B}"), QStringLiteral("全厂停电演练"))}).size(), 1);
        QVERIFY(!c.arrivedLate(vek::notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("别的事"))));
        QVERIFY(c.arrivedLate(datagram));
        QVERIFY(!c.arrivedLate(datagram));
        QVERIFY(!c.arrivedLate(QByteArray("update|sbgl|10231")));

        // A popped-up row waits for its datagram through the readings that come meanwhile.
        QCOMPARE(c.check({notice(QStringLiteral("{C}"), QStringLiteral("交接班"))}).size(), 1);
        for (int i = 0; i <= CatchUp::kRoundsToWait + 3; ++i)
            QVERIFY(c.check({}).isEmpty());
        QVERIFY(c.arrivedLate(vek::notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("交接班"))));
    }

    // A burst beyond the bound (another system wrote 10,000 rows between two readings): the newest
    // pop up, the newest last; the rest are left to the listing and never pop up later.
    void aBurstPopsUpOnlyTheNewest()
    {
        CatchUp c;
        c.start({notice(QStringLiteral("{old}"), QStringLiteral("早会"))});
        QList<Row> burst{notice(QStringLiteral("{old}"), QStringLiteral("早会"))};
        for (int i = 0; i < 10000; ++i)
            burst << notice(QStringLiteral("{%1}").arg(i), QStringLiteral("报警%1").arg(i), QStringLiteral("DCS"));
        const QList<QByteArray> popped = c.check(burst, 50);
        QCOMPARE(popped.size(), 50);
        QCOMPARE(shown(popped.first()).value(2), QStringLiteral("    报警9950"));
        QCOMPARE(shown(popped.last()).value(2), QStringLiteral("    报警9999"));
        QCOMPARE(c.leftInListing(), 9950);
        QVERIFY(c.check(burst, 50).isEmpty());
        QCOMPARE(c.leftInListing(), 0);
        // Within the bound every new row pops up.
        burst << notice(QStringLiteral("{new}"), QStringLiteral("交接班"));
        QCOMPARE(shownAll(c.check(burst, 50)), (QList<QStringList>{{"通知", "消息", "    交接班"}}));
    }

    // Rows of other systems: their name is the heading, a "|" in it cannot move the fields, and the
    // body is bounded as a received datagram is.
    void rowsOfOtherSystems()
    {
        CatchUp c;
        c.start({});
        const QString huge = QString(5000, QLatin1Char('x'));
        const QList<QByteArray> d = c.check({notice(QStringLiteral("{B}"), QStringLiteral("跳闸|复位"), QStringLiteral("报警|网关")),
                                             notice(QStringLiteral("{C}"), huge, QStringLiteral("设备管理缺陷"))});
        QCOMPARE(d.size(), 2);
        QCOMPARE(shown(d[0]), (QStringList{"通知", QStringLiteral("报警") + QChar(0xFF5C) + QStringLiteral("网关"), "    跳闸|复位"}));
        QVERIFY(d[1].size() <= vek::notices::kTextLimit);
        QCOMPARE(shown(d[1]).value(1), QStringLiteral("设备管理缺陷"));
        QVERIFY(huge.startsWith(shown(d[1]).value(2).mid(4)));
    }
};

QTEST_GUILESS_MAIN(TstCatchUp)
#include "tst_catchup.moc"
