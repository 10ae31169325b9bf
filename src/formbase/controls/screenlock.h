// Suspends a window's screen updates for a scope (the runtime's LockScreen). Every suspension of
// ours goes through here: the locks on one widget are counted, the first one turns its updates off
// and the last one turns them on again. Turning them on never depends on what they were before, so
// a suspension inherited from an outer window (the main window while it maximises a subwindow) can
// never be frozen into the form for good: Qt shows the form again when the outer one ends.
#pragma once

#include <QPointer>
#include <QWidget>

namespace formbase {

// The counted suspension by hand; ScreenLock is the scoped form.
void lockScreen(QWidget* w);
void unlockScreen(QWidget* w);
// Locks held on the widget now.
int screenLocks(const QWidget* w);

class ScreenLock
{
public:
    explicit ScreenLock(QWidget* w) : m_w(w) { lockScreen(w); }
    ~ScreenLock() { unlockScreen(m_w); }
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;

private:
    QPointer<QWidget> m_w;
};

} // namespace formbase
