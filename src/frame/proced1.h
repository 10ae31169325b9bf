// proced1: the procedures every form and class of the program may call. They hold no state
// except the private folder of temporary files and the counter behind PracFileName.
#pragma once

#include "xbase/dbf/decimal.h"

#include <QString>

namespace frame {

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
