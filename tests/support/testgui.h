#pragma once

// What suites of the windows need beside the world: message boxes recorded, text typed as a user does,
// widgets found by object name.
#include "childof.h"
#include "testworld.h"

#include <QElapsedTimer>
#include <QTimer>

// Replaces the message box for its lifetime: records every box and answers from a queue (else the
// first button).
class MessageRecorder {
public:
    struct Box {
        QString text;
        QString caption;
        int flags;
    };
    MessageRecorder();
    ~MessageRecorder();
    QList<Box> boxes;
    QList<int> answers;
    QStringList texts() const;
};

class QWidget;
// Types text key by key, as a user does (QTest::keyClicks cannot type Han characters), starting in
// `widget`. "\n" is the Enter key; after it the typing goes on in the widget that has the focus.
void typeText(QWidget* widget, const QString& text);

// The longest time the event loop took to come round to a zero timer while the meter lived: how long
// the window would not have answered.
class StallMeter {
public:
    StallMeter()
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_tick.start(0);
    }
    qint64 longest() const { return qMax(m_longest, m_clock.elapsed() - m_last); }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
