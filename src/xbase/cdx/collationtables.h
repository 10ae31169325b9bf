// Weight tables of the weighted collations (collationtables.cpp).
#pragma once

#include <QtGlobal>

namespace xb::collationtables {
extern const quint8 czechHead1250[256];
extern const quint8 czechTail1250[256];
extern const quint8 czechHead852[256];
extern const quint8 czechTail852[256];
extern const quint8 czechHead895[256];
extern const quint8 czechTail895[256];
} // namespace xb::collationtables
