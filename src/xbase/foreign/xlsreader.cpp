#include "xbase/foreign/xlsreader.h"

#include "xbase/error.h"

#include <QDate>
#include <QFile>
#include <freexl.h>

namespace xb::foreign {

namespace {

[[noreturn]] void bad(const QString& what) { throw Error(err::NotATable, what); }

struct Handle
{
    const void* h = nullptr;
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
};

} // namespace

SourceTable readXls(const QString& path, const ReadOptions& options)
{
    Handle xls;
    const QByteArray native = QFile::encodeName(path);
    if (freexl_open(native.constData(), &xls.h) != FREEXL_OK)
        bad(QStringLiteral("není to sešit ani list Excelu, nebo je poškozený"));
    unsigned int info = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info != FREEXL_BIFF_PLAIN)
        bad(QStringLiteral("sešit je chráněn heslem"));
    if (options.type == FileType::Mod) {
        if (freexl_get_info(xls.h, FREEXL_BIFF_VERSION, &info) != FREEXL_OK || info != FREEXL_BIFF_VER_2)
            bad(QStringLiteral("soubor MultiPlanu neobsahuje list ve formátu Excelu 2.1"));
    }
    unsigned int sheets = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        bad(QStringLiteral("sešit neobsahuje žádný list"));
    unsigned short index = 0;
    const QString wanted = options.sheet.trimmed();
    const bool byName = !wanted.isEmpty() && (options.type == FileType::Xl5 || options.type == FileType::Xl8);
    if (byName) {
        bool found = false;
        for (unsigned int i = 0; i < sheets && !found; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(xls.h, (unsigned short)i, &name) == FREEXL_OK && name &&
                QString::fromUtf8(name).compare(wanted, Qt::CaseInsensitive) == 0) {
                index = (unsigned short)i;
                found = true;
            }
        }
        if (!found)
            bad(QStringLiteral("list \"%1\" v sešitu není").arg(wanted));
    }
    if (freexl_select_active_worksheet(xls.h, index) != FREEXL_OK)
        bad(QStringLiteral("list nelze otevřít"));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(xls.h, &rows, &cols) != FREEXL_OK)
        bad(QStringLiteral("rozměry listu nelze zjistit"));
    SourceTable t;
    t.rows.reserve(rows);
    for (unsigned int r = 0; r < rows; ++r) {
        std::vector<Value> row(cols);
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.h, r, c, &v) != FREEXL_OK)
                bad(QStringLiteral("buňku na řádku %1 nelze přečíst").arg(r + 1));
            switch (v.type) {
            case FREEXL_CELL_INT: row[c] = Value(Decimal(v.value.int_value)); break;
            case FREEXL_CELL_DOUBLE: row[c] = Value(Decimal::fromDouble(v.value.double_value)); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: row[c] = Value(QString::fromUtf8(v.value.text_value)); break;
            case FREEXL_CELL_DATE:
                row[c] = Value::date(QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate));
                break;
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: row[c] = Value(QString::fromLatin1(v.value.text_value)); break;
            default: break; // empty
            }
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

} // namespace xb::foreign
