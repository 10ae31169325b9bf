#include "interchange/kaverinforms.h"

#include "frame/application.h"
#include "frame/mainmenu.h"
#include "frame/tasks.h"
#include "interchange/kaverinconfig.h"
#include "interchange/kaverinexportform.h"
#include "interchange/kaverinimportform.h"

namespace interchange {

void registerKaverinForms(frame::Application& app)
{
    frame::FormRegistry::add(QStringLiteral("kvr_konf"), &frm_kvr_konfig::create);
    frame::FormRegistry::add(QStringLiteral("kvr_imp"), &frm_import_kvr::create);
    frame::FormRegistry::add(QStringLiteral("kvr_exp"), &frm_export_kvr::create);
    if (auto* menu = app.mainMenu()) {
        menu->setTarget(frame::MenuBar::KvrKonf, [] {
            frame::DoInternalForm(QStringLiteral("kvr_konf"));
            return false;
        });
        menu->setTarget(frame::MenuBar::KvrImp, [] {
            frame::DoInternalForm(QStringLiteral("kvr_imp"));
            return false;
        });
        menu->setTarget(frame::MenuBar::KvrExp, [] {
            frame::DoInternalForm(QStringLiteral("kvr_exp"));
            return false;
        });
    }
}

} // namespace interchange
