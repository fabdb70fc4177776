// vek_notify: notices from plant systems (scripts, alarm gateways, the equipment-defect system) to the
// people of the address book, stored and announced exactly as the client's send page does, and the
// state of what was sent.

#include "notify.h"

#include <QCoreApplication>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Qt's own warnings are no message for the person who runs the tool: each error is one line of ours.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "vek_notify: %s\n", message.toUtf8().constData());
        std::fflush(stderr);
    }
}

} // namespace

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    // Names and subjects are Chinese: the console shows UTF-8, which is what the tool writes.
    SetConsoleOutputCP(CP_UTF8);
#endif
    qInstallMessageHandler(quietMessages);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vek_notify"));
    return vek::notify::run(QCoreApplication::arguments());
}
