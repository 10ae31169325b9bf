// xb::joinAll: waits for every piece of work started side by side, then throws the first failure
// (`failed`, the caller's own, comes first) once none of them is still running.
#pragma once

#include <exception>
#include <future>
#include <vector>

namespace xb {

inline void joinAll(std::vector<std::future<void>>& work, std::exception_ptr failed = {})
{
    for (auto& f : work) {
        if (!f.valid())
            continue;
        try {
            f.get();
        } catch (...) {
            if (!failed)
                failed = std::current_exception();
        }
    }
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace xb
