#include "vekapplication.h"

#include "core/db/vekerror.h"
#include "enterkey.h"
#include "platform/messagebox.h"

#include <exception>
#include <utility>

// The pictures and icons live in the client library's resources, which must be brought in by name.
static void initClientResources()
{
    Q_INIT_RESOURCE(vekora);
}

namespace vek {

VekApplication::VekApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    initClientResources();
    setApplicationName(QStringLiteral("Vekora"));
    setQuitOnLastWindowClosed(false);
    installEnterPressesButton(this);
}

VekApplication::~VekApplication()
{
    destroyOwned();
}

VekApplication* VekApplication::instance()
{
    return qobject_cast<VekApplication*>(QCoreApplication::instance());
}

QString VekApplication::title()
{
    return applicationTitle();
}

bool VekApplication::notify(QObject* receiver, QEvent* event)
{
    // The last resort: every slot that runs a statement catches at its own boundary
    // (atSlotBoundary). What still gets here is a fault of this program, written to the log.
    try {
        return QApplication::notify(receiver, event);
    } catch (const VekError& e) {
        qWarning("an error left a slot: %s", qUtf8Printable(e.message()));
        showDefaultError(e.message());
    } catch (const std::exception& e) {
        qWarning("an error left a slot: %s", e.what());
        showDefaultError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void VekApplication::own(QObject* window)
{
    // Windows freed meanwhile (closed pop-ups) leave empty entries behind; they go first, so that a
    // client running for months does not collect one per notice.
    m_owned.removeIf([](const QPointer<QObject>& p) { return p.isNull(); });
    m_owned.append(QPointer<QObject>(window));
}

void VekApplication::destroyOwned()
{
    while (!m_owned.isEmpty()) {
        QPointer<QObject> w = m_owned.takeLast();
        delete w.data();
    }
}

void VekApplication::runAtExit()
{
    if (const std::function<void()> action = std::exchange(m_atExit, {}))
        action();
}

void VekApplication::requestEnd(int exitCode)
{
    m_endRequested = true;
    m_exitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

} // namespace vek
