#include "widgets/busy.h"

namespace vek {

BusyState::BusyState(QWidget* form, std::function<void()> settled) : m_form(form), m_settled(std::move(settled)) {}

void BusyState::setButtons(const QList<QWidget*>& buttons)
{
    m_buttons.clear();
    for (QWidget* b : buttons)
        m_buttons << b;
}

void BusyState::begin()
{
    if (m_count++ > 0)
        return;
    m_enabled.clear();
    m_focus = nullptr;
    // The window's focus, also while another application is active.
    QWidget* focus = m_form->window()->focusWidget();
    for (const QPointer<QWidget>& b : std::as_const(m_buttons)) {
        m_enabled << (b && b->isEnabled());
        if (b && b == focus)
            m_focus = focus; // disabling it moves the focus on; it comes back at the end
    }
    for (const QPointer<QWidget>& b : std::as_const(m_buttons))
        if (b)
            b->setEnabled(false);
    m_movedTo = m_focus ? m_form->window()->focusWidget() : nullptr;
    m_form->setCursor(Qt::BusyCursor);
}

void BusyState::end(const std::function<void()>& outcome)
{
    const bool last = --m_count == 0;
    if (last) {
        for (int i = 0; i < m_buttons.size(); ++i)
            if (m_buttons[i])
                m_buttons[i]->setEnabled(m_enabled.value(i));
        m_form->unsetCursor();
        // Unless the user has gone elsewhere meanwhile.
        if (m_focus && m_focus->isEnabled() && m_form->window()->focusWidget() == m_movedTo)
            m_focus->setFocus();
        m_focus = nullptr;
    }
    if (outcome)
        outcome();
    if (last && m_count == 0 && m_settled)
        m_settled();
}

} // namespace vek
