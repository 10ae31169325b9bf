// Environment: applies the user's switches on every pass of the main loop and reads and writes
// the frame's own INI entries.
#pragma once

#include <QObject>

namespace frame {

class Application;

class Environment : public QObject
{
    Q_OBJECT
public:
    explicit Environment(Application& app);

    // Status bar, clock, bell, and the shutdown handler that ends the wait for events.
    // Confirmation of input (cconfirm) is read by the controls themselves.
    void Set();
    // The thirteen entries of Paths, Environment, Zálohování and Odesilatel, each with the
    // property's present value as its default.
    void ReadAllConfig();
    void SaveAllConfig();

private:
    Application& m_app;
    bool m_shutdownHandler = false;
};

} // namespace frame
