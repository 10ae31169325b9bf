#include "screenlock.h"

namespace formbase {

namespace {
constexpr const char* kLocks = "morvadelScreenLocks";
}

int screenLocks(const QWidget* w) { return w ? w->property(kLocks).toInt() : 0; }

void lockScreen(QWidget* w)
{
    if (!w)
        return;
    const int n = screenLocks(w);
    w->setProperty(kLocks, n + 1);
    if (n == 0)
        w->setUpdatesEnabled(false);
}

void unlockScreen(QWidget* w)
{
    if (!w)
        return;
    const int n = screenLocks(w);
    if (n <= 0)
        return;
    w->setProperty(kLocks, n - 1 > 0 ? QVariant(n - 1) : QVariant());
    // Always on: under a suspended parent this only clears our own mark, and Qt turns the form's
    // updates on with its parent's.
    if (n == 1)
        w->setUpdatesEnabled(true);
}

} // namespace formbase
