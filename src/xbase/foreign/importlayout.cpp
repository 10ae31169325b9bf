/*
 * Turns the rows a reader found into typed values for a fixed list of columns. The one list in
 * importColumns() drives the cursor columns, the SDF widths and importRow(), so the three cannot
 * drift apart. importRow() picks a source cell for each column and passes it through convert(),
 * which gives a value of the column's type even when it fails; failures and cuts travel beside the
 * values as messages. The two row tests at the end work on the finished values, by position.
 */
#include "xbase/foreign/importlayout.h"

#include <array>

namespace xb::foreign {

// The order is binding: sources without names, the SDF row and the index list Recommended all
// count on it, so a column put in the middle shifts everything after it. The list is built at the
// first call and lives until the program ends, so the reference may be kept.
const std::vector<ImportColumn>& importColumns()
{
    static const std::vector<ImportColumn> columns = {
        {QStringLiteral("cb"), 'C', 3, 0},          {QStringLiteral("podlazi"), 'N', 2, 0},
        {QStringLiteral("kat"), 'N', 1, 0},         {QStringLiteral("bytnizkval"), 'L', 1, 0},
        {QStringLiteral("typ_objekt"), 'C', 20, 0}, {QStringLiteral("ab_obec"), 'C', 20, 0},
        {QStringLiteral("ab_ulice"), 'C', 25, 0},   {QStringLiteral("ab_cp"), 'C', 8, 0},
        {QStringLiteral("ab_co"), 'C', 5, 0},       {QStringLiteral("mesnajem"), 'N', 10, 2},
        {QStringLiteral("podlplocha"), 'N', 10, 2}, {QStringLiteral("aktnajem"), 'N', 10, 2},
        {QStringLiteral("p1_adr1"), 'C', 26, 0},    {QStringLiteral("p1_adr2"), 'C', 26, 0},
        {QStringLiteral("p1_ulice"), 'C', 25, 0},   {QStringLiteral("p1_cp"), 'C', 8, 0},
        {QStringLiteral("p1_co"), 'C', 5, 0},       {QStringLiteral("p1_obec"), 'C', 20, 0},
        {QStringLiteral("p1_psc"), 'C', 5, 0},      {QStringLiteral("p2_adr1"), 'C', 26, 0},
        {QStringLiteral("p2_adr2"), 'C', 26, 0},    {QStringLiteral("p2_ulice"), 'C', 25, 0},
        {QStringLiteral("p2_cp"), 'C', 8, 0},       {QStringLiteral("p2_co"), 'C', 5, 0},
        {QStringLiteral("p2_obec"), 'C', 20, 0},    {QStringLiteral("p2_psc"), 'C', 5, 0},
        {QStringLiteral("otherkey"), 'C', 20, 0},
    };
    return columns;
}

std::vector<ColumnDef> importCursorColumns()
{
    std::vector<ColumnDef> out;
    for (const ImportColumn& c : importColumns())
        out.push_back(ColumnDef{c.name, c.type, c.width, c.decimals, false});
    return out;
}

// The columns lie back to back, so each starts at the sum of the widths before it: podlazi at
// offset 3, kat at 5, bytnizkval at 6.
std::vector<int> importSdfWidths()
{
    std::vector<int> out;
    for (const ImportColumn& c : importColumns())
        out.push_back(c.width);
    return out;
}

namespace {

// Stands in for a missing or failed cell, so that a row still has a typed value in each column. A
// number keeps its column's scale: mesnajem gets 0.00.
Value blank(const ImportColumn& c)
{
    switch (c.type) {
    case 'N': return Value(Decimal(0).withScale(c.decimals));
    case 'L': return Value::logical(false);
    default: return Value(QString());
    }
}

// Shortest text of a number cell that lands in a text column.
QString numberText(const Value& v) { return v.toDecimal().normalized().toQString(); }

QString cellText(const Value& v)
{
    switch (v.type()) {
    case Value::Type::Character: return v.toString();
    case Value::Type::Date: return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    case Value::Type::Logical: return v.isEmptyLogical() ? QString() : (v.toBool() ? u"T"_qs : u"F"_qs);
    default: return v.isNumber() ? numberText(v) : QString();
    }
}

// When failure is set, value holds the column's blank. cut is raised only for text that lost
// characters.
struct Converted
{
    Value value;
    QString failure;
    bool cut = false;
};

Converted convert(const ImportColumn& c, const Value& cell, int rowNumber)
{
    // The two-argument arg() puts in the name and the reason in one pass, so a percent sign in a
    // quoted cell is not taken for a place marker.
    auto fail = [&](const QString& why) {
        return Converted{blank(c), QStringLiteral("Záznam číslo: %1, pole %2: %3").arg(rowNumber).arg(c.name, why)};
    };
    if (cell.isNull())
        return {blank(c), {}};
    switch (c.type) {
    case 'N': {
        Decimal d;
        if (cell.isNumber()) {
            d = cell.toDecimal();
        } else if (cell.type() == Value::Type::Character) {
            QString s = cell.toString().trimmed();
            if (s.isEmpty())
                return {blank(c), {}};
            // The parser gets a dot whichever mark the source used: for mesnajem "12,5" becomes
            // 12.5 and is stored as 12.50.
            s.replace(u',', u'.');
            const auto parsed = Decimal::parse(s);
            if (!parsed)
                return fail(QStringLiteral("\"%1\" není číslo.").arg(cell.toString().trimmed()));
            d = *parsed;
        } else if (cell.type() == Value::Type::Logical && cell.isEmptyLogical()) {
            return {blank(c), {}};
        } else {
            return fail(QStringLiteral("hodnota \"%1\" není číslo.").arg(cellText(cell)));
        }
        // Tested before the value is built, so that a number too wide for its field fails the row.
        // kat is one digit wide, so 12 does not fit.
        if (!d.formatField(c.width, c.decimals))
            return fail(QStringLiteral("číslo %1 se do pole nevejde.").arg(d.normalized().toQString()));
        return {Value(d.round(c.decimals).withScale(c.decimals)), {}};
    }
    case 'L': {
        if (cell.type() == Value::Type::Logical)
            return {Value::logical(cell.toBool()), {}};
        // Normalizing lets a number cell of 1.00 match as "1", the same as text. A 2 or a date
        // matches neither list and fails.
        const QString s = cell.isNumber() ? numberText(cell) : cellText(cell).trimmed().toUpper();
        if (s.isEmpty() || s == u"F" || s == u"N" || s == u"0" || s == u".F.")
            return {Value::logical(false), {}};
        if (s == u"T" || s == u"Y" || s == u"A" || s == u"1" || s == u".T.")
            return {Value::logical(true), {}};
        return fail(QStringLiteral("\"%1\" není logická hodnota.").arg(s));
    }
    default: {
        QString s = cellText(cell);
        // Padding goes before the length test; otherwise "12345" followed by blanks would raise a
        // needless warning in a column of width 5.
        while (s.endsWith(u' '))
            s.chop(1);
        if (s.size() > c.width)
            return {Value(s.left(c.width)), {}, true};
        return {Value(s), {}};
    }
    }
}

} // namespace

ImportedRow importRow(const SourceTable& source, size_t index, int rowNumber)
{
    const auto& columns = importColumns();
    // The index is not checked here: it must be below source.rows.size().
    const std::vector<Value>& cells = source.rows[index];
    ImportedRow out;
    out.values.reserve(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        const ImportColumn& c = columns[i];
        size_t at = i;
        if (!source.names.isEmpty()) {
            // Larger than any row size, so a column whose name the source lacks falls through to
            // the null cell below and becomes blank. If a name occurs twice, the first one wins.
            at = size_t(-1);
            for (qsizetype j = 0; j < source.names.size(); ++j) {
                if (source.names[j].compare(c.name, Qt::CaseInsensitive) == 0) {
                    at = size_t(j);
                    break;
                }
            }
        }
        // Rows may be shorter than the column list; the cells past their end count as null.
        const Value cell = at < cells.size() ? cells[at] : Value();
        Converted v = convert(c, cell, rowNumber);
        // Only the first failure of a row is kept, while warnings add up. The loop goes on after a
        // failure, so values always has its full length.
        if (!v.failure.isEmpty() && out.failure.isEmpty())
            out.failure = v.failure;
        if (v.cut)
            out.warnings << QStringLiteral("Záznam číslo: %1, pole %2: text je delší než %3 znaků, byl zkrácen.")
                                .arg(rowNumber)
                                .arg(c.name)
                                .arg(c.width);
        out.values.push_back(std::move(v.value));
    }
    return out;
}

namespace {
// cb, ab_obec, ab_ulice, ab_cp, mesnajem, podlplocha, p1_adr1, p1_ulice, p1_cp, p1_obec, p1_psc
constexpr std::array<int, 11> Recommended = {0, 5, 6, 7, 9, 10, 12, 14, 15, 17, 18};
} // namespace

bool importRowEmpty(const std::vector<Value>& values)
{
    // The other sixteen columns are not looked at, so a row with nothing but aktnajem filled still
    // counts as empty. The vector must reach index 18 at least.
    for (int i : Recommended) {
        if (!values[size_t(i)].isEmpty())
            return false;
    }
    return true;
}

bool importRowIncomplete(const std::vector<Value>& values)
{
    // A row that importRowEmpty() accepts is incomplete here too, so a caller that tells the two
    // apart has to ask for empty first.
    for (int i : Recommended) {
        if (values[size_t(i)].isEmpty())
            return true;
    }
    return false;
}

} // namespace xb::foreign
