// The register's windows: entered in the form registry and put behind their menu bars.
#pragma once

namespace frame {
class Application;
}

namespace reg {

// Call once after the application object exists, before its main loop.
void registerForms(frame::Application& app);

} // namespace reg
