// The selection lists and pick lists over the data set's own houses, flats and tenants, as
// descriptors of the generic forms: tv_najem, tv_obj, tv_celky and tf_najem, tf_obj, tf_celky.
#pragma once

#include "chosenkeys.h"
#include "frmtiskvyber.h"
#include "frmvyber_cosp.h"

namespace selection {

PickListDef tf_najem();
PickListDef tf_obj();
PickListDef tf_celky();

SelectionListDef tv_najem();
SelectionListDef tv_obj();
SelectionListDef tv_celky();

// The selection list of a panel kind.
SelectionListDef selectionListOf(PanelKind kind);

// The flats of the working year of a session that holds DATA and CONFIG.
YearFlats yearFlatsOf(xb::DataSession& session);

} // namespace selection
