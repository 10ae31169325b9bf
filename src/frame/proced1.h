// proced1: the procedures every form and class of the program may call. They hold no state
// except the private folder of temporary files and the counter behind PracFileName.
#pragma once

#include "xbase/dbf/decimal.h"

#include <QString>

namespace xb {
class DataSession;
}

namespace frame {

// Rent per square metre: 0 when the area is not above 0, else rent / area rounded to 2 decimals,
// halves away from zero. Exact; the result always carries 2 decimals.
xb::Decimal AktNajem(const xb::Decimal& mesnajem, const xb::Decimal& podlplocha);

// One-line address of a flat, exactly 80 characters, blank-padded (longer lines are cut).
// The flat number goes in untrimmed, as it is stored.
QString Vytvor_AB_Adresu(const QString& ulice, const QString& cisloBytu, const QString& cisloPopisne,
                         const QString& cisloOrientacni, const QString& obec);

// The cursor of chosen tenants for printing: one read-only row per key of S_VYBRANO (the flat's
// idc + "1" or "2") whose flat is still in `table` of the session, with the flat's fields and the
// addressee's fields as p_adr1 ... p_doru. Warns and returns false when S_VYBRANO or the table is
// not open; otherwise true when the cursor holds a row. An empty table name means "DATA".
bool VratCursorNaj(xb::DataSession& session, const QString& cursor, const QString& table = QStringLiteral("DATA"));

// The shortest text of a number: 15 decimals at most, no zero before the point of a positive
// number, no trailing zeros, no lone point. 0 gives "0".
QString Num_Na_Char(const xb::Decimal& cislo);

// The file name of a path ("\" and "/" both separate folders); without the extension on request.
QString VratNazevSouboru(const QString& cesta, bool sPriponou = true);

// The base under which the process makes its private folder of temporary files (oApp.ctemppath).
// Takes effect only until the folder has been made; by default the system's temporary folder.
void setTempBase(const QString& folder);
// The private folder of this process for temporary files, made on first use with mode 0700
// under the base and removed with its contents when the process ends normally. Ends with "/".
// Throws xb::Error when the folder cannot be made.
QString privateTempFolder();

// An 8-character name for temporary files in privateTempFolder(): "_" and seven letters or
// digits, new at every call. The folder is private to the process, so two processes or two users
// never meet on a name.
QString PracFileName();

} // namespace frame
