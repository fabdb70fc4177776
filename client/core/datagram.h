#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QUdpSocket;

namespace vek::notices {

// Notice datagrams travel as GBK text: "show|<caption>|<heading>|<body>" to a recipient's workstation,
// "update|sbgl|<login name>" to the main database server host. Fields are separated by "|" without
// escaping; the body may itself contain "|".

// The largest datagram the receiver accepts, and how much of it is read as text.
inline constexpr int kMaxDatagram = 8192;
inline constexpr int kTextLimit = 1024;

QByteArray toGbk(const QString& text);
// Decodes at most `limit` bytes of GBK; a double-byte character cut at the limit is dropped, and
// bytes that are not GBK become U+FFFD.
QString fromGbk(const QByteArray& bytes, int limit = -1);

struct ShowNotice {
    QString caption;
    QString heading;
    QString body; // already behind the four blanks the pop-up shows first
};

// The receiver's reading of a datagram's text: nothing unless the verb is exactly "show".
std::optional<ShowNotice> parseShow(const QString& text);
// The same test on the bytes: in GBK the five ASCII bytes "show|" at the start are the verb "show"
// and its separator, and nothing else decodes to them.
inline bool isShowDatagram(const QByteArray& bytes)
{
    return bytes.startsWith("show|");
}

// The show datagram, as much of it as the receiver reads: at most kTextLimit bytes, cut before a
// character that would not fit whole. The rows keep the whole text.
QByteArray showDatagram(const QString& caption, const QString& heading, const QString& body);
// How many bytes of `bytes` (GBK) stand before `limit` without cutting a double-byte character.
qsizetype wholeGbkPrefix(const QByteArray& bytes, qsizetype limit);

// The message that tells the user why `text` of `what` (the box's name, e.g. "主题") cannot be sent,
// because GBK cannot carry one of its characters, or "" when it can be sent.
QString unencodableMessage(const QString& text, const QString& what);
QByteArray updateDatagram(const QString& login);

// A page's UDP client (IdUDPClient): sends from an ephemeral port, to dotted IPv4 unicast addresses
// only. An address comes from a row or the settings and is sorted by formats::hostForm: a dotted
// unicast address gets its datagram at once; a host name is looked up away from the calling thread
// (send returns at once, the datagram waits here meanwhile) and gets it when the answer, within
// kLookupMs, holds a unicast IPv4 address; anything else (other IPv4 forms, short or hexadecimal
// forms, IPv6, separators) gets nothing. Destroying the client drops the lookups under way.
class UdpClient {
public:
    // How long a host name's lookup may take before its datagram is dropped.
    static constexpr int kLookupMs = 2000;
    // A datagram that waited for a lookup and was not sent: the host as given, and why.
    using FailedHook = std::function<void(const QString& host, const QString& error)>;

    UdpClient();
    ~UdpClient();
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;

    // Throws VekError when `host` is no address a datagram may go to, or the datagram to a dotted
    // address cannot be sent. What happens to a host name's datagram is told by the failed hook (and
    // written as a warning naming the host).
    void send(const QString& host, quint16 port, const QByteArray& payload);

    // The hooks are called from the event loop of the client's thread, never from within send.
    void setFailedHook(FailedHook hook) { m_failed = std::move(hook); }
    // Called when the last lookup under way has ended, its datagram sent or not.
    void setSettledHook(std::function<void()> hook) { m_settled = std::move(hook); }
    int pendingLookups() const { return m_pending; }

private:
    void lookUp(const QString& name, quint16 port, const QByteArray& payload);
    void lookupEnded(QObject* lookup, const QString& host, const QString& error);

    QUdpSocket* m_socket;
    QObject* m_lookups; // the parent of one object per lookup under way, the context of its answer
    int m_pending = 0;
    FailedHook m_failed;
    std::function<void()> m_settled;
};

} // namespace vek::notices
