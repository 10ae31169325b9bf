// The import from Kaverin: for the working year one DATA row per current tenancy of the chosen
// Kaverin flats, with the rent summed from the prescriptions of the ticked components and the area
// from the flat's rooms (copied into R_PLOCHY) or from one quantity of JEDNOTKY. Everything is
// read first, each table once; the rows are then written in one transaction of the session.
#pragma once

#include "interchange/kaverinhooks.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace xb {
class DataSession;
} // namespace xb

namespace interchange {

struct KaverinImportOptions
{
    int year = 0;
    QStringList flatKeys;  // ko + kc + cp + cb, 12 characters each
    QList<int> components; // the ticked rent components
    bool rooms = true;     // option 1: areas of the rooms; option 2: a quantity of JEDNOTKY
    QString unitCode;      // option 2: DEF_JEDN.kod, two digits
};

struct KaverinImportHooks : KaverinRunHooks
{
    // The question when some tenancies are already in the year; false stops the import.
    std::function<bool()> importAgain;
};

// The JEDNOTKY field of a unit code ("jed" + kod), -1 when the table has no such numeric field.
int kaverinUnitField(xb::DataSession& session, const QString& unitCode);

// The session holds DATA, R_PLOCHY and Kaverin's tables of the import under their names. Returns
// "" when done, else the reason why nothing was written.
QString importFromKaverin(xb::DataSession& session, const KaverinImportOptions& options,
                          const KaverinImportHooks& hooks);

} // namespace interchange
