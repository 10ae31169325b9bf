// The database maintenance without its windows: the validation report of the container, and the
// rebuilding of indexes and packing of one member table taken exclusively, with the messages for a
// table or a container that another user holds. The dialogs udrzbadb and seludrzb call these.
#pragma once

#include <QString>
#include <QStringList>

class QLabel;

namespace xb {
class Database;
}

namespace formbase {
class baseform;
}

namespace framedialogs {

// The report of an open container: its own checks of every member table (the file, the backlink,
// the fields and tags it records) and xbtool check's checks of each table; the last line sums up.
QStringList validationReport(const xb::Database& db);

// The validation of the menu's maintenance: the container taken exclusively, its report written
// into "Test_Dbc.Txt" in the private temporary folder, shown read-only until the user closes it,
// then deleted; the container opened shared again. False when it could not be validated.
bool overitDatabazi();

enum class Krok
{
    Reindex,
    Pack
};
enum class Misto
{
    VsechnyTabulky, // the run over every table of the container
    VybraneTabulky  // the chooser
};

// The container's tables in their order (the global session's container, opened shared when it
// is not open); false, after the message for a container held exclusively elsewhere, when it
// cannot be had.
bool tabulkyDatabaze(Krok krok, Misto misto, QStringList& names);

// One table: opened exclusively in the global data session, then reindexed or packed, closed. A
// table another user holds gets its message and the run goes on; a container held exclusively
// elsewhere gets its message and the result false (the run stops); any other failure goes to the
// form's error box. `label` shows the step in the chooser, the wait message in the run over all.
bool udrzujTabulku(formbase::baseform& form, const QString& name, Krok krok, Misto misto, QLabel* label = nullptr);

} // namespace framedialogs
