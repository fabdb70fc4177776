#include "xserver.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>

#include <sys/prctl.h>
#endif

namespace {
// Runs xdotool; every line of its output goes to `lines`.
bool xdotoolLines(const QString& display, const QStringList& args, QStringList* lines)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(20000))
        return false;
    if (lines)
        *lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString lockFile(int n)
{
    return QStringLiteral("/tmp/.X%1-lock").arg(n);
}
QString socketFile(int n)
{
    return QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
}

// The process named by a display's lock, or 0 when there is no readable lock.
qint64 lockOwner(int n)
{
    QFile lock(lockFile(n));
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.read(64).trimmed().toLongLong();
}

// A display whose lock names a process that is gone was left by a server that was killed (as the tests
// that take a display away do): its lock and socket are removed, and the display is free again.
bool freeDisplay(int n)
{
    if (QFile::exists(lockFile(n))) {
        const qint64 pid = lockOwner(n);
        if (pid <= 0 || QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
            return false;
        QFile::remove(lockFile(n));
    }
    QFile::remove(socketFile(n));
    return !QFile::exists(lockFile(n)) && !QFile::exists(socketFile(n));
}
} // namespace

bool xdotool(const QString& display, const QStringList& args, QString* out)
{
    QStringList lines;
    const bool ok = xdotoolLines(display, args, &lines);
    if (out)
        *out = lines.value(0).trimmed();
    return ok;
}

Xvfb::Xvfb(const QString& geometry, int firstDisplay)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return;
    // A display that a server of this process has just given up is not taken again at once: the next
    // server starts on the display after it (a new server on the same display could meet what the last
    // one left behind).
    static int lastTaken = -1;
    const int start = lastTaken >= firstDisplay && lastTaken < firstDisplay + 29 ? lastTaken + 1 - firstDisplay : 0;
    for (int i = 0; i < 30 && display.isEmpty(); ++i) {
        const int n = firstDisplay + (start + i) % 30;
        if (!freeDisplay(n))
            continue;
        // Its messages are thrown away: a pipe nobody reads would fill and stall the server.
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
        // The server ends with this process however it ends: a fatal failure of a test skips every
        // destructor, and the servers would be left running (the programs on them end with them).
        server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
        // Without -noreset the server starts over whenever its last client leaves, which every xdotool
        // call of a test does; a program that connects during such a reset finds no display.
        server.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"), geometry,
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!server.waitForStarted(5000))
            return;
        // Ready once its lock names it and a client can talk to it. A server that cannot take the display
        // ends; until it has, a client would reach the server that holds the display (another suite's,
        // started at the same moment), which is why the lock's owner is checked first.
        const QString candidate = QStringLiteral(":%1").arg(n);
        const qint64 pid = server.processId();
        if (QTest::qWaitFor([&] { return server.state() != QProcess::Running ||
                                         (lockOwner(n) == pid && xdotool(candidate, {QStringLiteral("getdisplaygeometry")})); }, 5000) &&
            server.state() == QProcess::Running && lockOwner(n) == pid)
            display = candidate, m_number = n, lastTaken = n;
        else if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(2000);
        }
    }
}

Xvfb::~Xvfb()
{
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        server.waitForFinished(5000);
    }
    // A server that was killed leaves its lock and socket behind.
    if (m_number >= 0)
        freeDisplay(m_number);
}

QString Xvfb::waitForWindow(const QString& name, int ms) const
{
    QString id;
    if (!QTest::qWaitFor([&] {
            return xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name}, &id) &&
                   !id.isEmpty();
        }, ms))
        id.clear();
    return id;
}

QString Xvfb::waitForWindowOf(const QString& program, int ms) const
{
    const QString wanted = QFileInfo(program).canonicalFilePath();
    QString found;
    (void)QTest::qWaitFor([&] {
        QStringList windows;
        if (!xdotoolLines(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral(".")},
                          &windows))
            return false;
        for (const QString& window : windows) {
            QString pid;
            if (xdotool(display, {QStringLiteral("getwindowpid"), window.trimmed()}, &pid) &&
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == wanted) {
                found = window.trimmed();
                return true;
            }
        }
        return false;
    }, ms);
    return found;
}

bool Xvfb::grab(const QString& pngFile) const
{
    QProcess p;
    p.start(QStringLiteral("import"), {QStringLiteral("-display"), display, QStringLiteral("-window"), QStringLiteral("root"), pngFile});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
