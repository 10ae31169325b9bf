// What a run of the Kaverin import or export tells its caller while it works.
#pragma once

#include <QString>
#include <functional>

namespace xb {
class Error;
} // namespace xb

namespace interchange {

struct KaverinRunHooks
{
    std::function<void(const QString& text, const QString& code)> log;
    std::function<void(const QString& text)> wait;
    // A write that failed, before the run is undone (the form's error handler).
    std::function<void(const xb::Error& error)> writeFailed;
};

} // namespace interchange
