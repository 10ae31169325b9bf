// The chosen keys of a selection panel (S_VYBRANO in the host's data session) and the steps that
// turn keys into rows: which keys of a set stand for rows of the working year, how picked houses
// and flats become the list's own keys, FILTRTABLE's cut, and selection files. Plain functions
// over values; the panels and lists call them.
#pragma once

#include "keykind.h"
#include "yearflats.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace xb {
class DataSession;
class Cursor;
} // namespace xb

namespace selection {

// What a panel chooses.
enum class PanelKind
{
    Celky,    // houses
    Objekty,  // flats of the working year
    Subjekty, // tenants (addressees of flats)
};

const KeyKind& keyKindOf(PanelKind kind);

// One row of S_VYBRANO.
struct ChosenRow
{
    QString keyfield;
    QString najemce; // tenants only, 26 characters
    QString adresa;  // 80 characters
};

// Each key once, in the order of first appearance.
QStringList distinctKeys(const QStringList& keys);

// The rows of S_VYBRANO for a set of keys: each key once, only keys that stand for a row of the
// working year (a tenant key must end in "1" or "2"), ordered by adresa (houses, flats) or
// najemce (tenants) in the Czech order; equal ones by key.
std::vector<ChosenRow> chosenRows(PanelKind kind, const QStringList& keys, const YearFlats& flats);

// S_VYBRANO's columns for the kind, and the cursor made or replaced with the rows (keyfield alone
// when `keysOnly`).
void writeChosen(xb::DataSession& session, const QString& alias, PanelKind kind, const std::vector<ChosenRow>& rows);
void writeKeys(xb::DataSession& session, const QString& alias, const KeyKind& kind, const QStringList& keys);
// The keyfield values of a cursor, in its order.
QStringList readKeys(xb::Cursor& cursor);

// Expansion of picked keys into the keys of a selection list (each result key once).
// Flats into tenants: idc + "1" / "2" for each addressee whose name is not blank.
QStringList tenantsOfFlats(const QStringList& idcs, const YearFlats& flats);
// Houses into their flats of the year (idc) or their tenants.
QStringList flatsOfHouses(const QStringList& houseKeys, const YearFlats& flats);
QStringList tenantsOfHouses(const QStringList& houseKeys, const YearFlats& flats);

// The keys that FILTRTABLE allows, when the session has it open: exact comparison of keyfield.
// Without FILTRTABLE the keys come back as they are.
QStringList cutToFilterTable(xb::DataSession& session, const QStringList& keys);

// The distinct union of two key sets, ordered by key.
QStringList mergeKeys(const QStringList& current, const QStringList& added);

// The message of a selection file that could not be read.
QString cannotOpenMessage();
// The message of a file without a compatible keyfield.
QString incompatibleMessage();

// Reads the keyfield column of a DBF file. The file is outside input: any failure (missing,
// truncated, not a DBF, a bound out of place) gives cannotOpenMessage(); a keyfield that is not
// a character field of the kind's width gives incompatibleMessage(). Keys come each once.
struct LoadedKeys
{
    QStringList keys;
    QString error; // empty when read
};
LoadedKeys loadKeyFile(const QString& path, const KeyKind& kind);

// Writes the keys as a DBF of the one column keyfield (character, the kind's width), code page
// 1250. Throws xb::Error when the file cannot be written.
void saveKeyFile(const QString& path, const KeyKind& kind, const QStringList& keys);

} // namespace selection
