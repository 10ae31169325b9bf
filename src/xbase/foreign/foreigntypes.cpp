/*
 * Holds the fixed lists from which a user picks a file type, and small helpers that turn a type's
 * extension into a path or a dialog filter. Each list row ties a caption, a code and an extension
 * to the FileType value on which readForeign and writeForeign branch. The two lists are separate
 * because reading and writing support different types.
 */
#include "xbase/foreign/foreigntypes.h"

#include <QFileInfo>

namespace xb::foreign {

// The list is built on the first call and lives until the program ends, so references to its rows
// stay valid. The extension does not identify a row: three rows share XLS and two share TXT, so
// callers need the row's type. Two rows, Fw2 and Rpd, are listed although canRead() refuses them.
const std::vector<TypeRow>& importTypes()
{
    static const std::vector<TypeRow> rows = {
        {QStringLiteral("Tabulka DBF (současný formát i starší formát pro DOS)"), QString(), QStringLiteral("DBF"),
         FileType::Dbf},
        {QStringLiteral("Textový soubor s pevnou délkou sloupců (formát SDF)"), QStringLiteral("SDF"),
         QStringLiteral("TXT"), FileType::Sdf},
        {QStringLiteral("Textový soubor se sloupci oddělenými oddělovačem..."), QStringLiteral("DELIMITED"),
         QStringLiteral("TXT"), FileType::Delimited},
        {QStringLiteral("Pracovní list programu Microsoft Excel verze 2.0"), QStringLiteral("XLS"),
         QStringLiteral("XLS"), FileType::Xls},
        {QStringLiteral("Soubor programu Microsoft Excel verze 5.0"), QStringLiteral("XL5"), QStringLiteral("XLS"),
         FileType::Xl5},
        {QStringLiteral("Soubor programu Microsoft Excel 97"), QStringLiteral("XL8"), QStringLiteral("XLS"),
         FileType::Xl8},
        {QStringLiteral("Soubor tabulkového kalkulátoru Lotus 1-2-3 verze 1.a"), QStringLiteral("WKS"),
         QStringLiteral("WKS"), FileType::Wks},
        {QStringLiteral("Soubor tabulkového kalkulátoru Lotus 1-2-3 verze 2.x"), QStringLiteral("WK1"),
         QStringLiteral("WK1"), FileType::Wk1},
        {QStringLiteral("Soubor tabulkového kalkulátoru Lotus 1-2-3 verze 3.x"), QStringLiteral("WK3"),
         QStringLiteral("WK3"), FileType::Wk3},
        {QStringLiteral("Soubor tabulkového kalkulátoru Lotus Symphony verze 1.1 nebo 1.2"), QStringLiteral("WRK"),
         QStringLiteral("WRK"), FileType::Wrk},
        {QStringLiteral("Soubor programu Framework II"), QStringLiteral("FW2"), QStringLiteral("FW2"), FileType::Fw2},
        {QStringLiteral("Výměnný soubor programu Microsoft MultiPlan"), QStringLiteral("SYLK"), QStringLiteral("SLK"),
         FileType::Sylk},
        {QStringLiteral("Soubor programu Microsoft MultiPlan verze 4.01"), QStringLiteral("MOD"), QStringLiteral("MOD"),
         FileType::Mod},
        {QStringLiteral("Soubor programu Paradox verze 3.5 nebo 4.0 "), QStringLiteral("PDOX"), QStringLiteral("DB"),
         FileType::Pdox},
        {QStringLiteral("Soubor programu RapidFile verze 1.2"), QStringLiteral("RPD"), QStringLiteral("RPD"),
         FileType::Rpd},
        {QStringLiteral("Soubor programu VisiCalc"), QStringLiteral("DIF"), QStringLiteral("DIF"), FileType::Dif},
    };
    return rows;
}

// Each type here has its branch in writeForeign; a row added without one would end in that
// function's NotSupported error. The three DBF rows differ in type and code but share one
// extension.
const std::vector<TypeRow>& exportTypes()
{
    static const std::vector<TypeRow> rows = {
        {QStringLiteral("Tabulka DBF (formát datové sady)"), QString(), QStringLiteral("DBF"), FileType::Dbf},
        {QStringLiteral("Tabulka DBF (formát verze 2.x)"), QStringLiteral("FOX2X"), QStringLiteral("DBF"),
         FileType::Dbf2x},
        {QStringLiteral("Tabulka DBF (nejstarší formát)"), QStringLiteral("DBASE3"), QStringLiteral("DBF"),
         FileType::DbfOld},
        {QStringLiteral("Textový soubor s pevnou délkou sloupců (formát SDF)"), QStringLiteral("SDF"),
         QStringLiteral("TXT"), FileType::Sdf},
        {QStringLiteral("Textový soubor se sloupci oddělenými oddělovačem..."), QStringLiteral("DELIMITED"),
         QStringLiteral("TXT"), FileType::Delimited},
        {QStringLiteral("Soubor tabulkového kalkulátoru Lotus 1-2-3 verze 1.a"), QStringLiteral("WKS"),
         QStringLiteral("WKS"), FileType::Wks},
        {QStringLiteral("Soubor tabulkového kalkulátoru Lotus 1-2-3 verze 2.x"), QStringLiteral("WK1"),
         QStringLiteral("WK1"), FileType::Wk1},
        {QStringLiteral("Soubor tabulkového kalkulátoru Lotus Symphony verze 1.1 nebo 1.2"), QStringLiteral("WRK"),
         QStringLiteral("WRK"), FileType::Wrk},
        {QStringLiteral("Výměnný soubor pro program Microsoft MultiPlan"), QStringLiteral("SYLK"),
         QStringLiteral("SLK"), FileType::Sylk},
        {QStringLiteral("Pracovní list programu Microsoft Excel verze 2.0"), QStringLiteral("XLS"),
         QStringLiteral("XLS"), FileType::Xls},
        {QStringLiteral("Soubor programu Microsoft Excel verze 5.0"), QStringLiteral("XL5"), QStringLiteral("XLS"),
         FileType::Xl5},
        {QStringLiteral("Soubor pro program VisiCalc"), QStringLiteral("DIF"), QStringLiteral("DIF"), FileType::Dif},
    };
    return rows;
}

// Must agree with the switch in readForeign, where these two types are the ones that end in an
// error.
bool canRead(FileType type) { return type != FileType::Fw2 && type != FileType::Rpd; }

QString withExtension(const QString& path, const QString& extension)
{
    // Both separators count, whatever the platform. Without a separator the result is -1, which
    // any dot lies beyond.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last separator belongs to a folder: "data.v2/flat" becomes
    // "data.v2/flat.DBF" for the extension DBF, while "flat.old.txt" becomes "flat.old.DBF". With
    // neither dot nor separator both positions are -1, and the extension is appended.
    if (dot > slash)
        return path.left(dot + 1) + extension;
    return path + u'.' + extension;
}

QString fileFilter(const QString& extension)
{
    // Both cases are listed for file systems that tell them apart: "dbf" gives "Soubory DBF (*.dbf
    // *.DBF)".
    return QStringLiteral("Soubory %1 (*.%2 *.%3)").arg(extension.toUpper(), extension.toLower(), extension.toUpper());
}

QList<int> codePageChoices() { return {1250, 852, 895, 437, 850, 1252}; }

} // namespace xb::foreign
