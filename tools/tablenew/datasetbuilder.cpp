/*
 * Turns a parsed data set description into files on disk. Target names are checked for collisions
 * first, then the database container is created if the description names one. Each table then goes
 * through fixed stages: create the empty table file, add its tags, register it in the container
 * unless it is free, and last append its CSV rows. The rows come last because a member table takes
 * its rules from the container, which must know the table by then. Bad cells are reported by
 * throwing an error with the file, the row and the field.
 */
#include "datasetbuilder.h"

#include "xbase/dbc/database.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/dbf/decimal.h"
#include "xbase/error.h"
#include "xbase/dbf/field.h"
#include "xbase/session/table.h"

#include <QDir>
#include <QFileInfo>

namespace dataset {

namespace {

// Header of the CSV column that names where a row's numbers come from. It is matched without
// regard to case, checked, and not stored in the table.
const QString SourceColumn = QStringLiteral("zdroj");

// Does not return, so callers can use a parsed value right after the check that guards it.
[[noreturn]] void fail(const QString& file, int row, const QString& what)
{
    throw xb::Error(xb::err::DataTypeMismatch, QStringLiteral("%1, řádek %2: %3").arg(file).arg(row).arg(what));
}

bool existsAnyCase(const QString& folder, const QString& name)
{
    // Lists the folder instead of asking for one exact path, because on a case-sensitive file
    // system "adresy.dbf" would not be found under "ADRESY.DBF". Hidden files count as existing
    // too.
    for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A tag's key is text when every part of it is a character field; such keys take the table's
// collation, every other key sorts by its machine encoding.
bool isCharacterKey(const TableSpec& t, const QString& expression)
{
    // Each part must be a bare field name: "a+b" passes if both are character fields, while a
    // function call such as "upper(a)" matches no field and makes the key non-character.
    for (const QString& part : expression.split(QLatin1Char('+'))) {
        const FieldSpec* f = t.field(part.trimmed());
        if (!f || f->type != 'C')
            return false;
    }
    return true;
}

xb::Value parseValue(const FieldSpec& f, const QString& text, const QString& file, int row)
{
    // Spaces are data in text and memo cells; for the other types they are only padding around the
    // value.
    const QString s = f.type == 'C' || f.type == 'M' ? text : text.trimmed();
    switch (f.type) {
    case 'C':
        if (s.size() > f.width)
            fail(file, row, QStringLiteral("text \"%1\" je delší než pole %2 (%3)").arg(s, f.name).arg(f.width));
        return xb::Value(s.leftJustified(f.width, QLatin1Char(' ')));
    case 'M': return xb::Value(s);
    case 'N': {
        const auto d = xb::Decimal::parse(s);
        if (!d)
            fail(file, row, QStringLiteral("\"%1\" není číslo (pole %2)").arg(s, f.name));
        // Refuses digits that the field would lose. With 2 decimals, "1.5" becomes 1.50, which is
        // equal and passes, while "1.234" no longer equals its rescaled value and fails.
        if (d->withScale(f.decimals) != *d)
            fail(file, row, QStringLiteral("%1 má víc desetinných míst, než pole %2 dovolí").arg(s, f.name));
        return xb::Value(d->withScale(f.decimals));
    }
    case 'I': {
        bool ok = false;
        const int v = s.toInt(&ok);
        if (!ok)
            fail(file, row, QStringLiteral("\"%1\" není celé číslo (pole %2)").arg(s, f.name));
        return xb::Value::integer(v);
    }
    case 'L': {
        const QString u = s.toUpper();
        if (u == QLatin1String("T") || u == QLatin1String(".T."))
            return xb::Value::logical(true);
        if (u == QLatin1String("F") || u == QLatin1String(".F."))
            return xb::Value::logical(false);
        fail(file, row, QStringLiteral("\"%1\" není logická hodnota T/F (pole %2)").arg(s, f.name));
    }
    case 'D': {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (!d.isValid())
            fail(file, row, QStringLiteral("\"%1\" není datum RRRR-MM-DD (pole %2)").arg(s, f.name));
        return xb::Value::date(d);
    }
    // The schema parser accepts types B and Y, but a nonblank cell for such a field ends here.
    default: fail(file, row, QStringLiteral("pole %1 typu %2 nelze plnit z CSV").arg(f.name).arg(QLatin1Char(f.type)));
    }
}

std::vector<xb::FieldDef> fieldDefs(const TableSpec& t)
{
    std::vector<xb::FieldDef> out;
    for (const FieldSpec& f : t.fields)
        out.push_back(xb::FieldDef::make(f.name, f.type, f.width, f.decimals));
    return out;
}

// Resolves the header once into field positions, then builds and appends one row per CSV record.
// Any error stops the load at that row.
void appendRows(const TableSpec& t, const QString& sourceFolder, xb::Table& table)
{
    const QString file = QDir(sourceFolder).filePath(t.rowsFile);
    const CsvRows csv = readCsv(file);
    std::vector<int> fieldOf; // CSV column -> table field, -1 for the source column
    int sourceCol = -1;
    for (int c = 0; c < csv.header.size(); ++c) {
        const QString& h = csv.header[c];
        if (h.compare(SourceColumn, Qt::CaseInsensitive) == 0) {
            sourceCol = c;
            fieldOf.push_back(-1);
            continue;
        }
        const int i = table.fieldIndex(h);
        if (i < 0)
            fail(file, 1, QStringLiteral("tabulka %1 nemá pole %2").arg(t.name, h));
        fieldOf.push_back(i);
    }
    for (int r = 0; r < csv.rows.size(); ++r) {
        // The header is row 1 and r starts at 0, so the first data row is reported as 2.
        const int line = r + 2;
        xb::Row row = table.newRow();
        bool needsSource = false;
        for (int c = 0; c < csv.header.size(); ++c) {
            if (fieldOf[c] < 0)
                continue;
            // The dereference relies on the table having been created from the same field list, so
            // a header that fieldIndex found is found here as well.
            const FieldSpec& f = *t.field(csv.header[c]);
            const QString& text = csv.rows[r][c];
            if (text.trimmed().isEmpty() && f.type != 'C' && f.type != 'M')
                continue; // blank stays the field's empty value (or its default)
            const xb::Value v = parseValue(f, text, file, line);
            // One nonempty number in a sourced field is enough to require a source for the whole
            // row.
            needsSource = needsSource || (f.sourced && v.isNumber() && !v.isEmpty());
            row.values[size_t(fieldOf[c])] = v;
        }
        // Checked after the cell loop, so the source column may stand anywhere in the header, even
        // last.
        if (needsSource && (sourceCol < 0 || csv.rows[r][sourceCol].trimmed().isEmpty()))
            fail(file, line, QStringLiteral("nenulová hodnota bez uvedeného zdroje"));
        table.append(row);
    }
}

} // namespace

// A table that is not free needs a database name in the spec, since its container is dereferenced
// below. The schema parser enforces this; a spec built by hand must keep to it.
void build(const DataSetSpec& spec, const QString& sourceFolder, const QString& targetFolder)
{
    if (!QDir().mkpath(targetFolder))
        throw xb::Error(xb::err::InvalidPath, QStringLiteral("Nelze vytvořit adresář %1.").arg(targetFolder));
    const QDir out(targetFolder);
    const xb::CodePage* cp = xb::CodePage::forNumber(spec.codePage);
    if (!cp)
        throw xb::Error(xb::err::NotSupported,
                        QStringLiteral("Kódová stránka %1 není podporována.").arg(spec.codePage));

    // Every file we are about to write must be new.
    QStringList names;
    if (!spec.database.isEmpty())
        for (const char* ext : {".DBC", ".DCT", ".DCX"})
            names << spec.database.toUpper() + QLatin1String(ext);
    for (const TableSpec& t : spec.tables) {
        names << t.name.toUpper() + QStringLiteral(".DBF");
        if (!t.tags.isEmpty())
            names << t.name.toUpper() + QStringLiteral(".CDX");
        for (const FieldSpec& f : t.fields)
            if (f.type == 'M') {
                // All memo fields of a table share one memo file, so its name is added once.
                names << t.name.toUpper() + QStringLiteral(".FPT");
                break;
            }
    }
    for (const QString& n : names)
        if (existsAnyCase(targetFolder, n))
            throw xb::Error(xb::err::FileInUse, QStringLiteral("Soubor %1 již existuje.").arg(out.filePath(n)));

    std::unique_ptr<xb::Database> db;
    // Stays null when the spec names no database, which leaves room for free tables alone.
    if (!spec.database.isEmpty())
        db = xb::Database::create(out.filePath(spec.database.toUpper() + QStringLiteral(".DBC")), spec.codePage);

    for (const TableSpec& t : spec.tables) {
        const QString fileName = t.name.toUpper() + QStringLiteral(".DBF");
        const QString path = out.filePath(fileName);
        {
            xb::DbfCreateOptions opt;
            opt.codePageMark = cp->mark();
            // The back link, like the table path stored in the container below, is a bare file
            // name without its folder.
            if (!t.free)
                opt.backlink = QFileInfo(db->fileName()).fileName();
            xb::DbfTable::create(path, fieldDefs(t), opt);
        }
        QString primary;
        if (!t.tags.isEmpty()) {
            // This handle goes out of scope before the row stage opens the same file exclusively
            // again.
            auto table = xb::Table::open(path, xb::OpenMode::Exclusive);
            for (const TagSpec& tag : t.tags) {
                xb::TagDefinition def;
                def.name = tag.name;
                def.keyExpression = tag.expression;
                def.forExpression = tag.forExpression;
                // A primary key is also created as a candidate tag; what sets it apart is its
                // name, recorded in the container entry below.
                def.candidate = tag.kind != TagSpec::Kind::Regular;
                if (!t.collation.isEmpty() && isCharacterKey(t, tag.expression))
                    def.collation = t.collation;
                table->addTag(def);
                if (tag.kind == TagSpec::Kind::Primary)
                    primary = tag.name;
            }
        }
        if (!t.free) {
            xb::DbcTable def;
            def.name = t.name.toUpper();
            def.path = fileName;
            def.primaryKey = primary;
            for (const FieldSpec& f : t.fields) {
                xb::DbcField df;
                df.name = f.name.toLower();
                df.defaultValue = f.defaultValue;
                def.fields.append(df);
            }
            db->addTable(def);
        }
        if (!t.rowsFile.isEmpty()) {
            auto table = xb::Table::open(path, xb::OpenMode::Exclusive);
            // Must come before the rows are appended, so that new rows are made under the table's
            // rules.
            if (!t.free)
                table->setRules(db->rulesFor(t.name));
            appendRows(t, sourceFolder, *table);
        }
    }
    if (db)
        db->close();
}

void buildFromSchema(const QString& schemaPath, const QString& targetFolder)
{
    // Rows files are looked up relative to the schema's own folder, not the current directory.
    build(parseSchema(schemaPath), QFileInfo(schemaPath).absolutePath(), targetFolder);
}

} // namespace dataset
