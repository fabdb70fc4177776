// The main window's handling of received notices.

#include "U_main.h"

#include "core/U_datamodule.h"
#include "core/datagram.h"
#include "core/db/vekerror.h"
#include "notices/U_tctz.h"
#include "core/receiver.h"
#include "vekapplication.h"
#include "formats/regularfile.h"
#ifndef Q_OS_WIN
#include "platform/noticesound.h"
#endif

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <mmsystem.h>
#endif
#include <QTimer>

namespace vek {

namespace {

// A notice sound lasts a few seconds; a file far larger is not one.
constexpr qint64 kMaxSoundBytes = 16 * 1024 * 1024;

} // namespace

void Tmain::IdUDPServerUDPRead(const QByteArray& datagram)
{
    // A notice that a reading of the rows already popped up, whose datagram came after all.
    if (m_catchUpTimer) {
        const QMutexLocker lock(&m_catchUp->lock);
        if (m_catchUp->catchUp.arrivedLate(datagram.left(notices::kTextLimit)))
            return;
    }
    if (popUp(datagram) && m_catchUpTimer) {
        const QMutexLocker lock(&m_catchUp->lock);
        m_catchUp->catchUp.shown(datagram.left(notices::kTextLimit));
    }
}

bool Tmain::popUp(const QByteArray& datagram)
{
    // Whatever goes wrong with one datagram is dropped; the next one is handled normally.
    try {
        const auto notice = notices::parseShow(notices::fromGbk(datagram, notices::kTextLimit));
        if (!notice)
            return false;
        if (!Timer_tp->isActive())
            Timer_tp->start(); // a second notice does not restart the sequence
        playNoticeSound();
        // The oldest makes room before the new one shows, so the screen never holds more than the bound.
        m_openPopups.removeIf([](const QPointer<Ttctz>& p) { return p.isNull() || !p->isVisible(); });
        while (m_openPopups.size() >= kPopupBound)
            m_openPopups.takeFirst()->dismiss();
        Ttctz* popup = takePopup();
        popup->show(notice->caption, notice->heading, notice->body);
        m_openPopups.append(popup);
        QTimer::singleShot(0, this, &Tmain::prepareSparePopup);
        return true;
    } catch (...) {
        return false;
    }
}

void Tmain::startCatchUp()
{
    const int seconds = m_dm.settings().catchUpSeconds;
    if (m_catchUpTimer || seconds <= 0 || m_dm.cur_user.cur_yhm.isEmpty())
        return;
    m_catchUpTimer = new QTimer(this);
    m_catchUpTimer->setObjectName(QStringLiteral("Timer_catchup"));
    m_catchUpTimer->setInterval(seconds * 1000);
    connect(m_catchUpTimer, &QTimer::timeout, this, &Tmain::catchUpTick);
    m_catchUpTimer->start();
    catchUpTick(); // what waits now is listed by the browser, not popped up
}

// One reading of the unread notices, on the data module's worker; a reading that fails is tried again
// at the next tick, and says so in the log only (a box every so many seconds would keep the user from
// working). A tick while the last reading is still under way (a slow server) is skipped.
void Tmain::catchUpTick()
{
    if (m_catchUpReading)
        return;
    m_catchUpReading = true;
    // The rows are read and matched on the worker; what comes back is the pop-ups of the reading.
    struct Reading {
        QList<QByteArray> popups;
        int left = 0;
    };
    TDataModule1& dm = m_dm;
    m_dm.worker().run<Reading>(
        this,
        [&dm, state = m_catchUp, login = m_dm.cur_user.cur_yhm] {
            db::Query q(&dm.ADOConnection1);
            const QList<notices::CatchUp::Row> unread = notices::CatchUp::readUnread(q, login);
            // No more at once than the screen holds pop-ups: a burst of rows another system wrote
            // leaves the rest to the browser's listing.
            Reading r;
            {
                const QMutexLocker lock(&state->lock);
                r.popups = state->catchUp.check(unread, kPopupBound);
                r.left = state->catchUp.leftInListing();
            }
            return r;
        },
        [this](db::Outcome<Reading> reading) {
            m_catchUpReading = false;
            if (!reading.ok()) {
                qWarning("catch-up of notices: %s", qUtf8Printable(reading.error));
                return;
            }
            if (reading.value->left > 0)
                qInfo("catch-up of notices: %d more new notices are listed in the browser only", reading.value->left);
            // They pop up a few at a time, the window answering between.
            const bool idle = m_catchUpQueue.isEmpty();
            m_catchUpQueue += reading.value->popups;
            while (m_catchUpQueue.size() > kPopupBound)
                m_catchUpQueue.removeFirst();
            if (idle && !m_catchUpQueue.isEmpty())
                popUpCaughtUp();
        });
}

void Tmain::popUpCaughtUp()
{
    QElapsedTimer slice;
    slice.start();
    while (!m_catchUpQueue.isEmpty()) {
        popUp(m_catchUpQueue.takeFirst());
        if (slice.elapsed() >= 10 && !m_catchUpQueue.isEmpty()) {
            QTimer::singleShot(int(slice.elapsed()), this, &Tmain::popUpCaughtUp);
            return;
        }
    }
}

QList<Ttctz*> Tmain::openPopups() const
{
    QList<Ttctz*> out;
    for (const QPointer<Ttctz>& p : m_openPopups)
        if (p && p->isVisible())
            out << p.data();
    return out;
}

void Tmain::processWaitingNotices()
{
    QElapsedTimer slice;
    slice.start();
    while (const std::optional<QByteArray> datagram = IdUDPServer->takeNext()) {
        IdUDPServerUDPRead(*datagram);
        if (slice.elapsed() >= 20 && IdUDPServer->waiting() > 0) {
            // More is waiting: the event loop gets its turn first, for as long again as half the
            // slice took, so a flood takes at most two thirds of the user-interface thread.
            QTimer::singleShot(int(slice.elapsed() / 2), this, &Tmain::processWaitingNotices);
            return;
        }
    }
}

Ttctz* Tmain::takePopup()
{
    if (Ttctz* spare = m_sparePopup.data()) {
        m_sparePopup.clear();
        return spare;
    }
    auto* popup = new Ttctz;
    if (VekApplication* app = VekApplication::instance())
        app->own(popup);
    connect(popup, &Ttctz::closedByUser, this, [this] {
        Timer_tp->stop();
        jz();
        miPropertiesClick();
    });
    return popup;
}

void Tmain::prepareSparePopup()
{
    if (m_sparePopup)
        return;
    Ttctz* popup = takePopup();
    popup->ensurePolished();
    popup->winId();
    m_sparePopup = popup;
}

void Tmain::playNoticeSound()
{
    ++soundRequests;
    // "Audio.wav" of the current directory; the system's default sound when it is missing, or is no
    // sound file at all (a FIFO, a device or a huge file would block or flood the player).
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("Audio.wav"));
    if (formats::checkRegularFile(file, kMaxSoundBytes) != formats::FileState::Read) {
        QApplication::beep();
        return;
    }
#ifdef Q_OS_WIN
    // The system plays it asynchronously; a file it cannot play gives the default sound.
    ::sndPlaySoundW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(file).utf16()), SND_ASYNC);
#else
    // Qt Multimedia comes in with the first sound played, not at the start.
    if (!platform::playNoticeSound(this, file))
        QApplication::beep();
#endif
}

} // namespace vek
