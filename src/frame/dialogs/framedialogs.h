// The frame's own windows built on the forms framework: the settings dialog, the about box and the
// database maintenance, entered in the form registry and put behind their menu bars.
#pragma once

namespace frame {
class Application;
}

namespace framedialogs {

// Call once after the application object exists, before its main loop.
void registerDialogs(frame::Application& app);

} // namespace framedialogs
