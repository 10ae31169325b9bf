/*
 * Enters the five dialogs in the form registry under the names that open them, then points three
 * entries of the main menu at them by name. The registry part does not depend on the menu: without
 * a main menu the forms are still registered and only the menu targets are left out.
 */
#include "framedialogs.h"

#include "config.h"
#include "oaplik.h"
#include "seludrzb.h"
#include "udrzbadb.h"

#include "frame/application.h"
#include "frame/mainmenu.h"
#include "frame/tasks.h"

namespace framedialogs {

void registerDialogs(frame::Application& app)
{
    frame::FormRegistry::add(QStringLiteral("Config"), &frmConfig::create);
    frame::FormRegistry::add(QStringLiteral("zmenadr"), &zmenadr::create);
    frame::FormRegistry::add(QStringLiteral("oaplik"), &frm_oaplik::create);
    frame::FormRegistry::add(QStringLiteral("UdrzbaDB"), &udrzbadb::create);
    frame::FormRegistry::add(QStringLiteral("SelUdrzbaDbf"), &seludrzb::create);
    if (auto* menu = app.mainMenu()) {
        // Passes on the dialog's result, whether the data folder was changed; the other two
        // targets report nothing and return false.
        menu->setTarget(frame::MenuBar::Nastaveni,
                        [] { return frame::DoInternalForm(QStringLiteral("Config")).toBool(); });
        menu->setTarget(frame::MenuBar::UdrzbaDB, [] {
            frame::DoInternalForm(QStringLiteral("UdrzbaDB"));
            return false;
        });
        menu->setTarget(frame::MenuBar::OAplikaci, [] {
            frame::DoForm(QStringLiteral("oaplik"));
            return false;
        });
    }
}

} // namespace framedialogs
