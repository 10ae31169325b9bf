#include "registerforms.h"

#include "editmmr.h"
#include "frmdata_det.h"
#include "frmdata_nav.h"
#include "frmsenamnaj.h"
#include "frmsestava.h"
#include "hromakce.h"
#include "mmrobj.h"
#include "setdatum.h"
#include "setudaj.h"
#include "setyear.h"

#include "frame/application.h"
#include "frame/mainmenu.h"
#include "frame/obnovitcdx.h"
#include "frame/tasks.h"

namespace reg {

void registerForms(frame::Application& app)
{
    frame::FormRegistry::add(QStringLiteral("SetYear"), &setyear::create);
    frame::FormRegistry::add(QStringLiteral("MMROBJ"), &mmrobj::create);
    frame::FormRegistry::add(QStringLiteral("HromPres"), &hrompres::create);
    frame::FormRegistry::add(QStringLiteral("HromDel"), &hromdel::create);
    frame::FormRegistry::add(QStringLiteral("SetDatum"), &setdatum::create);
    frame::FormRegistry::add(QStringLiteral("SetDZvys"), &setdzvys::create);
    frame::FormRegistry::add(QStringLiteral("SetUdaj"), &setudaj::create);
    frame::FormRegistry::add(QStringLiteral("data_nav"), &frmData_Nav::create);
    formbase::DetailRegistry::add(QStringLiteral("Data_Det"), &frmDetail_Det::create);
    frame::FormRegistry::add(QStringLiteral("EditMMR"), &editmmr::create);
    frame::FormRegistry::add(QStringLiteral("_oas"), &frmSenamNaj::create);
    for (const char* module : {"_sezobj", "_plochy", "_soupnaj", "_sezode", "_sezcel"})
        frame::FormRegistry::add(QString::fromLatin1(module), &frmSestava::create);
    if (auto* menu = app.mainMenu()) {
        // Task 1 of ULOHY is the flat list.
        menu->setTarget(frame::MenuBar::PrehledBytu, [] {
            frame::Run_Task(1);
            return false;
        });
        menu->setTarget(frame::MenuBar::CiloveHodnoty, [] {
            frame::DoInternalForm(QStringLiteral("EditMMR"));
            return false;
        });
        menu->setTarget(frame::MenuBar::VytvoreniCdx, [&app] {
            frame::Obnovit_CDX(app);
            return false;
        });
        menu->setTarget(frame::MenuBar::Oznameni, [] {
            frame::DoInternalForm(QStringLiteral("_oas"), {QStringLiteral("_oznam")});
            return false;
        });
        menu->setTarget(frame::MenuBar::NastaveniRoku, [] {
            frame::DoInternalForm(QStringLiteral("SetYear"));
            return false;
        });
        // The lists and protocols, each opened with its layout.
        const std::pair<frame::MenuBar, const char*> lists[] = {
            {frame::MenuBar::PrehledBytuSestava, "_sezobj"}, {frame::MenuBar::ProtokolPloch, "_plochy"},
            {frame::MenuBar::PrehledNajemcu, "_soupnaj"},    {frame::MenuBar::SeznamOznameni, "_sezode"},
            {frame::MenuBar::SeznamDomu, "_sezcel"},
        };
        for (const auto& [bar, module] : lists) {
            const SestavaDef* def = sestavaDef(QString::fromLatin1(module));
            menu->setTarget(bar, [def] {
                frame::DoInternalForm(QString::fromLatin1(def->module), {QString::fromLatin1(def->layout)});
                return false;
            });
        }
        // The bulk tasks are modal forms.
        const std::pair<frame::MenuBar, std::pair<const char*, QVariantList>> bulk[] = {
            {frame::MenuBar::ZarazeniDomu, {"MMROBJ", {}}},
            {frame::MenuBar::HromPres, {"HromPres", {}}},
            {frame::MenuBar::HromDel, {"HromDel", {}}},
            {frame::MenuBar::DatumOdeslani, {"SetDatum", {false}}},
            {frame::MenuBar::DatumDoruceni, {"SetDatum", {true}}},
            {frame::MenuBar::DatumRealizace, {"SetDZvys", {}}},
            {frame::MenuBar::Udaje, {"SetUdaj", {}}},
        };
        for (const auto& [bar, form] : bulk) {
            const QString module = QString::fromLatin1(form.first);
            const QVariantList args = form.second;
            menu->setTarget(bar, [module, args] {
                frame::DoInternalForm(module, args);
                return false;
            });
        }
    }
}

} // namespace reg
