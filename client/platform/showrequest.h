#pragma once

#include <QObject>

class QLocalServer;

namespace vek::platform {

// The show-request entry for other programs: a local socket per user that accepts the line "show",
// and on Windows also the window message 1223 to the main window.
class ShowRequestServer : public QObject {
    Q_OBJECT
public:
    explicit ShowRequestServer(QObject* parent = nullptr);
    bool listen();
    static QString socketPath();
    // Sends "show" to a running client; false when none listens.
    static bool requestShow(int timeoutMs = 2000);
    // Whether a native message of the main window is the show request: on Windows the window
    // message 1223 (WM_USER + 199) that other programs send to the main window; nothing elsewhere.
    static bool isShowMessage(const QByteArray& eventType, const void* message);
    static constexpr unsigned ShowMessage = 1223;

Q_SIGNALS:
    void showRequested();

private:
    QLocalServer* m_server;
};

} // namespace vek::platform
