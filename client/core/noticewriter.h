#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vek::notices {

// A notice row of the main catalog's tbl_main, the thirteen columns a writer fills, as the statement
// writes them (dates and times already as text). sfcy (read) is left to its default "否".
struct NoticeRow {
    QString bh;     // the row's identity, a GUID
    QString xt;     // source system: "消息" for the client's own notices
    QString lx;     // type: "通知", "请验收"
    QString zt;     // subject, kept whole
    QString sdwcsj; // when it was sent (the send page, the acceptance request), or ""
    QString nr;     // content
    QString fsr;    // sender's name
    QString fsrgh;  // sender's login name
    QString jsr;    // recipient's name
    QString jsrgh;  // recipient's login name
    QString fsrq;   // date sent, yyyy-MM-dd
    QString jsrq;   // completion date (the send), the day (the reply) or the defect's call time (acceptance)
    QString sftx;   // "是"/"否"

    friend bool operator==(const NoticeRow&, const NoticeRow&) = default;
};

// A row and the datagram that announces it to the recipient's workstation.
struct Delivery {
    NoticeRow row;
    QString address;     // the recipient's online address as read; blank: no datagram
    QByteArray datagram; // the show datagram (shared by every delivery of one send)
};

// What every row of a send (the send page; plant systems) carries.
struct Notice {
    QString subject;
    QString sent;  // yyyy-MM-dd HH:mm:ss, the workstation's time
    QString today; // yyyy-MM-dd
    QString due;   // yyyy-MM-dd, the completion date
    QString senderName;
    QString senderLogin;
    QString system = QStringLiteral("消息"); // xt, and the pop-up's heading: another plant system's name
};
struct Recipient {
    QString guid; // the row's bh
    QString name;
    QString login;
    QString zxip; // the online address as read; blank: no datagram, and the row asks to be reminded
};

// The notice replied to, as listed: the reply goes from its recipient back to its sender.
struct Replied {
    QString fsr, fsrgh; // its sender
    QString jsr, jsrgh; // its recipient (the login name or the OA name it was addressed to)
};

// The elimination form's acceptance request.
struct Acceptance {
    QString equipCode;  // EQUIP_CODE: the subject is "缺陷代码：" and it
    QString equipLevel; // F_EQUIP_LEVEL: the content and the pop-up's body
    QString callTime;   // F_CALL_TIME: jsrq
    QString sent;       // yyyy-MM-dd HH:mm:ss, the workstation's time
    QString today;      // yyyy-MM-dd
    QString senderName, senderLogin;
    QString recipientName, recipientLogin; // the shift account; "" when there is none
};

// THE one place that writes a notice's tbl_main insert and its show datagram. Every text goes into the
// row whole; the datagram carries as much of it as the receiver reads (datagram.h). Nothing here looks
// anything up, stores or sends: NoticeSend and NoticeBook do, from these values.
class NoticeWriter {
public:
    // How the insert ends: ";" where it may stand in a batch (the send, the reply), bare in the
    // elimination form.
    enum class End { Semicolon, Bare };

    // The insert statement of `row`, as lines: the column list, then the thirteen values one a line,
    // each followed by "," and the last one by ");" (End::Semicolon) or ")" (End::Bare).
    static QStringList insertLines(const NoticeRow& row, End end = End::Semicolon);

    // Why `text` of the box `what` (e.g. "主题", "回复内容") cannot be sent: a character that GBK
    // cannot carry; "" when it can.
    static QString refusal(const QString& text, const QString& what);

    // A send: <system>/通知, the subject as subject and content, sftx "是" when the recipient is offline.
    static NoticeRow noticeRow(const Notice& notice, const Recipient& to);
    // show|通知|<system>|<subject>; a "|" in the system's name (a stored value) is written as "｜", so
    // that it cannot move the datagram's fields.
    static QByteArray noticeDatagram(const QString& subject, const QString& system = QStringLiteral("消息"));
    // The rows of a send, one per recipient in order, each with the send's one datagram.
    static QList<Delivery> deliveries(const Notice& notice, const QList<Recipient>& recipients);

    // A reply: 消息/通知 from the notice's recipient to its sender, dated today, no send time, sftx "是".
    static NoticeRow replyRow(const QString& guid, const QString& text, const Replied& to, const QString& today);
    // show|通知|消息|<text>
    static QByteArray replyDatagram(const QString& text);

    // An acceptance request: 消息/请验收, "缺陷代码：<equipment code>", the equipment level as content,
    // sftx "否". Its insert is written with End::Bare.
    static NoticeRow acceptanceRow(const QString& guid, const Acceptance& a);
    // show|消息|缺陷验收|<equipment level>
    static QByteArray acceptanceDatagram(const QString& equipLevel);
};

} // namespace vek::notices
