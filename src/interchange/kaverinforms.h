// The Kaverin forms behind their bars of "Úlohy": kvr_konf, kvr_imp and kvr_exp.
#pragma once

namespace frame {
class Application;
}

namespace interchange {

void registerKaverinForms(frame::Application& app);

} // namespace interchange
