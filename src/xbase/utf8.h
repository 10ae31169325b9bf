// The sources are UTF-8: u("…") turns a Czech text of the code into a QString.
#pragma once

#include <QString>

namespace xb {

inline QString u(const char* s) { return QString::fromUtf8(s); }

} // namespace xb
