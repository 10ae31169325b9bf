// The one error guard of the program: every command of the application object that may fail, and
// every command and slot of a form, runs through it. A failed command goes to the form's Error with the method and line
// where the command was issued; Error answers, and Retry runs the command again, Ignore goes on after it. Abort is the
// fatal-error exit: it unwinds as AbortError up to the slot wrapper, which catches it before control goes back into Qt,
// and the application's main loop takes over. Any other exception (a std::out_of_range from a model, say) is answered
// as an internal error with its text, so none crosses Qt's event dispatch.
#pragma once

#include "xbase/error.h"

#include <QString>
#include <exception>
#include <source_location>
#include <utility>

namespace frame {

// Thrown after the fatal-error exit has run, to leave the interrupted code. Deliberately not a
// std::exception: only the slot wrapper (and modal runs) may catch it.
struct AbortError final
{
};

// The number an exception that is not the engine's is answered with: no engine number means it.
inline constexpr int kInternalError = 9999;
// "Vnitřní chyba programu: " and the exception's text.
QString internalErrorText(const std::exception* e);

enum class ErrorResult
{
    Continue,
    Retry
};

// Who answers errors: the forms, and anything else that keeps an error handler of its own.
class ErrorHandler
{
public:
    virtual ~ErrorHandler() = default;
    // Answers one failure. Continue: the program goes on after the failed command; Retry: the
    // command runs again. Abort does not return: it throws AbortError after the fatal-error exit.
    virtual ErrorResult Error(int number, const QString& method, int line, const QString& message) = 0;
};

// "class.method" of a source location ("baseform.refreshform"), the name the error dialog shows.
QString methodName(const std::source_location& where);

// The application-wide aborting state: set by the fatal-error exit until control is back in an
// event loop that no form is running.
bool isAborting();
void setAborting(bool on);
// How many guarded slots are running now (a modal form run from one of them is nested).
int slotDepth();

// Runs command; an exception goes to handler.Error (an xb::Error with its number, anything else as
// kInternalError). True when the command succeeded, false after the handler chose to go on.
// AbortError passes through.
template <class F>
bool runGuarded(ErrorHandler& handler, const QString& method, int line, F&& command)
{
    for (;;) {
        ErrorResult answer;
        try {
            command();
            return true;
        } catch (const xb::Error& e) {
            answer = handler.Error(e.number(), method, line, e.message());
        } catch (const AbortError&) {
            throw;
        } catch (const std::exception& e) {
            answer = handler.Error(kInternalError, method, line, internalErrorText(&e));
        } catch (...) {
            answer = handler.Error(kInternalError, method, line, internalErrorText(nullptr));
        }
        if (answer != ErrorResult::Retry)
            return false;
    }
}

namespace detail {
struct SlotScope
{
    SlotScope();
    ~SlotScope();
};
// Called when a slot ended by AbortError: clears the aborting state once no slot is left.
void abortCaught();
} // namespace detail

// Runs the body of a slot: an exception escaping it goes to the handler like any guarded command
// (Retry runs the whole body again), AbortError ends here.
template <class F>
void runSlot(ErrorHandler& handler, const QString& method, int line, F&& body)
{
    detail::SlotScope scope;
    try {
        runGuarded(handler, method, line, std::forward<F>(body));
    } catch (const AbortError&) {
        detail::abortCaught();
    }
}

// A slot for connect(): the body runs through runSlot with the place where the slot was made.
template <class F>
auto guardedSlot(ErrorHandler& handler, F body, std::source_location where = std::source_location::current())
{
    return [&handler, body = std::move(body), method = methodName(where), line = int(where.line())](auto&&...) mutable {
        runSlot(handler, method, line, body);
    };
}

} // namespace frame
