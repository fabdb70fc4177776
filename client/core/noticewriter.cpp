/*
 * Turns notices, replies and acceptance requests into tbl_main rows and their show datagrams. Each
 * builder fills NoticeRow by position, in the column order that insertLines writes, and
 * insertLines renders a row as an insert statement with one value per line.
 */
#include "core/noticewriter.h"

#include "core/datagram.h"
#include "core/db/sqltext.h"

namespace vek::notices {

QStringList NoticeWriter::insertLines(const NoticeRow& r, End end)
{
    // The order here must match the column list on the insert line.
    const QString* const values[] = {&r.bh,  &r.xt,  &r.lx,    &r.zt,  &r.sdwcsj, &r.nr,  &r.fsr,
                                     &r.fsrgh, &r.jsr, &r.jsrgh, &r.fsrq, &r.jsrq,  &r.sftx};
    constexpr qsizetype count = qsizetype(std::size(values));
    const QString last = end == End::Semicolon ? QStringLiteral(");") : QStringLiteral(")");
    QStringList lines;
    lines.reserve(count + 1);
    lines << QStringLiteral("insert into tbl_main(bh,xt,lx,zt,sdwcsj,nr,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sftx) values(");
    // The first twelve values end with a comma and the thirteenth with ")" or ");", giving
    // fourteen lines in all.
    for (qsizetype i = 0; i < count; ++i)
        lines << db::sqlLiteral(*values[i]) + (i + 1 < count ? QStringLiteral(",") : last);
    return lines;
}

QString NoticeWriter::refusal(const QString& text, const QString& what)
{
    return unencodableMessage(text, what);
}

NoticeRow NoticeWriter::noticeRow(const Notice& n, const Recipient& to)
{
    // Values are positional in column order; the last, sftx, is "是" when the recipient's zxip is
    // blank and "否" otherwise.
    return {to.guid,       n.system,              QStringLiteral("通知"), n.subject, n.sent,
            n.subject,     n.senderName,          n.senderLogin,          to.name,   to.login,
            n.today,       n.due,                 to.zxip.isEmpty() ? QStringLiteral("是") : QStringLiteral("否")};
}

QByteArray NoticeWriter::noticeDatagram(const QString& subject, const QString& system)
{
    QString heading = system;
    // Any ASCII bar in the system name is replaced by the full-width bar U+FF5C before it becomes
    // the heading.
    heading.replace(QLatin1Char('|'), QChar(0xFF5C));
    return showDatagram(QStringLiteral("通知"), heading, subject);
}

QList<Delivery> NoticeWriter::deliveries(const Notice& notice, const QList<Recipient>& recipients)
{
    // One datagram serves every recipient, since it depends only on the subject and the system.
    const QByteArray datagram = noticeDatagram(notice.subject, notice.system);
    QList<Delivery> out;
    out.reserve(recipients.size());
    for (const Recipient& r : recipients)
        out.push_back({noticeRow(notice, r), r.zxip, datagram});
    return out;
}

NoticeRow NoticeWriter::replyRow(const QString& guid, const QString& text, const Replied& to, const QString& today)
{
    // sdwcsj is left empty and both dates are today; fsr and fsrgh take the notice's recipient, so
    // the reply runs the other way.
    return {guid,   QStringLiteral("消息"), QStringLiteral("通知"), text,     QString(), text, to.jsr,
            to.jsrgh, to.fsr,              to.fsrgh,              today,    today,     QStringLiteral("是")};
}

QByteArray NoticeWriter::replyDatagram(const QString& text)
{
    return showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), text);
}

NoticeRow NoticeWriter::acceptanceRow(const QString& guid, const Acceptance& a)
{
    return {guid,
            QStringLiteral("消息"),
            QStringLiteral("请验收"),
            QStringLiteral("缺陷代码：") + a.equipCode,
            a.sent,
            a.equipLevel,
            a.senderName,
            a.senderLogin,
            a.recipientName,
            a.recipientLogin,
            a.today,
            a.callTime,
            QStringLiteral("否")};
}

QByteArray NoticeWriter::acceptanceDatagram(const QString& equipLevel)
{
    return showDatagram(QStringLiteral("消息"), QStringLiteral("缺陷验收"), equipLevel);
}

} // namespace vek::notices
