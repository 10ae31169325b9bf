// Our parsers of the text interchange formats.
//
// SDF: one row a line (CR LF or LF), columns at fixed character positions; a short line is padded
// with blanks, a 0x1A at the end of the file is the old end-of-file mark.
// DELIMITED: one row a line, columns split by one separator character; a column that begins with
// a double quote runs to the next lone double quote ("" inside stands for one) and may hold the
// separator and line ends.
// SYLK (from its public description): records of ';'-separated fields, ";;" a literal ';'. ID
// opens the file, C;Y<row>;X<col>;K<value> gives a cell (a missing Y or X keeps the previous
// one, F records move the position too), text values in double quotes, E ends.
// DIF (from its public description): a header of topic/vector,value/"string" triples up to DATA,
// then pairs of lines per item: "-1,0" + BOT starts a row, "0,<number>" + V a number (TRUE,
// FALSE logicals, NA/ERROR empty), "1,0" + a quoted string a text, "-1,0" + EOD the end.
#include "xbase/dbf/codepage.h"
#include "xbase/error.h"
#include "xbase/foreign/foreignreader.h"

#include <QStringView>

namespace xb::foreign {

namespace {

// Rows and columns a sheet may have, as the largest spreadsheet of the family; a cell address
// beyond them is garbage, not a reason to allocate.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 256;

[[noreturn]] void bad(const QString& what) { throw Error(err::NotATable, what); }

// Lines without their CR; the empty piece after a final line end is no line.
QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QStringView& l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    return lines;
}

QByteArray withoutEofMark(const QByteArray& data)
{
    QByteArray d = data;
    while (d.endsWith('\x1a'))
        d.chop(1);
    return d;
}

void putCell(SourceTable& t, qint64 row, qint64 col, Value v)
{
    if (row < 0 || row >= MaxRows || col < 0 || col >= MaxColumns)
        bad(QStringLiteral("buňka mimo rozsah listu (řádek %1, sloupec %2)").arg(row + 1).arg(col + 1));
    if (t.rows.size() <= size_t(row))
        t.rows.resize(size_t(row) + 1);
    auto& r = t.rows[size_t(row)];
    if (r.size() <= size_t(col))
        r.resize(size_t(col) + 1);
    r[size_t(col)] = std::move(v);
}

QString rightTrimmed(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n).toString();
}

} // namespace

QString decodeText(const QByteArray& data, int codePage)
{
    if (codePage == Utf8CodePage) {
        QByteArray d = data;
        if (d.startsWith("\xEF\xBB\xBF"))
            d.remove(0, 3);
        return QString::fromUtf8(d);
    }
    const CodePage* cp = CodePage::forNumber(codePage);
    if (!cp)
        bad(QStringLiteral("kódová stránka %1 není podporována").arg(codePage));
    return cp->decode(data.constData(), data.size());
}

SourceTable parseSdf(const QByteArray& data, const ReadOptions& options)
{
    SourceTable t;
    const QString text = decodeText(withoutEofMark(data), options.codePage);
    for (QStringView line : splitLines(text)) {
        if (t.rows.size() >= size_t(MaxRows))
            bad(QStringLiteral("příliš mnoho řádků"));
        std::vector<Value> row;
        row.reserve(options.sdfWidths.size());
        qsizetype pos = 0;
        for (int w : options.sdfWidths) {
            row.emplace_back(rightTrimmed(pos < line.size() ? line.mid(pos, w) : QStringView()));
            pos += w;
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

SourceTable parseDelimited(const QByteArray& data, const ReadOptions& options)
{
    SourceTable t;
    const QString text = decodeText(withoutEofMark(data), options.codePage);
    const QChar sep = options.separator.isNull() ? QLatin1Char(' ') : options.separator;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    std::vector<Value> row;
    QString cell;
    while (i < n) {
        // One cell.
        cell.clear();
        if (text[i] == u'"' && sep != u'"') {
            const int startLine = line;
            ++i;
            for (;;) {
                if (i >= n)
                    bad(QStringLiteral("neuzavřené uvozovky na řádku %1").arg(startLine));
                const QChar c = text[i];
                if (c == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        cell += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (c == u'\n')
                    ++line;
                cell += c;
                ++i;
            }
            // Anything between the closing quote and the separator belongs to the cell.
            while (i < n && text[i] != sep && text[i] != u'\n' && text[i] != u'\r')
                cell += text[i++];
        } else {
            while (i < n && text[i] != sep && text[i] != u'\n')
                cell += text[i++];
            if (cell.endsWith(u'\r'))
                cell.chop(1);
        }
        if (row.size() >= size_t(MaxColumns))
            bad(QStringLiteral("příliš mnoho sloupců na řádku %1").arg(line));
        row.emplace_back(cell);
        if (i < n && text[i] == sep) {
            ++i;
            if (i >= n)
                row.emplace_back(QString());
            continue;
        }
        // End of the line.
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
        ++line;
        if (t.rows.size() >= size_t(MaxRows))
            bad(QStringLiteral("příliš mnoho řádků"));
        t.rows.push_back(std::move(row));
        row.clear();
    }
    if (!row.empty())
        t.rows.push_back(std::move(row));
    return t;
}

namespace {

// The fields of one SYLK record; ";;" is a ';' inside a field.
QStringList sylkFields(QStringView line)
{
    QStringList out;
    QString f;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u';') {
            if (i + 1 < line.size() && line[i + 1] == u';') {
                f += u';';
                ++i;
                continue;
            }
            out << f;
            f.clear();
            continue;
        }
        f += line[i];
    }
    out << f;
    return out;
}

qint64 sylkNumber(const QString& digits, int lineNo)
{
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    if (!ok)
        bad(QStringLiteral("neplatná adresa buňky na řádku %1").arg(lineNo));
    return v;
}

Value sylkValue(const QString& k)
{
    if (k.startsWith(u'"')) {
        QString s = k.mid(1);
        if (s.endsWith(u'"'))
            s.chop(1);
        s.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return Value(s);
    }
    if (k == u"TRUE")
        return Value::logical(true);
    if (k == u"FALSE")
        return Value::logical(false);
    if (auto d = Decimal::parse(k))
        return Value(*d);
    // An exponent the exact decimal does not read.
    bool ok = false;
    const double v = k.toDouble(&ok);
    if (ok && std::isfinite(v))
        return Value(Decimal::fromDouble(v));
    return Value(k);
}

} // namespace

SourceTable parseSylk(const QByteArray& data, const ReadOptions& options)
{
    SourceTable t;
    const QString text = decodeText(withoutEofMark(data), options.codePage);
    const QList<QStringView> lines = splitLines(text);
    if (lines.isEmpty() || !lines.first().startsWith(u"ID"))
        bad(QStringLiteral("soubor nezačíná záznamem ID"));
    qint64 row = 1, col = 1;
    bool ended = false;
    for (qsizetype li = 1; li < lines.size(); ++li) {
        const QStringList f = sylkFields(lines[li]);
        const QString& kind = f.first();
        if (kind == u"E") {
            ended = true;
            break;
        }
        if (kind != u"C" && kind != u"F")
            continue;
        std::optional<QString> value;
        for (qsizetype j = 1; j < f.size(); ++j) {
            const QString& p = f[j];
            if (p.isEmpty())
                continue;
            const QChar c = p[0];
            if (c == u'Y')
                row = sylkNumber(p.mid(1), int(li + 1));
            else if (c == u'X')
                col = sylkNumber(p.mid(1), int(li + 1));
            else if (c == u'K' && kind == u"C")
                value = p.mid(1);
        }
        if (value)
            putCell(t, row - 1, col - 1, sylkValue(*value));
    }
    if (!ended)
        bad(QStringLiteral("chybí závěrečný záznam E (soubor je zkrácený)"));
    return t;
}

SourceTable parseDif(const QByteArray& data, const ReadOptions& options)
{
    SourceTable t;
    const QString text = decodeText(withoutEofMark(data), options.codePage);
    const QList<QStringView> lines = splitLines(text);
    qsizetype li = 0;
    auto next = [&]() -> QStringView {
        if (li >= lines.size())
            bad(QStringLiteral("soubor je zkrácený"));
        return lines[li++];
    };
    auto unquote = [](QStringView s) {
        QString v = s.trimmed().toString();
        if (v.startsWith(u'"')) {
            v.remove(0, 1);
            if (v.endsWith(u'"'))
                v.chop(1);
            v.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        }
        return v;
    };
    // The header: topic, "vector,value", "string", up to DATA.
    if (lines.isEmpty() || lines.first().trimmed() != u"TABLE")
        bad(QStringLiteral("soubor nezačíná hlavičkou TABLE"));
    for (;;) {
        const QString topic = next().trimmed().toString();
        next();
        next();
        if (topic == u"DATA")
            break;
    }
    qint64 row = -1, col = 0;
    for (;;) {
        const QStringView head = next();
        const qsizetype comma = head.indexOf(u',');
        if (comma < 0)
            bad(QStringLiteral("neplatná položka na řádku %1").arg(li));
        bool ok = false;
        const int type = head.left(comma).trimmed().toInt(&ok);
        if (!ok)
            bad(QStringLiteral("neplatná položka na řádku %1").arg(li));
        const QStringView number = head.mid(comma + 1).trimmed();
        const QStringView str = next();
        if (type == -1) {
            const QStringView word = str.trimmed();
            if (word == u"EOD")
                break;
            if (word == u"BOT") {
                ++row;
                col = 0;
                if (row >= MaxRows)
                    bad(QStringLiteral("příliš mnoho řádků"));
                if (t.rows.size() <= size_t(row))
                    t.rows.resize(size_t(row) + 1);
                continue;
            }
            bad(QStringLiteral("neznámá položka %1 na řádku %2").arg(word.toString()).arg(li));
        }
        if (row < 0)
            bad(QStringLiteral("hodnota před začátkem řádku na řádku %1").arg(li));
        Value v;
        if (type == 0) {
            const QStringView ind = str.trimmed();
            if (ind == u"TRUE")
                v = Value::logical(true);
            else if (ind == u"FALSE")
                v = Value::logical(false);
            else if (ind == u"V") {
                if (auto d = Decimal::parse(number.toString()))
                    v = Value(*d);
                else {
                    const double dv = number.toString().toDouble(&ok);
                    if (!ok || !std::isfinite(dv))
                        bad(QStringLiteral("neplatné číslo na řádku %1").arg(li - 1));
                    v = Value(Decimal::fromDouble(dv));
                }
            }
        } else if (type == 1) {
            v = Value(unquote(str));
        } else {
            bad(QStringLiteral("neznámý typ položky %1 na řádku %2").arg(type).arg(li - 1));
        }
        putCell(t, row, col++, std::move(v));
    }
    return t;
}

} // namespace xb::foreign
