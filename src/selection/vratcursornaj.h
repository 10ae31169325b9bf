// The cursor of chosen tenants that the print forms of notices and lists print from.
#pragma once

#include <QString>

namespace xb {
class DataSession;
}

namespace selection {

// One read-only row per key of S_VYBRANO (the flat's idc + "1" or "2") whose flat is still in
// `table` of the session, with the flat's fields and the addressee's fields as p_adr1 ... p_doru.
// Warns and returns false when S_VYBRANO or the table is not open; otherwise true when the cursor
// holds a row. An empty table name means "DATA".
bool VratCursorNaj(xb::DataSession& session, const QString& cursor, const QString& table = QStringLiteral("DATA"));

} // namespace selection
