// The notices without a window: the writer's statement lines and datagram bytes for the send, the reply
// and the acceptance request; the send from rows; the notice book's listings, mark-read and reply.

#include "core/U_datamodule.h"
#include "core/datagram.h"
#include "core/db/query.h"
#include "core/noticebook.h"
#include "core/noticesend.h"
#include "core/noticewriter.h"
#include "platform/system.h"
#include "noticeuser.h"
#include "testworld.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using namespace vek;
using namespace vek::notices;

// Registers the row type so the data-driven tests can carry it through QTest::addColumn and
// QFETCH; the next line does the same for the statement's end.
Q_DECLARE_METATYPE(NoticeRow)
Q_DECLARE_METATYPE(NoticeWriter::End)

namespace {

// A notice of the system "sys", as plant systems send them.
Notice systemNotice()
{
    // The fields go in the order subject, send time, sender's date (fsrq), recipient's date
    // (jsrq), sender name and sender login, as the insert lines in insertLines_data show.
    return {QStringLiteral("检修"), QStringLiteral("2026-03-18 09:30:00"), QStringLiteral("2026-03-18"),
            QStringLiteral("2026-03-20"), QStringLiteral("系统"), QStringLiteral("sys")};
}

// The first line of every insert the writer produces; the thirteen values follow one per line in
// this column order, the last closing the parenthesis.
const QString kColumns = QStringLiteral("insert into tbl_main(bh,xt,lx,zt,sdwcsj,nr,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sftx) values(");
// Reads back the inserted columns plus sfcy, which no insert here names, yet every stored row is
// expected to read 否 there.
const QString kStored = QStringLiteral("select bh,xt,lx,zt,sdwcsj,nr,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sftx,sfcy from tbl_main");
const QString kHan(QChar(0x6536)); // 收: two bytes in GBK

// The row's values in kColumns order, so a row read back with kStored compares to fields(row) with
// the sfcy value appended.
QStringList fields(const NoticeRow& r)
{
    return {r.bh, r.xt, r.lx, r.zt, r.sdwcsj, r.nr, r.fsr, r.fsrgh, r.jsr, r.jsrgh, r.fsrq, r.jsrq, r.sftx};
}

// The notice book of 张三 (support/noticeuser.h); the defect notice is "四's", of the defect B4.
struct Book : NoticeUser {
    // Built in the constructor body, not in the initializer list, because it needs the data module
    // dm that the NoticeUser base sets up first.
    std::unique_ptr<NoticeBook> book;

    // The doubled quote in the base's argument reads back as the single quote of 四's in every
    // listing below.
    Book() : NoticeUser(QStringLiteral("四''s"), QStringLiteral("B4")) { book = std::make_unique<NoticeBook>(*dm); }
    // The listing's subjects in its own order, which is how the tests check both which rows a
    // listing holds and how they are sorted.
    QStringList subjects() const
    {
        QStringList out;
        for (const NoticeRecord& r : book->records())
            out << r.zt;
        return out;
    }
};

} // namespace

class TstNoticeCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- the writer ------------------------------------------------------------------------------------

    // The statement texts, value by value as the callers have always written them.
    void insertLines_data()
    {
        // Each row of data gives a row to write, how the statement ends, and the exact text lines
        // expected.
        QTest::addColumn<NoticeRow>("row");
        QTest::addColumn<NoticeWriter::End>("end");
        QTest::addColumn<QStringList>("lines");

        // A quote, a percent sign and CR LF in the subject: only the quote is doubled in the
        // lines, the percent and the line break pass through unchanged.
        const Notice send{QStringLiteral("it's 100% 检修\r\n通知"), QStringLiteral("2026-03-18 09:30:00"),
                          QStringLiteral("2026-03-18"), QStringLiteral("2026-03-20"), QStringLiteral("赵'六"),
                          QStringLiteral("10'01")};
        // The recipient's fields are identity, name, login and address; an address present gives
        // sftx 否, and the subject fills both zt and nr.
        QTest::newRow("send, online recipient")
            << NoticeWriter::noticeRow(send, {QStringLiteral("{A}"), QStringLiteral("张'三"), QStringLiteral("7%'01"),
                                              QStringLiteral("10.0.0.7")})
            << NoticeWriter::End::Semicolon
            << QStringList{kColumns, "'{A}',", "'消息',", "'通知',", "'it''s 100% 检修\r\n通知',", "'2026-03-18 09:30:00',",
                           "'it''s 100% 检修\r\n通知',", "'赵''六',", "'10''01',", "'张''三',", "'7%''01',",
                           "'2026-03-18',", "'2026-03-20',", "'否');"};
        // The same notice with an empty address: the only line that changes besides the recipient
        // is sftx, which becomes 是.
        QTest::newRow("send, offline recipient: to be reminded")
            << NoticeWriter::noticeRow(send, {QStringLiteral("{B}"), QStringLiteral("李四"), QStringLiteral("7x'01"), QString()})
            << NoticeWriter::End::Semicolon
            << QStringList{kColumns, "'{B}',", "'消息',", "'通知',", "'it''s 100% 检修\r\n通知',", "'2026-03-18 09:30:00',",
                           "'it''s 100% 检修\r\n通知',", "'赵''六',", "'10''01',", "'李四',", "'7x''01',",
                           "'2026-03-18',", "'2026-03-20',", "'是');"};
        // The second pair of parties ends up as fsr and fsrgh, the first pair as jsr and jsrgh;
        // sdwcsj is empty and both dates are the given day.
        QTest::newRow("reply: from the notice's recipient to its sender, no send time")
            << NoticeWriter::replyRow(QStringLiteral("{R}"), QStringLiteral("收到'，100%"),
                                      {QStringLiteral("王五"), QStringLiteral("2002'01"), QStringLiteral("张'三"),
                                       QStringLiteral("oa.zhang")},
                                      QStringLiteral("2026-03-18"))
            << NoticeWriter::End::Semicolon
            << QStringList{kColumns, "'{R}',", "'消息',", "'通知',", "'收到''，100%',", "'',", "'收到''，100%',",
                           "'张''三',", "'oa.zhang',", "'王五',", "'2002''01',", "'2026-03-18',", "'2026-03-18',", "'是');"};
        // For an acceptance request, equipCode goes into zt after 缺陷代码：, sent into sdwcsj,
        // equipLevel into nr, today into fsrq and callTime into jsrq.
        Acceptance a;
        a.equipCode = QStringLiteral("1A'02%");
        a.equipLevel = QStringLiteral("给水泵'B'");
        a.callTime = QStringLiteral("2026-03-17 22:10:00");
        a.sent = QStringLiteral("2026-03-18 09:31:00");
        a.today = QStringLiteral("2026-03-18");
        a.senderName = QStringLiteral("张'三");
        a.senderLogin = QStringLiteral("7%'01");
        a.recipientName = QStringLiteral("值长二");
        a.recipientLogin = QStringLiteral("KPTA2");
        QTest::newRow("acceptance request: ends without a semicolon")
            << NoticeWriter::acceptanceRow(QStringLiteral("{N}"), a) << NoticeWriter::End::Bare
            << QStringList{kColumns, "'{N}',", "'消息',", "'请验收',", "'缺陷代码：1A''02%',", "'2026-03-18 09:31:00',",
                           "'给水泵''B''',", "'张''三',", "'7%''01',", "'值长二',", "'KPTA2',", "'2026-03-18',",
                           "'2026-03-17 22:10:00',", "'否')"};
        // Without a shift account the recipient values are empty quoted strings, and sftx stays 否.
        a.recipientName.clear();
        a.recipientLogin.clear();
        QTest::newRow("acceptance request without a shift account")
            << NoticeWriter::acceptanceRow(QStringLiteral("{M}"), a) << NoticeWriter::End::Bare
            << QStringList{kColumns, "'{M}',", "'消息',", "'请验收',", "'缺陷代码：1A''02%',", "'2026-03-18 09:31:00',",
                           "'给水泵''B''',", "'张''三',", "'7%''01',", "'',", "'',", "'2026-03-18',",
                           "'2026-03-17 22:10:00',", "'否')"};
    }
    // Checks the text, then runs it on a fresh world to show the quoting stores every value
    // exactly as given.
    void insertLines()
    {
        QFETCH(NoticeRow, row);
        QFETCH(NoticeWriter::End, end);
        QFETCH(QStringList, lines);
        QCOMPARE(NoticeWriter::insertLines(row, end), lines);

        // The statement stores every value unchanged, the row unread.
        TestWorld w;
        TDataModule1 dm(w.settings(), w.workstation());
        // The query runs on the module's own connection, so the trace below sees the statement
        // under that connection.
        db::Query q(&dm.ADOConnection1);
        q.setLines(lines);
        StatementTrace trace(w);
        q.execute();
        // The lines go to the driver as one statement, joined by CR LF.
        QCOMPARE(trace.texts(), QStringList{lines.join(QStringLiteral("\r\n"))});
        QCOMPARE(w.rows(QStringLiteral("vek"), kStored), (QList<QStringList>{fields(row) << QStringLiteral("否")}));
    }

    // The datagrams: caption and heading by kind, the body cut to what the receiver reads (1024 bytes)
    // before a character that would not fit whole; the rows keep the whole text.
    void datagrams_data()
    {
        // Each case names the writer call by kind, the text, and the exact bytes expected; send
        // and reply give identical bytes for the same text.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("send") << "send" << "好" << QByteArray::fromHex("73686f777c" "cda8d6aa" "7c" "cffbcfa2" "7c" "bac3");
        QTest::newRow("reply") << "reply" << "好" << QByteArray::fromHex("73686f777c" "cda8d6aa" "7c" "cffbcfa2" "7c" "bac3");
        QTest::newRow("acceptance") << "acceptance" << "好"
                                    << QByteArray::fromHex("73686f777c" "cffbcfa2" "7c" "c8b1cfddd1e9cad5" "7c" "bac3");
        QTest::newRow("quotes and bars travel unchanged") << "send" << "it's|\"100%\""
                                                          << toGbk(QStringLiteral("show|通知|消息|it's|\"100%\""));
        QTest::newRow("empty: the bare fields") << "send" << "" << toGbk(QStringLiteral("show|通知|消息|"));
        // "show|通知|消息|" is 15 bytes: 1009 are left for the body.
        QTest::newRow("fits: 504 Han and one letter") << "send" << kHan.repeated(504) + "x"
                                                      << toGbk(QStringLiteral("show|通知|消息|") + kHan.repeated(504) + "x");
        // 15 + 1008 + 2 is 1025, one byte over, so only the final letter is dropped.
        QTest::newRow("one byte more: the letter after it is left out")
            << "reply" << kHan.repeated(504) + "xy" << toGbk(QStringLiteral("show|通知|消息|") + kHan.repeated(504) + "x");
        // 15 + 2 leaves 1007 bytes; 503 characters take 1006, and the one byte left cannot hold
        // half a character, so the body stops at 503.
        QTest::newRow("cut inside a Han character: the character is left out")
            << "send" << "xy" + kHan.repeated(3998) << toGbk(QStringLiteral("show|通知|消息|xy") + kHan.repeated(503));
        // "show|消息|缺陷验收|" is 19 bytes: 1005 are left, 502 Han characters.
        QTest::newRow("acceptance, long") << "acceptance" << kHan.repeated(600)
                                          << toGbk(QStringLiteral("show|消息|缺陷验收|") + kHan.repeated(502));
    }
    void datagrams()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // Picks the writer function by the case's kind; anything other than send or reply is taken
        // as acceptance.
        const QByteArray got = kind == "send"    ? NoticeWriter::noticeDatagram(text)
                               : kind == "reply" ? NoticeWriter::replyDatagram(text)
                                                 : NoticeWriter::acceptanceDatagram(text);
        QCOMPARE(got, bytes);
        // Whatever the text length, the datagram never exceeds what the receiver reads.
        QVERIFY(got.size() <= kTextLimit);
        // wholeGbkPrefix returns the full size only when no trailing half character would have to
        // be dropped.
        QCOMPARE(wholeGbkPrefix(got, got.size()), got.size()); // no half character at the end
        // The row keeps the whole text however much of it the datagram carries.
        const NoticeRow row = NoticeWriter::noticeRow({text, {}, {}, {}, {}, {}}, {QStringLiteral("{X}"), {}, {}, {}});
        QCOMPARE(row.zt, text);
        QCOMPARE(row.nr, text);
    }

    // Only a character GBK cannot carry is refused, with the box's name and the character.
    void refusal_data()
    {
        // An empty expected message means the text is accepted.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        // Quotes and line breaks are not refused; the rows and statements carry them.
        QTest::newRow("Han, quotes, CR LF") << "检修'通知'\r\n\"100%\"" << "主题" << "";
        // 4000 characters, 8000 bytes in GBK, are still accepted: the length limit is met by
        // cutting the datagram, not by refusing the text.
        QTest::newRow("long") << kHan.repeated(4000) << "主题" << "";
        // The won sign has no GBK form; the message names the box, here 回复内容, and quotes the
        // character.
        QTest::newRow("won sign") << "收到 \u20A9" << "回复内容"
                                  << "回复内容中的字符“\u20A9”无法在通知中传送，请删除或改写后再发送。";
        // A character outside the BMP is quoted whole in the message, both halves of its surrogate
        // pair.
        QTest::newRow("outside the BMP") << QStringLiteral("好\U0001F600") << "主题"
                                         << QStringLiteral("主题中的字符“\U0001F600”无法在通知中传送，请删除或改写后再发送。");
    }
    void refusal()
    {
        QFETCH(QString, text);
        QFETCH(QString, what);
        QFETCH(QString, message);
        QCOMPARE(NoticeWriter::refusal(text, what), message);
    }

    // One send's rows, in the order of the recipients, each with the send's one datagram.
    void deliveries()
    {
        const Notice n{QStringLiteral("检修"), QStringLiteral("2026-03-18 09:30:00"), QStringLiteral("2026-03-18"),
                       QStringLiteral("2026-03-20"), QStringLiteral("赵六"), QStringLiteral("10001")};
        const QList<Recipient> to{{QStringLiteral("{1}"), QStringLiteral("张三"), QStringLiteral("10231"), QStringLiteral("127.0.0.1")},
                                  {QStringLiteral("{2}"), QStringLiteral("李四"), QStringLiteral("10232"), QString()},
                                  {QStringLiteral("{3}"), QStringLiteral("王五"), QStringLiteral("10301"), QStringLiteral("   ")}};
        // One delivery per recipient, in the recipients' order.
        const QList<Delivery> d = NoticeWriter::deliveries(n, to);
        QCOMPARE(d.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(d[i].row, NoticeWriter::noticeRow(n, to[i]));
            // The address is kept exactly as given, blanks included; nothing trims it here.
            QCOMPARE(d[i].address, to[i].zxip);
            QCOMPARE(d[i].datagram, toGbk(QStringLiteral("show|通知|消息|检修")));
        }
        QCOMPARE(d[0].row.sftx, QStringLiteral("否"));
        QCOMPARE(d[1].row.sftx, QStringLiteral("是"));
        QCOMPARE(d[2].row.sftx, QStringLiteral("否")); // blanks are an address as read: no reminder, no datagram
    }

    // The send without a window: rows of a connection's catalog in one batch, datagrams to the non-blank
    // addresses only, each row's own.
    void sendFromRows()
    {
        TestWorld w;
        QUdpSocket inbox;
        // Port 0 lets the system pick a free port; the send is told it through localPort.
        QVERIFY(inbox.bind(QHostAddress::LocalHost, 0));
        const TDataModule1 dm(w.settings(), w.workstation());
        const Notice n{QStringLiteral("it's 检修"), QStringLiteral("2026-03-18 09:30:00"), QStringLiteral("2026-03-18"),
                       QStringLiteral("2026-03-20"), QStringLiteral("系统"), QStringLiteral("sys")};
        QList<Delivery> rows = NoticeWriter::deliveries(
            n, {{QStringLiteral("{1}"), QStringLiteral("张三"), QStringLiteral("10231"), QStringLiteral("127.0.0.1")},
                {QStringLiteral("{2}"), QStringLiteral("李四"), QStringLiteral("10232"), QString()},
                {QStringLiteral("{3}"), QStringLiteral("王五"), QStringLiteral("10301"), QStringLiteral(" ")}});
        // Replaces the first delivery's datagram so the two that arrive can be told apart.
        rows[0].datagram = NoticeWriter::noticeDatagram(QStringLiteral("first"));
        // A fourth delivery whose address has blanks around it; it still receives its datagram.
        rows.append({NoticeWriter::noticeRow(n, {QStringLiteral("{4}"), QStringLiteral("赵六"), QStringLiteral("10001"),
                                                 QStringLiteral(" 127.0.0.1 ")}),
                     QStringLiteral(" 127.0.0.1 "), NoticeWriter::noticeDatagram(QStringLiteral("fourth"))});
        // The trace starts before the send so it sees the whole batch.
        StatementTrace trace(w);
        NoticeSend send(dm.ADOConnection1, rows, inbox.localPort());
        QSignalSpy ended(&send, &NoticeSend::ended);
        send.start();
        // The first argument of ended is the outcome; true here because every non-blank address is
        // a unicast IPv4 address.
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.first().at(0).toBool(), true);
        // All inserts go in one transaction, in delivery order, sent as one CR LF-joined text on
        // ADOConnection1.
        QStringList batch{QStringLiteral("begin tran")};
        for (const Delivery& d : rows)
            batch << NoticeWriter::insertLines(d.row);
        batch << QStringLiteral("commit tran");
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")), QStringList{batch.join(QStringLiteral("\r\n"))});
        // Rows {2} and {3} are stored even though they get no datagram.
        QCOMPARE(w.rows(QStringLiteral("vek"), QStringLiteral("select bh from tbl_main order by rowid")),
                 (QList<QStringList>{{"{1}"}, {"{2}"}, {"{3}"}, {"{4}"}}));
        // Only the first and fourth deliveries have a non-blank address, so exactly two datagrams
        // arrive, in that order.
        QCOMPARE(receiveDatagrams(inbox, 2),
                 (QList<QByteArray>{NoticeWriter::noticeDatagram(QStringLiteral("first")),
                                    NoticeWriter::noticeDatagram(QStringLiteral("fourth"))}));
    }

    // Two clients in one process (two data modules on one catalog) keep their workstations apart: each
    // one's GUIDs and clock go into its own rows, each one's trace sees its own statements (its send's
    // own connection on the send's thread included) and nothing of the other's, and each lists only
    // its own sends under way.
    void workstationsKeptApart()
    {
        TestWorld w;
        QUdpSocket inbox;
        QVERIFY(inbox.bind(QHostAddress::LocalHost, 0));
        // A second workstation, separate from the world's own, for the second data module.
        const auto other = std::make_shared<Workstation>();
        const TDataModule1 a(w.settings(), w.workstation());
        const TDataModule1 b(w.settings(), other);
        // Fixed GUID sources, so every row and statement shows which module wrote it.
        a.workstation().setGuidSource([] { return QStringLiteral("{A}"); });
        b.workstation().setGuidSource([] { return QStringLiteral("{B}"); });
        // The two clocks give different days, so each row's fsrq shows which clock it was written
        // with.
        const WorkstationClock clockA(a.workstation(), QDateTime(QDate(2031, 12, 31), QTime(23, 59, 59)));
        const WorkstationClock clockB(b.workstation(), QDateTime(QDate(2032, 2, 29), QTime(8, 0)));
        StatementTrace traceA(a.workstation());
        StatementTrace traceB(b.workstation());
        // Builds a one-recipient send from the module's clock and GUID source and registers it
        // with that module's workstation.
        const auto sendOf = [&](const TDataModule1& dm) {
            const QDateTime now = dm.workstation().now();
            const Notice n{QStringLiteral("交接"), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           now.toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("yyyy-MM-dd")),
                           QStringLiteral("系统"), QStringLiteral("sys")};
            auto send = std::make_unique<NoticeSend>(
                dm.ADOConnection1,
                NoticeWriter::deliveries(n, {{dm.workstation().newGuid(), QStringLiteral("张三"), QStringLiteral("10231"),
                                              QStringLiteral("127.0.0.1")}}),
                inbox.localPort());
            dm.workstation().track(send.get());
            return send;
        };
        const auto sendA = sendOf(a);
        const auto sendB = sendOf(b);
        QSignalSpy endedA(sendA.get(), &NoticeSend::ended);
        QSignalSpy endedB(sendB.get(), &NoticeSend::ended);
        sendA->start();
        sendB->start();
        // Straight after start, each workstation lists only the send it tracked.
        QCOMPARE(a.workstation().sendsUnderWay(), QList<NoticeSend*>{sendA.get()});
        QCOMPARE(b.workstation().sendsUnderWay(), QList<NoticeSend*>{sendB.get()});
        // Both sends must end; the ten-second timeout keeps the event loop turning meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(!endedA.isEmpty() && !endedB.isEmpty(), 10000);
        // A tracked send leaves its workstation's list once it has ended.
        QVERIFY(a.workstation().sendsUnderWay().isEmpty() && b.workstation().sendsUnderWay().isEmpty());

        // Ordered by bh, {A} comes first; each fsrq is its own clock's day.
        QCOMPARE(w.rows(QStringLiteral("vek"), QStringLiteral("select bh, fsrq from tbl_main order by bh")),
                 (QList<QStringList>{{QStringLiteral("{A}"), clockA.day()},
                                     {QStringLiteral("{B}"), clockB.day()}}));
        // Each trace is joined and searched for its own quoted GUID and never the other's.
        const QString ofA = traceA.texts(QStringLiteral("ADOConnection1")).join(QLatin1Char('\n'));
        const QString ofB = traceB.texts(QStringLiteral("ADOConnection1")).join(QLatin1Char('\n'));
        QVERIFY2(ofA.contains(QStringLiteral("'{A}'")) && !ofA.contains(QStringLiteral("'{B}'")), qPrintable(ofA));
        QVERIFY2(ofB.contains(QStringLiteral("'{B}'")) && !ofB.contains(QStringLiteral("'{A}'")), qPrintable(ofB));
    }

    // A recipient whose address is no unicast address gets no datagram, but the row is stored like
    // everyone's, and the send's outcome names the address that got nothing.
    void sendToAnAddressThatIsRefused()
    {
        TestWorld w;
        QUdpSocket inbox;
        QVERIFY(inbox.bind(QHostAddress::AnyIPv4, freeUdpPort()));
        const TDataModule1 dm(w.settings(), w.workstation());
        const Notice n = systemNotice();
        const QList<Delivery> rows = NoticeWriter::deliveries(
            n, {{QStringLiteral("{1}"), QStringLiteral("张三"), QStringLiteral("10231"), QStringLiteral("0.0.0.0")}});
        NoticeSend send(dm.ADOConnection1, rows, inbox.localPort());
        QSignalSpy ended(&send, &NoticeSend::ended);
        send.start();
        QVERIFY(ended.wait(10000));
        // The outcome is false and its message names the refused address.
        QCOMPARE(ended.first().at(0).toBool(), false);
        QCOMPARE(ended.first().at(1).toString(), QStringLiteral("地址 0.0.0.0 不是单播 IPv4 地址，未发送通知"));
        // The row is stored all the same, with the recipient's login.
        QCOMPARE(w.rows(QStringLiteral("vek"), QStringLiteral("select bh,jsrgh from tbl_main")), (QList<QStringList>{{"{1}", "10231"}}));
        QCOMPARE(receiveDatagrams(inbox, 0), QList<QByteArray>());
    }

    // A recipient at a host name gets the datagram once the name is looked up, and the send ends after
    // that; a name without an address makes the send's outcome a failure naming it, the rows stored.
    void sendToHostNames_data()
    {
        // Each case pairs a host name with whether its datagram is expected to arrive.
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("arrives");
        QTest::newRow("a name of this machine") << "localhost" << true;
        QTest::newRow("a name without an address") << "vek-notice.invalid" << false;
    }
    void sendToHostNames()
    {
        QFETCH(QString, host);
        QFETCH(bool, arrives);
        TestWorld w;
        QUdpSocket inbox;
        QVERIFY(inbox.bind(QHostAddress::AnyIPv4, freeUdpPort()));
        const TDataModule1 dm(w.settings(), w.workstation());
        const Notice n = systemNotice();
        const QList<Delivery> rows = NoticeWriter::deliveries(
            n, {{QStringLiteral("{1}"), QStringLiteral("张三"), QStringLiteral("10231"), host},
                {QStringLiteral("{2}"), QStringLiteral("李四"), QStringLiteral("10232"), QStringLiteral("127.0.0.1")}});
        NoticeSend send(dm.ADOConnection1, rows, inbox.localPort());
        QSignalSpy ended(&send, &NoticeSend::ended);
        send.start();
        // A name lookup can take time, so the send's end is awaited for up to thirty seconds.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
        QCOMPARE(ended.first().at(0).toBool(), arrives);
        if (!arrives)
            QVERIFY2(ended.first().at(1).toString().contains(host), qPrintable(ended.first().at(1).toString()));
        QCOMPARE(w.rows(QStringLiteral("vek"), QStringLiteral("select bh from tbl_main order by rowid")), (QList<QStringList>{{"{1}"}, {"{2}"}}));
        QCOMPARE(receiveDatagrams(inbox, arrives ? 2 : 1).size(), arrives ? 2 : 1);
    }

    // --- the book --------------------------------------------------------------------------------------

    void listingStatements_data()
    {
        // The read state is stored as int because the data column carries plain ints; the filter
        // is the fragment expected in the filtered statement.
        QTest::addColumn<QString>("system");
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("filter");
        QTest::newRow("all") << "" << int(NoticeBook::Read::All) << "";
        QTest::newRow("unread") << "" << int(NoticeBook::Read::Unread) << " and sfcy = '否'";
        QTest::newRow("read of a system") << "OA" << int(NoticeBook::Read::Read) << " and xt = 'OA' and sfcy = '是'";
        // A quote in the system name is doubled inside its literal.
        QTest::newRow("a system with a quote") << "O'A" << int(NoticeBook::Read::All) << " and xt = 'O''A'";
    }
    void listingStatements()
    {
        QFETCH(QString, system);
        QFETCH(int, read);
        QFETCH(QString, filter);
        // The default listing does not depend on the filter arguments: the login's unread rows,
        // newest send date first.
        QCOMPARE(NoticeBook::defaultListingLines(QStringLiteral("7%'01")),
                 (QStringList{"select * from tbl_main ", " where jsrgh ='7%''01'", " and sfcy='否'", " order by fsrq desc"}));
        // Rows under the login's other name, found in tbl_dzb, are joined with rows under the
        // login; where 1=1 lets every filter fragment, empty or not, start with and.
        QCOMPARE(NoticeBook::filteredListingLines(QStringLiteral("7%'01"), system, NoticeBook::Read(read)),
                 (QStringList{"select * from (select * from tbl_main where jsrgh = (select oayhm from tbl_dzb where vekyhm='7%''01')",
                              " union select * from tbl_main where jsrgh ='7%''01') tmp ", " where 1=1 ", filter,
                              " order by fsrq desc"}));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<int>("read");
        QTest::addColumn<QStringList>("subjects");
        // Four notices, newest first; 二 is the only one read.
        QTest::newRow("all: both names, read and unread") << "" << int(NoticeBook::Read::All) << QStringList{"四's", "三", "二", "一"};
        QTest::newRow("unread") << "" << int(NoticeBook::Read::Unread) << QStringList{"四's", "三", "一"};
        QTest::newRow("消息, read") << "消息" << int(NoticeBook::Read::Read) << QStringList{"二"};
        QTest::newRow("OA") << "OA" << int(NoticeBook::Read::All) << QStringList{"三"};
        // A system with no notices gives an empty listing.
        QTest::newRow("设备管理缺陷: none") << "设备管理缺陷" << int(NoticeBook::Read::All) << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, system);
        QFETCH(int, read);
        QFETCH(QStringList, subjects);
        Book b;
        b.book->setFilteredListing(system, NoticeBook::Read(read));
        StatementTrace trace(b.w);
        b.book->open();
        // Opening runs exactly one statement, the book's current listing lines joined by CR LF.
        QCOMPARE(trace.texts(), QStringList{b.book->listingLines().join(QStringLiteral("\r\n"))});
        QCOMPARE(b.subjects(), subjects);
        // The cursor is 1-based: 1 on the first row, 0 when the listing is empty.
        QCOMPARE(b.book->current(), subjects.isEmpty() ? 0 : 1);
    }

    // The default listing and the catch-up read: the unread notices under the login name only, as plain
    // values, by the same statement; the read leaves the listing and its current row alone.
    void unreadAsValues()
    {
        Book b;
        b.book->setFilteredListing(QString(), NoticeBook::Read::All);
        b.book->open();
        // The cursor is moved to show below that reading the unread notices leaves it where it is.
        b.book->setCurrent(3);
        StatementTrace trace(b.w);
        // unread runs the default listing statement for login 10231 whatever filtered listing the
        // book is set to.
        const QList<NoticeRecord> unread = b.book->unread();
        QCOMPARE(trace.texts(), QStringList{NoticeBook::defaultListingLines(QStringLiteral("10231")).join(QStringLiteral("\r\n"))});
        // Two, not three: 三 is unread but filed under the other name, which the default listing
        // does not include.
        QCOMPARE(unread.size(), 2);
        NoticeRecord four;
        four.bh = QStringLiteral("{4}");
        four.xt = QStringLiteral("缺陷");
        four.lx = QStringLiteral("通知");
        four.zt = QStringLiteral("四's");
        four.fsr = QStringLiteral("王五");
        four.fsrgh = QStringLiteral("10301");
        four.jsr = QStringLiteral("张三");
        four.jsrgh = QStringLiteral("10231");
        four.fsrq = QStringLiteral("2026-12-04");
        four.jsrq = QStringLiteral("2026-12-04");
        // sftx is taken from the catalog as stored, empty when null, instead of being fixed in the
        // test.
        four.sftx = b.w.value(QStringLiteral("vek"), QStringLiteral("select ifnull(sftx,'') from tbl_main where bh='{4}'"));
        four.sfcy = QStringLiteral("否");
        // bz carries the defect given to the Book constructor.
        four.bz = QStringLiteral("B4");
        QCOMPARE(unread.first(), four);
        QCOMPARE(unread.last().zt, QStringLiteral("一"));
        // The book's own listing still has its four rows and its cursor at 3.
        QCOMPARE(b.subjects().size(), 4);
        QCOMPARE(b.book->current(), 3);

        trace.statements.clear();
        // Switching to the default listing and opening it runs the same statement and yields the
        // same records as unread.
        b.book->setDefaultListing();
        b.book->open();
        QCOMPARE(trace.texts(), QStringList{NoticeBook::defaultListingLines(QStringLiteral("10231")).join(QStringLiteral("\r\n"))});
        QCOMPARE(b.book->records(), unread);
    }

    // Marking read: the statement, the row read, and the cursor on the row after the one marked.
    void markRead_data()
    {
        // Each case gives the listing's read filter, the 1-based row to mark, the subjects after
        // the mark, and the cursor then.
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("record");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("current");
        // Marking row 1 leaves 三 and 一, and the expected cursor is 2.
        QTest::newRow("unread listing, first row") << int(NoticeBook::Read::Unread) << 1 << QStringList{"三", "一"} << 2;
        // Marking the last of three leaves two rows, and the expected cursor is 1.
        QTest::newRow("unread listing, last row") << int(NoticeBook::Read::Unread) << 3 << QStringList{"四's", "三"} << 1;
        QTest::newRow("all") << int(NoticeBook::Read::All) << 1 << QStringList{"四's", "三", "二", "一"} << 2;
    }
    void markRead()
    {
        QFETCH(int, read);
        QFETCH(int, record);
        QFETCH(QStringList, after);
        QFETCH(int, current);
        Book b;
        b.book->setFilteredListing(QString(), NoticeBook::Read(read));
        b.book->open();
        b.book->setCurrent(record);
        const NoticeRecord marked = b.book->currentRecord();
        StatementTrace trace(b.w);
        // Two statements: the update keyed by the marked row's bh, then the listing reloaded.
        QVERIFY(b.book->markCurrentRead());
        QCOMPARE(trace.texts(),
                 (QStringList{"update tbl_main \r\n set sfcy = '是' \r\n where bh ='" + marked.bh + "'",
                              b.book->listingLines().join(QStringLiteral("\r\n"))}));
        // The marked row now reads 是 in the catalog.
        QCOMPARE(b.w.value(QStringLiteral("vek"), QStringLiteral("select sfcy from tbl_main where bh='%1'").arg(marked.bh)),
                 QStringLiteral("是"));
        QCOMPARE(b.subjects(), after);
        QCOMPARE(b.book->current(), current);
    }

    void markReadOnAnEmptyListing()
    {
        Book b;
        b.book->setFilteredListing(QStringLiteral("设备管理缺陷"), NoticeBook::Read::All);
        b.book->open();
        StatementTrace trace(b.w);
        // With no current row there is nothing to mark: false, and no statement runs.
        QVERIFY(!b.book->markCurrentRead());
        QCOMPARE(trace.texts().size(), 0);
    }

    // The reply: the row through the writer, swapped parties, then the datagram to the sender's online
    // address; `stored` runs between the two.
    void reply_data()
    {
        QTest::addColumn<QString>("subject"); // of the notice replied to
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("row"); // fsr, fsrgh, jsr, jsrgh; empty: nothing stored
        QTest::addColumn<bool>("datagram");
        // Status values are passed as int in the data columns and compared as int.
        const int stored = int(NoticeBook::Reply::Status::Stored);
        // 李四 has an online address, so the reply's datagram arrives.
        QTest::newRow("to 李四, online") << "一" << "收到，it's 100%" << stored << ""
                                        << QStringList{"张三", "10231", "李四", "10232"} << true;
        // The row keeps the whole 8002-character text; only the datagram is cut.
        QTest::newRow("long: stored whole") << "一" << "xy" + kHan.repeated(3998) << stored << ""
                                           << QStringList{"张三", "10231", "李四", "10232"} << true;
        // The notice 三 is filed under the OA name, so the reply goes out from 张三 under zhangsan to
        // OA系统 at oa; nobody there is online, so no datagram.
        QTest::newRow("to the OA system, from the OA name, nobody online")
            << "三" << "好" << stored << "" << QStringList{"张三", "zhangsan", "OA系统", "oa"} << false;
        // 王五 has no address-book entry: the row is stored, no datagram goes out.
        QTest::newRow("to 王五, not in the address book") << "四's" << "'" << stored << ""
                                                         << QStringList{"张三", "10231", "王五", "10301"} << false;
        // A refused text stores nothing, runs no statement and sends nothing.
        QTest::newRow("not in GBK") << "一" << "收到 \u20A9" << int(NoticeBook::Reply::Status::Refused)
                                    << "回复内容中的字符“\u20A9”无法在通知中传送，请删除或改写后再发送。" << QStringList{}
                                    << false;
    }
    void reply()
    {
        QFETCH(QString, subject);
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QStringList, row);
        QFETCH(bool, datagram);
        Book b;
        // The fixed clock supplies both dates of the reply row.
        const WorkstationClock clock(b.w, QDateTime(QDate(2030, 12, 31), QTime(23, 59, 59)));
        b.book->setFilteredListing(QString(), NoticeBook::Read::All);
        b.book->open();
        // The subject's 0-based index plus one gives the 1-based cursor.
        b.book->setCurrent(int(b.subjects().indexOf(subject)) + 1);
        b.w.workstation()->setGuidSource([] { return QStringLiteral("{R}"); });
        StatementTrace trace(b.w);
        QStringList seen; // what had happened when `stored` ran
        // The callback records the stored row count and the statements traced so far, to show when
        // it runs.
        const NoticeBook::Reply r = b.book->reply(text, [&] {
            seen << b.w.value(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_main where bh='{R}'"))
                 << QString::number(trace.texts().size());
        });
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.message, message);
        // The refusal path: no statement, no callback, no datagram.
        if (row.isEmpty()) {
            QCOMPARE(trace.texts().size(), 0);
            QCOMPARE(seen, QStringList());
            QCOMPARE(b.received(0).size(), 0);
            return;
        }
        // The reply row: fixed identity, both text fields the reply text, no send time, both dates
        // today, sftx 是.
        const NoticeRow written{"{R}", "消息", "通知", text, "", text, row[0], row[1], row[2], row[3],
                                clock.day(), clock.day(), "是"};
        QCOMPARE(r.row, written);
        // The callback ran after the insert and before the address look-up: one row, one
        // statement.
        QCOMPARE(seen, (QStringList{"1", "1"}));
        // The insert, then a look-up in tbl_dzb by the recipient's login, which is row[3], with
        // quotes doubled.
        QCOMPARE(trace.texts(),
                 (QStringList{NoticeWriter::insertLines(written).join(QStringLiteral("\r\n")),
                              "select * from tbl_dzb \r\n where vekyhm='" + QString(row[3]).replace("'", "''") + "'"}));
        // The stored row matches, with sfcy read back as 否.
        QCOMPARE(b.w.rows(QStringLiteral("vek"), kStored + QStringLiteral(" where bh='{R}'")),
                 (QList<QStringList>{fields(written) << QStringLiteral("否")}));
        QCOMPARE(b.received(datagram ? 1 : 0),
                 datagram ? QList<QByteArray>{NoticeWriter::replyDatagram(text)} : QList<QByteArray>{});
    }

    void replyFailures()
    {
        Book b;
        b.book->setDefaultListing();
        b.book->open(); // 四's, 一
        b.book->setCurrent(2); // from 李四
        // No identity for the row: nothing is sent.
        b.w.workstation()->setGuidSource([] { return QString(); });
        StatementTrace trace(b.w);
        bool stored = false;
        // NoGuid: the callback is not run and no statement runs.
        NoticeBook::Reply r = b.book->reply(QStringLiteral("好"), [&] { stored = true; });
        QCOMPARE(r.status, NoticeBook::Reply::Status::NoGuid);
        QVERIFY(!stored);
        QCOMPARE(trace.texts().size(), 0);
        // The insert fails: the driver's text, no look-up, no datagram.
        b.w.workstation()->setGuidSource([] { return QStringLiteral("{1}"); }); // the identity of a stored notice
        // Reusing {1} makes the insert fail; the message carries the driver's text.
        r = b.book->reply(QStringLiteral("好"), [&] { stored = true; });
        QCOMPARE(r.status, NoticeBook::Reply::Status::NotStored);
        QVERIFY2(!r.message.isEmpty(), qPrintable(r.message));
        QVERIFY(!stored);
        // Only the failed insert is traced; the address look-up never runs.
        QCOMPARE(trace.texts().size(), 1);
        QCOMPARE(b.received(0).size(), 0);
        // The sender's address is no unicast address: stored, and the failure to announce it told.
        b.w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_dzb set zxip='0.0.0.0' where vekyhm='10232'"));
        b.w.workstation()->setGuidSource([] { return QStringLiteral("{S}"); });
        // Stored with the callback run; the message reports the refused address.
        r = b.book->reply(QStringLiteral("好"), [&] { stored = true; });
        QCOMPARE(r.status, NoticeBook::Reply::Status::Stored);
        QVERIFY(stored);
        QCOMPARE(r.message, QStringLiteral("地址 0.0.0.0 不是单播 IPv4 地址，未发送通知"));
        // A host name is looked up after the reply has returned: stored, the pop-up lost when the name
        // has no address.
        b.w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_dzb set zxip='no.such.host.invalid' where vekyhm='10232'"));
        b.w.workstation()->setGuidSource([] { return QStringLiteral("{T}"); });
        // Reset, so the check below shows this reply ran the callback.
        stored = false;
        r = b.book->reply(QStringLiteral("好"), [&] { stored = true; });
        QCOMPARE(r.status, NoticeBook::Reply::Status::Stored);
        QVERIFY(stored);
        // Both replies, {S} and {T}, are stored whatever became of their datagrams.
        QCOMPARE(b.w.value(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_main where bh in ('{S}','{T}')")), QStringLiteral("2"));
        QCOMPARE(b.received(0).size(), 0);
    }

    // The request to refresh the equipment defects: only while unread ones wait.
    void equipmentUpdate()
    {
        Book b;
        StatementTrace trace(b.w);
        // Without an unread equipment defect for 10231 the request returns false after one select
        // and sends nothing.
        QVERIFY(!b.book->requestEquipmentUpdate());
        QCOMPARE(trace.texts(),
                 QStringList{"select * from tbl_main \r\n where jsrgh ='10231'\r\n and xt = '设备管理缺陷'\r\n and sfcy = '否'"});
        QCOMPARE(b.received(0).size(), 0);
        // An unread defect row for the login, the case the request waits for.
        b.w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into tbl_main(bh,xt,lx,zt,jsrgh,fsrq,sfcy,bz) values('{E}','设备管理缺陷','消缺通知','缺陷代码：X','10231','2026-12-06','否','F1')"));
        // Now the request returns true and the update datagram carries the login as its last
        // field.
        QVERIFY(b.book->requestEquipmentUpdate());
        QCOMPARE(b.received(1), QList<QByteArray>{QByteArray("update|sbgl|10231")});
    }
};

// Runs the tests without a GUI; signals and timers still have an event loop.
QTEST_GUILESS_MAIN(TstNoticeCore)
#include "tst_noticecore.moc"
