/*
 * Reads the two text inputs of the table builder: the line-based schema and the CSV rows files.
 * The schema parser takes one statement per line, and a table statement opens the table that the
 * following field, tag, collate and rows lines fill in. Rules that need the whole text, such as a
 * member table needing a database, are checked after the last line. The CSV parser walks the text
 * character by character and returns a header with rows of equal length. Both stop at the first
 * error, thrown with the file name and a line number.
 */
#include "datasetschema.h"

#include "xbase/error.h"

#include <QFile>
#include <QRegularExpression>

namespace dataset {

namespace {

[[noreturn]] void fail(const QString& file, int line, const QString& what)
{
    throw xb::Error(xb::err::SyntaxError, QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what));
}

QString readText(const QString& path)
{
    QFile f(path);
    // Any failure to open, not just a missing file, is reported as file not found.
    if (!f.open(QIODevice::ReadOnly))
        throw xb::Error(xb::err::FileNotFound, QStringLiteral("Soubor %1 nebyl nalezen.").arg(path));
    return QString::fromUtf8(f.readAll());
}

// ASCII letters, digits and underscores, not starting with a digit. Callers allow 128 characters
// for databases and tables, 10 for fields and tags.
bool validName(const QString& s, int maxLength)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return s.size() <= maxLength && re.match(s).hasMatch();
}

// Accepts zero and above. Text that is no integer or does not fit an int fails just as a negative
// number does.
int number(const QString& s, const QString& file, int line)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok || v < 0)
        fail(file, line, QStringLiteral("očekáváno číslo, nalezeno \"%1\"").arg(s));
    return v;
}

} // namespace

// Returns a pointer into the table's own list, or null when no name matches; adding a field can
// invalidate it.
const FieldSpec* TableSpec::field(const QString& n) const
{
    for (const FieldSpec& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

DataSetSpec parseSchema(const QString& path) { return parseSchemaText(readText(path), path); }

DataSetSpec parseSchemaText(const QString& text, const QString& file)
{
    DataSetSpec spec;
    // The table now being filled, null until the first table line. It points into spec.tables, so
    // it has to be set again after each append, which may move the elements.
    TableSpec* table = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int ln = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList w = line.split(QRegularExpression(QStringLiteral("\\s+")));
        // From here on w holds just the arguments: w[0] is the word after the keyword.
        const QString word = w.takeFirst().toLower();
        // The rest of the line after the first n words, spaces kept (expressions).
        auto restAfter = [&](int n) {
            static const QRegularExpression lead(QStringLiteral("^\\s*\\S+"));
            QString r = line;
            // The count includes the keyword, so restAfter(3) on a tag line drops "tag", the name
            // and the kind.
            for (int k = 0; k < n; ++k)
                r.remove(lead);
            return r.trimmed();
        };

        if (word == QLatin1String("database")) {
            if (w.size() != 2 || !validName(w[0], 128))
                fail(file, ln, QStringLiteral("database NÁZEV KÓDOVÁ_STRÁNKA"));
            spec.database = w[0];
            spec.codePage = number(w[1], file, ln);
        } else if (word == QLatin1String("table")) {
            if (w.isEmpty() || !validName(w[0], 128))
                fail(file, ln, QStringLiteral("table NÁZEV [free] [same JINÁ]"));
            for (const TableSpec& t : spec.tables)
                if (t.name.compare(w[0], Qt::CaseInsensitive) == 0)
                    fail(file, ln, QStringLiteral("tabulka %1 už je definována").arg(w[0]));
            TableSpec t;
            t.name = w[0];
            t.line = ln;
            for (int k = 1; k < w.size(); ++k) {
                if (w[k].toLower() == QLatin1String("free")) {
                    t.free = true;
                } else if (w[k].toLower() == QLatin1String("same") && k + 1 < w.size()) {
                    const TableSpec* other = nullptr;
                    // Finds only tables defined above this line; the current one is not in the
                    // list yet.
                    for (const TableSpec& o : spec.tables)
                        if (o.name.compare(w[k + 1], Qt::CaseInsensitive) == 0)
                            other = &o;
                    if (!other)
                        fail(file, ln, QStringLiteral("neznámá tabulka %1").arg(w[k + 1]));
                    // Copies the fields alone. Tags, collation and the rows file are not
                    // inherited, and later field lines add to the copy.
                    t.fields = other->fields;
                    ++k;
                } else {
                    fail(file, ln, QStringLiteral("neznámé slovo \"%1\"").arg(w[k]));
                }
            }
            spec.tables.append(t);
            table = &spec.tables.last();
        } else if (!table) {
            // Every statement other than database and table needs an open table, so the branches
            // below may use the pointer without a check.
            fail(file, ln, QStringLiteral("\"%1\" mimo tabulku").arg(word));
        } else if (word == QLatin1String("field")) {
            if (w.size() < 2)
                fail(file, ln, QStringLiteral("field NÁZEV TYP [ŠÍŘKA [DESETINY]]"));
            FieldSpec f;
            f.name = w[0];
            if (!validName(f.name, 10))
                fail(file, ln, QStringLiteral("neplatný název pole \"%1\"").arg(f.name));
            if (table->field(f.name))
                fail(file, ln, QStringLiteral("pole %1 už existuje").arg(f.name));
            const QString type = w[1].toUpper();
            if (type.size() != 1 || !QStringLiteral("CNLDMIBY").contains(type))
                fail(file, ln, QStringLiteral("neznámý typ pole \"%1\"").arg(w[1]));
            f.type = type[0].toLatin1();
            int k = 2;
            // Width and decimals are optional and recognised by their leading digit. In "field
            // CENA N 10 2 sourced" they become 10 and 2, and k stops at "sourced".
            if (k < w.size() && w[k][0].isDigit())
                f.width = number(w[k++], file, ln);
            if (k < w.size() && w[k][0].isDigit())
                f.decimals = number(w[k++], file, ln);
            // Types with a fixed size overwrite whatever width was written, so the builder can
            // pass the stored width on for every type.
            switch (f.type) {
            case 'C':
                if (f.width < 1 || f.width > 254)
                    fail(file, ln, QStringLiteral("šířka textového pole musí být 1 až 254"));
                break;
            case 'N':
                // Decimals must leave room for the point and one digit before it: width 5 allows 3
                // decimals, not 4.
                if (f.width < 1 || f.width > 20 || (f.decimals > 0 && f.decimals > f.width - 2))
                    fail(file, ln, QStringLiteral("neplatná šířka číselného pole"));
                break;
            case 'L': f.width = 1; break;
            case 'D': f.width = 8; break;
            case 'B': f.width = 8; break;
            case 'Y':
                f.width = 8;
                f.decimals = 4;
                break;
            default: f.width = 4; break; // M, I
            }
            for (; k < w.size(); ++k) {
                const QString opt = w[k].toLower();
                if (opt == QLatin1String("sourced")) {
                    f.sourced = true;
                } else if (opt == QLatin1String("default")) {
                    // Skips the keyword and the words up to and including "default", k + 2 in all.
                    // The expression runs to the end of the line, so "sourced" has to stand before
                    // it.
                    f.defaultValue = restAfter(k + 2);
                    if (f.defaultValue.isEmpty())
                        fail(file, ln, QStringLiteral("chybí výraz výchozí hodnoty"));
                    break;
                } else {
                    fail(file, ln, QStringLiteral("neznámé slovo \"%1\"").arg(w[k]));
                }
            }
            table->fields.append(f);
        } else if (word == QLatin1String("collate")) {
            if (w.size() != 1)
                fail(file, ln, QStringLiteral("collate NÁZEV"));
            // Kept on the table, not on a tag, so its place among the tag lines does not matter.
            table->collation = w[0].toUpper();
        } else if (word == QLatin1String("tag")) {
            if (w.size() < 3 || !validName(w[0], 10))
                fail(file, ln, QStringLiteral("tag NÁZEV regular|primary|candidate VÝRAZ [for VÝRAZ]"));
            if (table->free)
                fail(file, ln, QStringLiteral("volná tabulka nemá index"));
            TagSpec t;
            t.name = w[0];
            const QString kind = w[1].toLower();
            if (kind == QLatin1String("primary"))
                t.kind = TagSpec::Kind::Primary;
            else if (kind == QLatin1String("candidate"))
                t.kind = TagSpec::Kind::Candidate;
            else if (kind != QLatin1String("regular"))
                fail(file, ln, QStringLiteral("neznámý druh klíče \"%1\"").arg(w[1]));
            const QString rest = restAfter(3);
            static const QRegularExpression forRe(QStringLiteral("\\s+for\\s+"),
                                                  QRegularExpression::CaseInsensitiveOption);
            // The first "for" with white space on both sides, in any case, splits the line: "cislo
            // for plati" gives the key "cislo" and the condition "plati". Without one, the whole
            // rest is the key.
            const auto m = forRe.match(rest);
            t.expression = m.hasMatch() ? rest.left(m.capturedStart()).trimmed() : rest;
            t.forExpression = m.hasMatch() ? rest.mid(m.capturedEnd()).trimmed() : QString();
            // Compares with the tags already read, so a repeated name or a second primary key is
            // reported on the later line.
            for (const TagSpec& o : table->tags) {
                if (o.name.compare(t.name, Qt::CaseInsensitive) == 0)
                    fail(file, ln, QStringLiteral("značka %1 už existuje").arg(t.name));
                if (o.kind == TagSpec::Kind::Primary && t.kind == TagSpec::Kind::Primary)
                    fail(file, ln, QStringLiteral("tabulka má jen jeden primární klíč"));
            }
            table->tags.append(t);
        } else if (word == QLatin1String("rows")) {
            if (w.size() != 1)
                fail(file, ln, QStringLiteral("rows SOUBOR"));
            table->rowsFile = w[0];
        } else {
            fail(file, ln, QStringLiteral("neznámé slovo \"%1\"").arg(word));
        }
    }
    // These checks wait for the end because the database line may follow the tables and fields
    // arrive one by one. Errors point to the table's own line.
    for (const TableSpec& t : spec.tables) {
        if (t.fields.isEmpty())
            fail(file, t.line, QStringLiteral("tabulka %1 nemá pole").arg(t.name));
        if (!t.free && spec.database.isEmpty())
            fail(file, t.line, QStringLiteral("tabulka %1 patří do databáze, ale žádná není").arg(t.name));
        if (t.free)
            for (const FieldSpec& f : t.fields)
                if (f.type == 'M' || !f.defaultValue.isEmpty())
                    fail(file, t.line, QStringLiteral("volná tabulka %1 nemá memo ani výchozí hodnoty").arg(t.name));
    }
    return spec;
}

CsvRows readCsv(const QString& path) { return parseCsv(readText(path), path); }

CsvRows parseCsv(const QString& text, const QString& file)
{
    QList<QStringList> records;
    QStringList rec;
    QString cell;
    // cellStarted is set by a first character or an opening quote. It tells a quoted empty cell
    // from no cell at all, and makes a quote inside an unquoted cell plain text.
    bool quoted = false, cellStarted = false;
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one: the cell "a ""b"", c" in its outer quotes reads
                // as a "b", c, with the comma kept.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quotes belong to the cell but still count as lines.
                if (c == QLatin1Char('\n'))
                    ++line;
                cell += c;
            }
        } else if (c == QLatin1Char('"') && !cellStarted) {
            quoted = cellStarted = true;
        } else if (c == QLatin1Char(',')) {
            rec.append(cell);
            cell.clear();
            cellStarted = false;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF is taken as one line end; a lone CR or LF ends the record too.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            // Empty lines are skipped, while a line holding only "" is a record with one empty
            // cell.
            if (!rec.isEmpty() || cellStarted || !cell.isEmpty()) {
                rec.append(cell);
                records.append(rec);
            }
            rec.clear();
            cell.clear();
            cellStarted = false;
            ++line;
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    if (quoted)
        fail(file, line, QStringLiteral("neukončené uvozovky"));
    // Saves the last record when the text does not end with a line break.
    if (!rec.isEmpty() || cellStarted || !cell.isEmpty()) {
        rec.append(cell);
        records.append(rec);
    }
    if (records.isEmpty())
        fail(file, 1, QStringLiteral("chybí záhlaví"));
    CsvRows out;
    out.header = records.takeFirst();
    // Header names are matched to fields, so spaces around them are dropped; data cells keep
    // theirs.
    for (QString& h : out.header)
        h = h.trimmed();
    // The builder indexes each row by header column, so every row must have exactly the header's
    // length.
    for (int r = 0; r < records.size(); ++r)
        if (records[r].size() != out.header.size())
            fail(file, r + 2,
                 QStringLiteral("řádek má %1 hodnot, záhlaví %2").arg(records[r].size()).arg(out.header.size()));
    out.rows = std::move(records);
    return out;
}

} // namespace dataset
