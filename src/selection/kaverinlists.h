// The Kaverin flat selection as descriptors of the generic forms: the selection list tv_objs
// ("Vybrané objekty..."), the pick lists vybobjek (flats that have a tenancy) and vybcelku (units,
// whose flats are then taken). The pick lists open Kaverin's container read-only from
// oApp.cdatapathkvr in their own session; the list works on the host's OBJEKTY, CELKY and
// UZIVATEL, opened there by the import.
#pragma once

#include "frmtiskvyber.h"
#include "frmvyber_cosp.h"

namespace formbase {
class baseform;
}

namespace selection {

PickListDef vybobjek();
PickListDef vybcelku();
SelectionListDef tv_objs();

// Opens Kaverin's container of oApp.cdatapathkvr in the form's session and the tables in it,
// read-only. An empty folder is refused with the warning of the Kaverin forms; a container or
// table that cannot be opened throws the engine's error.
bool openKaverinContainer(xb::DataSession& session, const QStringList& tables);

} // namespace selection
