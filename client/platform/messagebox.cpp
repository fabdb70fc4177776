/*
 * Shows a Windows-style message box and returns the Windows result: the low four bits of the flags
 * pick the buttons, the next four the icon. Each call first checks whether boxes go to the log,
 * then whether a test handler is set, and only then builds a QMessageBox. That state lives in two
 * function-local statics that last for the process.
 */
#include "messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vek::platform {

namespace {

MessageBoxHandler& handler()
{
    // Empty until setMessageBoxHandler stores one; an empty handler sends messageBox on to the
    // real box.
    static MessageBoxHandler h;
    return h;
}

bool& boxesToLog()
{
    static bool toLog = false;
    return toLog;
}

} // namespace

void setMessageBoxHandler(MessageBoxHandler h)
{
    handler() = std::move(h);
}

int defaultAnswer(int flags)
{
    const int buttons = flags & 0x0F;
    // For example flags 35 (MbYesNoCancel with MbIconQuestion) leave buttons 3, giving IdYes;
    // flags 48 leave 0, giving IdOk.
    return (buttons == MbYesNo || buttons == MbYesNoCancel) ? IdYes : IdOk;
}

int tip(const QString& text)
{
    return messageBox(text, QStringLiteral("提示"), MbOk | MbIconWarning);
}

void sendBoxesToLog()
{
    boxesToLog() = true;
}

int messageBox(const QString& text, const QString& caption, int flags)
{
    // Logging wins over a test handler once sendBoxesToLog has run.
    if (boxesToLog()) {
        qWarning("%s: %s", qUtf8Printable(caption), qUtf8Printable(text));
        return defaultAnswer(flags);
    }
    if (const MessageBoxHandler& h = handler())
        return h(text, caption, flags);
    QMessageBox box(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                        : QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText); // texts carry driver messages and values from rows
    box.setText(text);
    switch (flags & 0xF0) {
    case MbIconError: box.setIcon(QMessageBox::Critical); break;
    case MbIconQuestion: box.setIcon(QMessageBox::Question); break;
    case MbIconWarning: box.setIcon(QMessageBox::Warning); break;
    case MbIconInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct B { QMessageBox::StandardButton std; int result; const char* text; };
    QList<B> buttons;
    switch (flags & 0x0F) {
    case MbOkCancel: buttons = {{QMessageBox::Ok, IdOk, "确定"}, {QMessageBox::Cancel, IdCancel, "取消"}}; break;
    case MbYesNoCancel:
        buttons = {{QMessageBox::Yes, IdYes, "是(&Y)"}, {QMessageBox::No, IdNo, "否(&N)"}, {QMessageBox::Cancel, IdCancel, "取消"}};
        break;
    case MbYesNo: buttons = {{QMessageBox::Yes, IdYes, "是(&Y)"}, {QMessageBox::No, IdNo, "否(&N)"}}; break;
    default: buttons = {{QMessageBox::Ok, IdOk, "确定"}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons)
        set |= b.std;
    box.setStandardButtons(set);
    // The labels are set after setStandardButtons, since button() finds only buttons in the set.
    for (const B& b : buttons)
        box.button(b.std)->setText(QString::fromUtf8(b.text));
    // The first button is the default, the same one defaultAnswer picks.
    box.setDefaultButton(buttons.first().std);
    const int pressed = box.exec();
    for (const B& b : buttons)
        if (pressed == b.std)
            return b.result;
    // Closed by the title bar: Windows answers Cancel where there is one, otherwise the only button.
    const int btn = flags & 0x0F;
    return (btn == MbOkCancel || btn == MbYesNoCancel) ? IdCancel : (btn == MbYesNo ? IdNo : IdOk);
}

} // namespace vek::platform
