#include "registerforms.h"

#include "setyear.h"

#include "frame/application.h"
#include "frame/mainmenu.h"
#include "frame/tasks.h"

namespace reg {

void registerForms(frame::Application& app)
{
    frame::FormRegistry::add(QStringLiteral("SetYear"), &setyear::create);
    if (auto* menu = app.mainMenu()) {
        menu->setTarget(frame::MenuBar::NastaveniRoku, [] {
            frame::DoInternalForm(QStringLiteral("SetYear"));
            return false;
        });
    }
}

} // namespace reg
