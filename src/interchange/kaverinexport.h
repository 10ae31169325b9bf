// The export to Kaverin: the new rents of chosen DATA rows of the working year go back into
// Kaverin as room rates (with the flat's own rooms and area totals when its area comes from them)
// and as rent components; each exported row is marked with the components it ended with. One
// transaction of the session spans the run, one nested level each flat: a flat that fails a check
// is undone alone and logged, a failed write undoes the whole run.
#pragma once

#include "interchange/kaverinhooks.h"

#include <QString>
#include <QStringList>

namespace xb {
class DataSession;
} // namespace xb

namespace interchange {

struct KaverinExportHooks : KaverinRunHooks
{
};

// The idc of every DATA row that may be exported: MMR area and date of the increase filled, not
// yet transferred.
QStringList exportableRows(xb::DataSession& session);

// The session holds DATA, R_PLOCHY and Kaverin's tables of the export under their names; `idcs`
// are the chosen DATA rows. Returns "" when the run was written, else the reason why nothing was.
QString exportToKaverin(xb::DataSession& session, const QStringList& idcs, const KaverinExportHooks& hooks);

} // namespace interchange
