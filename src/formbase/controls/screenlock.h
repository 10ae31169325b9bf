// Suspends a form's screen updates for a scope (the runtime's LockScreen), nesting safely.
#pragma once

#include <QPointer>
#include <QWidget>

namespace formbase {

class ScreenLock
{
public:
    explicit ScreenLock(QWidget* form) : m_form(form), m_was(form && form->updatesEnabled())
    {
        if (m_form)
            m_form->setUpdatesEnabled(false);
    }
    ~ScreenLock()
    {
        if (m_form && m_was)
            m_form->setUpdatesEnabled(true);
    }
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;

private:
    QPointer<QWidget> m_form;
    bool m_was;
};

} // namespace formbase
