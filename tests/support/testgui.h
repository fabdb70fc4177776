#pragma once

// What suites of the windows need beside the world: message boxes recorded, text typed as a user does,
// widgets found by object name.
#include "childof.h"
#include "testworld.h"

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
