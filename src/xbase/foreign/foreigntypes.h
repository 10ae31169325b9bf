// The foreign file types the program reads (the import of flats) and writes (the export dialogs),
// with the captions, type codes and extensions the users know them by.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace xb::foreign {

enum class FileType
{
    Dbf,       // DBF table of the current format (reading: any DBF the engine opens)
    Dbf2x,     // DBF of the 2.x variant: 0x03, 0xF5 with an FPT memo
    DbfOld,    // the oldest DBF: 0x03, 0x83 with a DBT memo
    Sdf,       // fixed columns, CR LF
    Delimited, // separated columns, CR LF, text in double quotes
    Xls,       // Excel 2.0 worksheet (BIFF2)
    Xl5,       // Excel 5.0 workbook (BIFF5 in a compound file)
    Xl8,       // Excel 97 (BIFF8), read only
    Wks,       // Lotus 1-2-3 1A
    Wk1,       // Lotus 1-2-3 2.x
    Wk3,       // Lotus 1-2-3 3.x, read only
    Wrk,       // Symphony 1.1/1.2
    Fw2,       // Framework II: no public description, not read
    Sylk,      // symbolic link interchange
    Mod,       // MultiPlan 4.01: read as BIFF2, not written
    Pdox,      // Paradox 3.5/4.0, read only
    Rpd,       // RapidFile 1.2: no public description, not read
    Dif        // data interchange format
};

// One row of a "Typ souboru" list.
struct TypeRow
{
    QString caption;
    QString code; // the type code ("" for the current DBF)
    QString extension;
    FileType type;
};

// The 16 import types in their list order.
const std::vector<TypeRow>& importTypes();
// The 12 export types in their list order (MultiPlan 4.01 has no public description).
const std::vector<TypeRow>& exportTypes();

// Whether the import has a reader of this type.
bool canRead(FileType type);

// The path with its extension replaced by `extension` (the part after the last dot of the file
// name), or with "." + extension added when the name has no dot.
QString withExtension(const QString& path, const QString& extension);
// The file dialog's filter for an extension, both letter cases ("Soubory (*.dbf *.DBF)").
QString fileFilter(const QString& extension);

// The code pages offered for writing and (beside UTF-8 for text) for reading.
QList<int> codePageChoices();
constexpr int Utf8CodePage = 65001;

} // namespace xb::foreign
