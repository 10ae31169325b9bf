/*
 * Exports the rows of a cursor to a foreign file. The rows are first copied into an ExportData,
 * which a writer for the chosen type turns into bytes or, for the DBF types, into files. All
 * output goes to a temporary folder beside the target and is renamed into place when complete, so
 * a failure while writing leaves an existing target as it was. The text and spreadsheet writers in
 * the second half only build byte arrays; SYLK and DIF both work from the grid made by sheetCells.
 * Callers can ask findUnencodable beforehand which text the code page cannot hold.
 */
#include "xbase/foreign/foreignwriter.h"

#include "xbase/error.h"
#include "xbase/foreign/foreignwriter_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <filesystem>
#include <set>

namespace xb::foreign {

using detail::ExportData;

namespace {

// These types are written by writeDbf and may bring a memo file along, so they need more than one
// name checked and moved.
bool isDbfType(FileType t) { return t == FileType::Dbf || t == FileType::Dbf2x || t == FileType::DbfOld; }

const CodePage& pageOf(int number)
{
    // An unknown number becomes an error here, so callers hold a reference and need no null test.
    const CodePage* cp = CodePage::forNumber(number);
    if (!cp)
        throw Error(err::NotSupported, QStringLiteral("Kódovou stránku %1 program neumí zapsat.").arg(number));
    return *cp;
}

// Reads the whole cursor into memory, in its own order and without system fields. Each row gets
// exactly one value per entry of data.fields, which is what lets the writers use one index for
// both.
ExportData collect(Cursor& source)
{
    ExportData data;
    for (int i = 0; i < source.fieldCount(); ++i) {
        if (!source.field(i).system())
            data.fields.push_back(source.field(i));
    }
    const qint64 was = source.recNo();
    const bool wasEof = source.eof();
    source.goTop();
    while (!source.eof()) {
        std::vector<Value> row;
        row.reserve(data.fields.size());
        for (size_t i = 0; i < data.fields.size(); ++i)
            row.push_back(source.value(int(i)));
        data.rows.push_back(std::move(row));
        source.skip();
    }
    // Puts the caller's cursor back on its record. If it stood at the end, the loop has already
    // left it there; the range test avoids going to a number that is no record.
    if (!wasEof && was > 0 && was <= source.recordCount())
        source.go(was);
    return data;
}

// The files a write of this type makes, by name.
QStringList producedNames(const QString& fileName, FileType type)
{
    QStringList out{fileName};
    if (isDbfType(type)) {
        const QString base = QFileInfo(fileName).completeBaseName();
        // Both memo names are given, since the fields are not known here: "cust.dbf" yields
        // cust.dbf, cust.FPT and cust.DBT.
        out << base + QStringLiteral(".FPT") << base + QStringLiteral(".DBT");
    }
    return out;
}

// Existing files of the folder whose names match, whatever their letter case.
QStringList matchingFiles(const QDir& dir, const QString& name)
{
    QStringList out;
    // The folder is listed instead of testing one name, because on a case-sensitive file system
    // several spellings can exist side by side. Hidden and system files count as well.
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            out << e;
    }
    return out;
}

[[noreturn]] void writeFailed(const QString& path, const QString& why)
{
    throw Error(err::WriteFailed, QStringLiteral("Soubor %1 nelze zapsat: %2").arg(path, why));
}

} // namespace

// Stops at the first text that does not fit, going row by row and then field by field. The number
// returned counts exported rows from 1 and is not the record number. The cursor is read in full,
// as for the export itself.
std::optional<Unencodable> findUnencodable(Cursor& source, int codePage)
{
    const CodePage& cp = pageOf(codePage);
    const ExportData data = collect(source);
    for (size_t r = 0; r < data.rows.size(); ++r) {
        for (size_t i = 0; i < data.fields.size(); ++i) {
            const Value& v = data.rows[r][i];
            if (v.type() == Value::Type::Character && !v.isNull() && !cp.canEncode(v.toString()))
                return Unencodable{data.fields[i].name, v.toString(), qint64(r + 1)};
        }
    }
    return std::nullopt;
}

// Tells whether a write would hit a data file lying directly in one of the given folders; a
// subfolder is a different place and has to be listed itself. Paths are compared in canonical
// form, so links and relative parts do not hide a match.
bool isProtectedTarget(const QString& target, FileType type, const QStringList& folders)
{
    static const std::set<QString> dataSuffixes = {u"DBF"_qs, u"FPT"_qs, u"DBT"_qs, u"CDX"_qs, u"IDX"_qs,
                                                   u"NDX"_qs, u"MDX"_qs, u"DBC"_qs, u"DCT"_qs, u"DCX"_qs};
    QStringList canonicalFolders;
    for (const QString& f : folders) {
        // The canonical path of a folder that does not exist is empty. Such entries are dropped,
        // and with none left nothing is protected.
        const QString c = QFileInfo(f).canonicalFilePath();
        if (!c.isEmpty())
            canonicalFolders << c;
    }
    if (canonicalFolders.isEmpty())
        return false;
    const QFileInfo info(target);
    // The folder the file lands in, and (for a link) the folder of the file it points at.
    QStringList places{QFileInfo(info.absolutePath()).canonicalFilePath()};
    if (info.exists())
        places << QFileInfo(info.canonicalFilePath()).absolutePath();
    for (const QString& place : places) {
        if (place.isEmpty() || !canonicalFolders.contains(place))
            continue;
        const QDir dir(place);
        // Checks every file the write may replace, not just the one named: a DBF export to
        // cust.dbf is refused when the folder holds only CUST.FPT, since the table's memo would
        // land on it.
        for (const QString& name : producedNames(info.fileName(), type)) {
            for (const QString& existing : matchingFiles(dir, name)) {
                if (dataSuffixes.count(QFileInfo(existing).suffix().toUpper()))
                    return true;
            }
        }
        // Covers a link whose target has another name, which the search by name in the target's
        // folder would not find.
        if (dataSuffixes.count(info.suffix().toUpper()) && info.exists())
            return true;
    }
    return false;
}

void writeForeign(Cursor& source, const QString& path, const WriteOptions& options)
{
    // The checks of target, code page and folder come before the cursor is read, so a refused
    // export costs no pass over the data.
    if (isProtectedTarget(path, options.type, options.protectedFolders))
        throw Error(err::FileAccessDenied,
                    QStringLiteral("Soubor %1 patří k datům programu nebo Kaverinu a nelze jej přepsat.")
                        .arg(QDir::toNativeSeparators(path)));
    const CodePage& cp = pageOf(options.codePage);
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    if (!dir.exists())
        throw Error(err::InvalidPath,
                    QStringLiteral("Složka %1 neexistuje.").arg(QDir::toNativeSeparators(dir.path())));
    const ExportData data = collect(source);

    // Made inside the target folder so that the renames below stay on one file system. Its
    // destructor removes whatever is left in it, also when an error is thrown.
    QTemporaryDir temp(dir.filePath(QStringLiteral(".export-XXXXXX")));
    if (!temp.isValid())
        throw Error(err::FileAccessDenied,
                    QStringLiteral("Do složky %1 nelze zapisovat.").arg(QDir::toNativeSeparators(dir.path())));
    QStringList made;
    if (isDbfType(options.type)) {
        made = detail::writeDbf(data, cp, options.type, temp.path(), info.fileName());
    } else {
        QByteArray bytes;
        switch (options.type) {
        case FileType::Sdf: bytes = detail::writeSdf(data, cp); break;
        case FileType::Delimited: bytes = detail::writeDelimited(data, cp, options.separator); break;
        case FileType::Sylk: bytes = detail::writeSylk(data, cp); break;
        case FileType::Dif: bytes = detail::writeDif(data, cp); break;
        case FileType::Wks:
        case FileType::Wk1:
        case FileType::Wrk: bytes = detail::writeLotus(data, cp, options.type); break;
        case FileType::Xls: bytes = detail::writeBiff2(data, cp); break;
        case FileType::Xl5: bytes = detail::writeBiff5(data, cp); break;
        default:
            throw Error(err::NotSupported,
                        QStringLiteral("Soubory tohoto typu program neumí zapsat (%1).").arg(info.fileName()));
        }
        QFile f(QDir(temp.path()).filePath(info.fileName()));
        // The write is buffered, so a full disk may show only at the flush; without it a cut file
        // could be moved over the good one.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            writeFailed(QDir::toNativeSeparators(path), f.errorString());
        // Closed before the rename, since Windows does not normally rename a file that is still
        // open.
        f.close();
        made << info.fileName();
    }
    // The memo first, so that a table never stands beside a memo of another write.
    std::sort(made.begin(), made.end(), [](const QString& a, const QString& b) {
        // Anything that is not a DBF sorts before a DBF, and two of the same kind count as equal:
        // {cust.dbf, cust.FPT} becomes {cust.FPT, cust.dbf}.
        return QFileInfo(a).suffix().compare(u"DBF", Qt::CaseInsensitive) != 0 &&
               QFileInfo(b).suffix().compare(u"DBF", Qt::CaseInsensitive) == 0;
    });
    for (const QString& name : made) {
        std::error_code ec;
        // The rename replaces an existing file of that name. The overload with an error code is
        // used so that a failure can be reported as an Error with the path.
        std::filesystem::rename(QFile::encodeName(QDir(temp.path()).filePath(name)).toStdString(),
                                QFile::encodeName(dir.filePath(name)).toStdString(), ec);
        if (ec)
            writeFailed(QDir::toNativeSeparators(dir.filePath(name)), QString::fromStdString(ec.message()));
        // The engine finds files whatever their case: an old copy under another case must go.
        for (const QString& other : matchingFiles(dir, name)) {
            if (other != name)
                QFile::remove(dir.filePath(other));
        }
    }
}

namespace detail {

// The text form shared by the SDF and delimited writers and by the older DBF types. Nulls, empty
// dates and binary values become empty text. A date has 8 digits and a date with time 14, so 7
// March 2024 at 18:05:00 reads 20240307180500; columns sized for these values depend on those
// lengths.
QString plainText(const FieldDef& f, const Value& v)
{
    if (v.isNull())
        return {};
    switch (v.type()) {
    case Value::Type::Character: return v.toString();
    case Value::Type::Numeric: return v.toDecimal().withScale(f.decimals).toQString();
    case Value::Type::Integer: return QString::number(v.toInt());
    case Value::Type::Double: return Decimal::fromDouble(v.toDouble()).round(f.decimals).toQString();
    case Value::Type::Currency: return v.toDecimal().toQString();
    case Value::Type::Date: return v.toDate().isValid() ? v.toDate().toString(u"yyyyMMdd") : QString();
    case Value::Type::DateTime:
        return v.toDateTime().isEmpty() ? QString() : v.toDateTime().toQDateTime().toString(u"yyyyMMddHHmmss");
    case Value::Type::Logical: return v.toBool() ? u"T"_qs : u"F"_qs;
    default: return {};
    }
}

namespace {

// Width of a field in the fixed-column text.
int sdfWidth(const FieldDef& f)
{
    // These types are stored in binary, so the stored width says nothing about their text. Eleven
    // characters hold the longest 32-bit integer, -2147483648, and 14 hold the date with time.
    switch (f.type) {
    case 'I': return 11;
    case 'B':
    case 'Y': return 20;
    case 'T': return 14;
    default: return f.width;
    }
}

} // namespace

// Every line has the same length, the sum of the column widths plus CR LF, because columns are
// found by position alone. Memo and binary fields have no fixed width and are left out.
QByteArray writeSdf(const ExportData& data, const CodePage& cp)
{
    QByteArray out;
    for (const auto& row : data.rows) {
        for (size_t i = 0; i < data.fields.size(); ++i) {
            const FieldDef& f = data.fields[i];
            if (f.isMemo() || f.valueType() == Value::Type::Binary)
                continue;
            const int w = sdfWidth(f);
            QString s = plainText(f, row[i]);
            if (row[i].isNumber())
                s = s.rightJustified(w, u' ', true);
            else if (f.type == 'D' || f.type == 'T' || f.type == 'L')
                s = s.leftJustified(w, u' ', true);
            QByteArray b = cp.encode(s);
            // The width counts bytes, so the final fit comes after encoding. It also pads
            // character fields, which the branches above leave alone: "abc" in a column of 5 gets
            // two blanks.
            b = b.leftJustified(w, ' ', true);
            out += b;
        }
        out += "\r\n";
    }
    return out;
}

QByteArray writeDelimited(const ExportData& data, const CodePage& cp, QChar separator)
{
    // A null separator stands for the blank.
    const QChar sep = separator.isNull() ? QLatin1Char(' ') : separator;
    QString out;
    for (const auto& row : data.rows) {
        for (size_t i = 0; i < data.fields.size(); ++i) {
            const FieldDef& f = data.fields[i];
            if (i > 0)
                out += sep;
            // Tested after the separator is added, so a binary field leaves an empty column and
            // the later ones keep their position.
            if (f.valueType() == Value::Type::Binary)
                continue;
            if (row[i].type() == Value::Type::Character) {
                QString s = row[i].toString();
                // Trailing blanks are cut and inner quotes doubled, so that a quote in the text
                // does not end it: 5" pipe followed by blanks is written as "5"" pipe". Values of
                // other types go without quotes.
                while (s.endsWith(u' '))
                    s.chop(1);
                s.replace(u"\""_qs, u"\"\""_qs);
                out += u'"' + s + u'"';
            } else {
                out += plainText(f, row[i]);
            }
        }
        out += u"\r\n";
    }
    return cp.encode(out);
}

namespace {

QString trimmedRight(QString s)
{
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

} // namespace

// Lays the data out as a grid: the field names first, then one line per row. Every line has a cell
// for each field, even an empty one, so the position in a line gives the column.
std::vector<std::vector<SheetCell>> sheetCells(const ExportData& data)
{
    std::vector<std::vector<SheetCell>> out;
    std::vector<SheetCell> head;
    for (const FieldDef& f : data.fields)
        head.push_back(SheetCell{SheetCell::Text, f.name, 0, 0});
    out.push_back(std::move(head));
    for (const auto& row : data.rows) {
        std::vector<SheetCell> cells;
        for (size_t i = 0; i < data.fields.size(); ++i) {
            const FieldDef& f = data.fields[i];
            const Value& v = row[i];
            SheetCell c;
            if (v.isNull()) {
            } else if (v.isNumber()) {
                // Integers show no decimals and currency is set to four below; other numbers take
                // the field's count. The value itself is not rounded here.
                c = {SheetCell::Number, {}, v.toDouble(), v.type() == Value::Type::Integer ? 0 : f.decimals};
                if (v.type() == Value::Type::Currency)
                    c.decimals = 4;
            } else if (v.type() == Value::Type::Date) {
                if (v.toDate().isValid())
                    c = {SheetCell::Date, {}, serialDate(v.toDate()), 0};
            } else if (v.type() == Value::Type::DateTime) {
                if (!v.toDateTime().isEmpty()) {
                    const QDateTime dt = v.toDateTime().toQDateTime();
                    // The day is the whole part and the time its fraction, out of 86,400,000
                    // milliseconds: 18:00 is 64,800,000 and adds 0.75.
                    c = {SheetCell::Date, {}, serialDate(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0, 0};
                }
            } else if (v.type() == Value::Type::Logical) {
                c = {SheetCell::Text, v.toBool() ? u"T"_qs : u"F"_qs, 0, 0};
            } else if (v.type() == Value::Type::Character) {
                const QString s = trimmedRight(v.toString());
                // Text of blanks alone makes no text cell.
                if (!s.isEmpty())
                    c = {SheetCell::Text, s, 0, 0};
            }
            cells.push_back(std::move(c));
        }
        out.push_back(std::move(cells));
    }
    return out;
}

namespace {

// The shortest digits that read back as the same double, so 0.1 stays "0.1". The decimal point is
// a dot in any locale, as the file formats need.
QString numberText(double d) { return QString::number(d, 'g', QLocale::FloatingPointShortest); }

} // namespace

// Builds one record per line: the header, the two formats, the size of the grid, the cells and the
// closing E. Empty cells are skipped, which is possible because each record names its own row and
// column.
QByteArray writeSylk(const ExportData& data, const CodePage& cp)
{
    QString out = u"ID;PMORVADEL\r\n"_qs;
    // Formats by index: 0 general, 1 the date.
    out += u"P;PGeneral\r\nP;Pdd.mm.yyyy\r\n"_qs;
    const auto cells = sheetCells(data);
    // The row count includes the line of names: three records with two fields give Y4 and X2. At
    // least one column is stated even without fields.
    out += QStringLiteral("B;Y%1;X%2\r\n").arg(cells.size()).arg(std::max<size_t>(data.fields.size(), 1));
    for (size_t r = 0; r < cells.size(); ++r) {
        for (size_t c = 0; c < cells[r].size(); ++c) {
            const SheetCell& cell = cells[r][c];
            const QString at = QStringLiteral(";Y%1;X%2").arg(r + 1).arg(c + 1);
            switch (cell.kind) {
            case SheetCell::None: continue;
            case SheetCell::Text: {
                QString s = cell.text;
                // A semicolon separates the parts of a record and is doubled to stand for itself,
                // so a;b becomes a;;b. Line breaks would end the record and turn into blanks.
                s.replace(u';', u";;"_qs);
                s.replace(u'\r', u' ').replace(u'\n', u' ');
                out += u"C"_qs + at + u";K\""_qs + s + u"\"\r\n"_qs;
                break;
            }
            case SheetCell::Date:
                // Gives the cell format 1, the date picture declared at the top; without this
                // record the value would show as a plain day number.
                out += u"F;P1;FG0G"_qs + at + u"\r\n"_qs;
                out += u"C"_qs + at + u";K"_qs + numberText(cell.number) + u"\r\n"_qs;
                break;
            case SheetCell::Number: out += u"C"_qs + at + u";K"_qs + numberText(cell.number) + u"\r\n"_qs; break;
            }
        }
    }
    out += u"E\r\n"_qs;
    return cp.encode(out);
}

// Writes a header of named items with their counts, then the grid row by row. Cells carry no
// position, so each row has to give all of them in order.
QByteArray writeDif(const ExportData& data, const CodePage& cp)
{
    const auto cells = sheetCells(data);
    QString out;
    // An item is two lines; the header entries add a third, an empty quoted text.
    auto item = [&](const QString& a, const QString& b) { out += a + u"\r\n"_qs + b + u"\r\n"_qs; };
    item(u"TABLE"_qs, u"0,1"_qs);
    out += u"\"\"\r\n"_qs;
    item(u"VECTORS"_qs, QStringLiteral("0,%1").arg(data.fields.size()));
    out += u"\"\"\r\n"_qs;
    // The line of names counts as a row: three records give "0,4".
    item(u"TUPLES"_qs, QStringLiteral("0,%1").arg(cells.size()));
    out += u"\"\"\r\n"_qs;
    item(u"DATA"_qs, u"0,0"_qs);
    out += u"\"\"\r\n"_qs;
    for (const auto& row : cells) {
        item(u"-1,0"_qs, u"BOT"_qs);
        for (const SheetCell& c : row) {
            switch (c.kind) {
            // An empty cell is written as empty text, since leaving it out would shift the rest of
            // the row to the left.
            case SheetCell::None: item(u"1,0"_qs, u"\"\""_qs); break;
            case SheetCell::Text: {
                QString s = c.text;
                s.replace(u"\""_qs, u"\"\""_qs).replace(u'\r', u' ').replace(u'\n', u' ');
                item(u"1,0"_qs, u'"' + s + u'"');
                break;
            }
            // Type 0 carries the number on its first line and V, for a valid value, on the second;
            // type 1 carries its text on the second.
            case SheetCell::Number: item(u"0,"_qs + numberText(c.number), u"V"_qs); break;
            case SheetCell::Date: {
                // DIF has no dates: the text a user reads.
                const QDate d = QDate(1899, 12, 30).addDays(qint64(c.number));
                // The cast drops the time of day: 45358.75 counts 45358 days from 30 December 1899
                // and gives 07.03.2024.
                item(u"1,0"_qs, u'"' + d.toString(u"dd.MM.yyyy") + u'"');
                break;
            }
            }
        }
    }
    // Closes the data; BOT above only opens a row.
    item(u"-1,0"_qs, u"EOD"_qs);
    return cp.encode(out);
}

} // namespace detail

} // namespace xb::foreign
