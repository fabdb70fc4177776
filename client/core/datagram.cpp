#include "core/datagram.h"

#include "core/db/vekerror.h"
#include "platform/gbk.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QUdpSocket>

namespace vek::notices {

QByteArray toGbk(const QString& text)
{
    return platform::encodeGbk(text);
}

qsizetype wholeGbkPrefix(const QByteArray& bytes, qsizetype limit)
{
    if (limit >= bytes.size())
        return bytes.size();
    // Walk the characters up to the limit: a lead byte whose trail lies beyond it is left out.
    qsizetype i = 0;
    while (i < limit) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        const int width = (b >= 0x81 && b <= 0xFE) ? 2 : 1;
        if (i + width > limit)
            break;
        i += width;
    }
    return i;
}

QString fromGbk(const QByteArray& bytes, int limit)
{
    const qsizetype end = limit < 0 ? bytes.size() : wholeGbkPrefix(bytes, limit);
    return platform::decodeGbk(QByteArrayView(bytes.constData(), end));
}

std::optional<ShowNotice> parseShow(const QString& text)
{
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar < 0 || text.left(bar) != QLatin1String("show"))
        return std::nullopt;
    QString rest = text.mid(bar + 1);
    auto take = [&rest]() {
        const qsizetype p = rest.indexOf(QLatin1Char('|'));
        if (p < 0)
            return QString();
        const QString field = rest.left(p);
        rest.remove(0, p + 1);
        return field;
    };
    ShowNotice n;
    n.caption = take();
    n.heading = take();
    n.body = QStringLiteral("    ") + rest;
    return n;
}

QByteArray showDatagram(const QString& caption, const QString& heading, const QString& body)
{
    const QByteArray text = toGbk(QStringLiteral("show|") + caption + QLatin1Char('|') + heading + QLatin1Char('|') + body);
    return text.left(wholeGbkPrefix(text, kTextLimit));
}

QString unencodableMessage(const QString& text, const QString& what)
{
    if (fromGbk(toGbk(text)) == text)
        return {};
    // The first character that does not come back from GBK (it would arrive as "?").
    QString ch = QStringLiteral("?");
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString c = text.mid(i, width);
        if (fromGbk(toGbk(c)) != c) {
            ch = c;
            break;
        }
        i += width;
    }
    const QString shown = ch.at(0).isPrint() || ch.size() == 2
                              ? ch
                              : QStringLiteral("U+%1").arg(ch.at(0).unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("%1中的字符“%2”无法在通知中传送，请删除或改写后再发送。").arg(what, shown);
}

QByteArray updateDatagram(const QString& login)
{
    return toGbk(QStringLiteral("update|sbgl|") + login);
}

UdpClient::UdpClient() : m_socket(new QUdpSocket) {}

UdpClient::~UdpClient()
{
    delete m_socket;
}

void UdpClient::send(const QString& host, quint16 port, const QByteArray& payload)
{
    QHostAddress address;
    if (!address.setAddress(host.trimmed())) {
        const QHostInfo info = QHostInfo::fromName(host.trimmed());
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                address = a;
                break;
            }
        if (address.isNull())
            throw VekError(QStringLiteral("无法解析地址 %1：%2").arg(host, info.errorString()));
    }
    if (m_socket->writeDatagram(payload, address, port) != payload.size())
        throw VekError(m_socket->errorString());
}

} // namespace vek::notices
