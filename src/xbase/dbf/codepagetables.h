// The 256-entry byte tables behind xb::CodePage.
#pragma once

namespace xb::cptables {
extern const char16_t cp1250[256];
extern const char16_t cp852[256];
extern const char16_t cp895[256];
extern const char16_t cp437[256];
extern const char16_t cp850[256];
extern const char16_t cp1252[256];
} // namespace xb::cptables
