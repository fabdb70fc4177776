#include "core/datagram.h"

#include "core/db/vekerror.h"
#include "formats/hostaddress.h"
#include "platform/gbk.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QTimer>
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

namespace {

// One host name being looked up and the datagram waiting for it. It is the context of the lookup's
// answer and owns the timer that ends the wait: deleting it drops both.
class PendingLookup : public QObject {
public:
    explicit PendingLookup(QObject* parent) : QObject(parent), timer(new QTimer(this)) {}
    QTimer* timer;
    int id = -1;
    bool ended = false;
};

QString notUnicast(const QString& host)
{
    return QStringLiteral("地址 %1 不是单播 IPv4 地址，未发送通知").arg(host);
}

} // namespace

UdpClient::UdpClient() : m_socket(new QUdpSocket), m_lookups(new QObject)
{
    // Datagrams go straight to the plant's addresses, never through the desktop's proxy.
    m_socket->setProxy(QNetworkProxy::NoProxy);
}

UdpClient::~UdpClient()
{
    for (QObject* child : m_lookups->children())
        if (auto* lookup = dynamic_cast<PendingLookup*>(child); lookup && !lookup->ended)
            QHostInfo::abortHostLookup(lookup->id);
    delete m_lookups; // no answer and no timer reaches this client any more
    delete m_socket;
}

void UdpClient::send(const QString& host, quint16 port, const QByteArray& payload)
{
    const QString name = host.trimmed();
    switch (formats::hostForm(name)) {
    case formats::HostForm::Ipv4Unicast:
        if (m_socket->writeDatagram(payload, QHostAddress(name), port) != payload.size())
            throw VekError(m_socket->errorString());
        return;
    case formats::HostForm::HostName:
        lookUp(name, port, payload);
        return;
    case formats::HostForm::Ipv4Other:
    case formats::HostForm::Invalid:
        break;
    }
    throw VekError(notUnicast(host));
}

void UdpClient::lookUp(const QString& name, quint16 port, const QByteArray& payload)
{
    auto* lookup = new PendingLookup(m_lookups);
    ++m_pending;
    lookup->timer->setSingleShot(true);
    QObject::connect(lookup->timer, &QTimer::timeout, lookup, [this, lookup, name] {
        QHostInfo::abortHostLookup(lookup->id);
        lookupEnded(lookup, name, QStringLiteral("%1 毫秒内未能解析地址 %2，未发送通知").arg(kLookupMs).arg(name));
    });
    lookup->id = QHostInfo::lookupHost(name, lookup, [this, lookup, name, port, payload](const QHostInfo& info) {
        if (lookup->ended)
            return;
        QHostAddress address;
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol &&
                formats::hostForm(a.toString()) == formats::HostForm::Ipv4Unicast) {
                address = a;
                break;
            }
        QString error;
        if (address.isNull())
            error = info.error() == QHostInfo::NoError
                        ? QStringLiteral("地址 %1 没有单播 IPv4 地址，未发送通知").arg(name)
                        : QStringLiteral("无法解析地址 %1：%2").arg(name, info.errorString());
        else if (m_socket->writeDatagram(payload, address, port) != payload.size())
            error = QStringLiteral("发往 %1 的通知未能发送：%2").arg(name, m_socket->errorString());
        lookupEnded(lookup, name, error);
    });
    lookup->timer->start(kLookupMs);
}

// The end of a lookup, in time or not; `error` is empty when the datagram went out. The hooks run
// from the event loop, so that one which destroys this client does so outside the lookup's answer.
void UdpClient::lookupEnded(QObject* object, const QString& host, const QString& error)
{
    auto* lookup = static_cast<PendingLookup*>(object);
    if (lookup->ended)
        return;
    lookup->ended = true;
    lookup->timer->stop();
    lookup->deleteLater();
    --m_pending;
    if (!error.isEmpty())
        qWarning("%s", qUtf8Printable(error));
    const bool settled = m_pending == 0;
    QTimer::singleShot(0, m_lookups, [this, host, error, settled] {
        if (!error.isEmpty() && m_failed)
            m_failed(host, error);
        if (settled && m_pending == 0 && m_settled)
            m_settled();
    });
}

} // namespace vek::notices
