#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vek {

// A form's state while the statements of its actions are under way on the data module's worker: its
// action buttons are disabled (a second click does nothing), the form shows the busy cursor, and the
// window goes on answering. Actions may overlap; the form is settled again once the last has ended.
// A button that had the focus gets it back, and a button disabled for a reason of its own stays so.
class BusyState {
public:
    // `form` shows the cursor; `settled` runs each time the last action under way has ended and its
    // outcome is shown.
    BusyState(QWidget* form, std::function<void()> settled);
    // The buttons disabled meanwhile, once the form has made them.
    void setButtons(const QList<QWidget*>& buttons);

    bool busy() const { return m_count > 0; }
    void begin();
    // Ends an action: once it is the last, the buttons and the cursor come back, then `outcome` shows
    // what the action came to (boxes, focus), then the form is settled, unless the outcome began
    // another action.
    void end(const std::function<void()>& outcome = {});

private:
    QWidget* m_form;
    QList<QPointer<QWidget>> m_buttons;
    QList<bool> m_enabled; // as the buttons were when the first action began
    QPointer<QWidget> m_focus;   // the button that had the focus
    QPointer<QWidget> m_movedTo; // where the focus went when it was disabled
    std::function<void()> m_settled;
    int m_count = 0;
};

} // namespace vek
