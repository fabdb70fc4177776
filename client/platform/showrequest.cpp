#include "showrequest.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include "runtimefolder.h"
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vek::platform {

ShowRequestServer::ShowRequestServer(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                while (s->canReadLine()) {
                    if (s->readLine(64).trimmed() == "show")
                        Q_EMIT showRequested();
                }
                if (s->bytesAvailable() > 64) // not a request: drop the connection
                    s->abort();
            });
        }
    });
}

QString ShowRequestServer::socketPath()
{
#ifdef Q_OS_UNIX
    // Beside the single-instance lock, in a folder no one else can write; none when there is no such
    // folder (the client has not started then).
    const QString runtime = runtimeFolder();
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/vek_client.show");
#else
    return QStringLiteral("vek_client.show");
#endif
}

bool ShowRequestServer::isShowMessage(const QByteArray& eventType, const void* message)
{
#ifdef Q_OS_WIN
    return eventType == "windows_generic_MSG" && static_cast<const MSG*>(message)->message == ShowMessage;
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    return false;
#endif
}

bool ShowRequestServer::listen()
{
    if (socketPath().isEmpty())
        return false;
    // The single-instance lock is held: a socket left by a crashed client can be removed.
    QLocalServer::removeServer(socketPath());
    return m_server->listen(socketPath());
}

bool ShowRequestServer::requestShow(int timeoutMs)
{
    if (socketPath().isEmpty())
        return false;
    QLocalSocket s;
    s.connectToServer(socketPath());
    if (!s.waitForConnected(timeoutMs))
        return false;
    s.write("show\n");
    s.flush();
    const bool ok = s.waitForBytesWritten(timeoutMs) || s.bytesToWrite() == 0;
    s.disconnectFromServer();
    return ok;
}

} // namespace vek::platform
