/*
 * Routes message boxes to a recorder for its lifetime and types text key by key into widgets.
 */
#include "testgui.h"

#include "platform/messagebox.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

MessageRecorder::MessageRecorder()
{
    // The handler captures this, and the destructor removes it. Queued answers are used first in,
    // first out.
    vek::platform::setMessageBoxHandler([this](const QString& text, const QString& caption, int flags) {
        boxes.append({text, caption, flags});
        return answers.isEmpty() ? vek::platform::defaultAnswer(flags) : answers.takeFirst();
    });
}

MessageRecorder::~MessageRecorder()
{
    vek::platform::setMessageBoxHandler({});
}

QStringList MessageRecorder::texts() const
{
    QStringList t;
    for (const Box& b : boxes)
        t << b.text;
    return t;
}

void typeText(QWidget* widget, const QString& text)
{
    // Enter may move the focus: what follows goes where the focus went.
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            QTest::keyClick(widget, Qt::Key_Return);
            if (QWidget* next = QApplication::focusWidget())
                widget = next;
            continue;
        }
        // Press and release carry the character only as text, with no key code, so characters no
        // key produces, Han among them, still reach the widget.
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}
