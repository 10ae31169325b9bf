// The engine's side of the interchange tests: writes the export sample in a type and code page,
// or reads a foreign file and prints what the import makes of each row, as JSON lines.
//   foreigntool write TYPE CODEPAGE SEPARATOR FILE
//   foreigntool read|dump TYPE CODEPAGE SEPARATOR SHEET FILE
// TYPE is the type code of the lists ("" for DBF, FOX2X and DBASE3 for the older DBFs); SEPARATOR
// is "tab", "blank" or the character.
#include "xbase/error.h"
#include "xbase/foreign/foreignreader.h"
#include "xbase/foreign/foreignwriter.h"
#include "xbase/foreign/importlayout.h"
#include "xbase/session/datasession.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

using namespace xb;
using namespace xb::foreign;

namespace {

FileType typeOf(const QString& code, bool reading)
{
    for (const TypeRow& r : reading ? importTypes() : exportTypes()) {
        if (r.code == code || (code == u"DBF" && r.code.isEmpty()))
            return r.type;
    }
    throw Error(err::NotSupported, QStringLiteral("unknown type %1").arg(code));
}

QChar separatorOf(const QString& s)
{
    if (s == u"tab")
        return QLatin1Char('\t');
    if (s == u"blank")
        return QChar();
    return s.at(0);
}

QJsonValue json(const Value& v)
{
    if (v.isNull())
        return QJsonValue::Null;
    switch (v.type()) {
    case Value::Type::Character: return v.toString();
    case Value::Type::Logical: return v.toBool();
    case Value::Type::Date: return v.toDate().toString(Qt::ISODate);
    default: return v.isNumber() ? QJsonValue(v.toDecimal().toQString()) : QJsonValue(v.debugText());
    }
}

// The export sample: every field type the dialogs meet, with the traps of each format.
void fillSample(Cursor& c)
{
    struct R
    {
        QString name;
        Decimal amount;
        int count;
        QDate date;
        bool flag;
        QString note;
    };
    const std::vector<R> rows = {
        {u"Žluťoučký kůň   "_qs, Decimal::fromMantissa(123450, 2), 7, QDate(2008, 2, 29), true,
         u"úpěl ďábelské ódy"_qs},
        {u"Řekl \"ano\"; jistě"_qs, Decimal::fromMantissa(-5, 2), -3, QDate(), false, u""_qs},
        {u"a|b\tc"_qs, Decimal(0), 0, QDate(2010, 12, 31), true, u"x;y"_qs},
    };
    for (const R& r : rows) {
        c.append();
        c.replace(u"jmeno"_qs, Value(r.name));
        c.replace(u"castka"_qs, Value(r.amount));
        c.replace(u"pocet"_qs, Value(Decimal(r.count)));
        c.replace(u"datum"_qs, Value::date(r.date));
        c.replace(u"platny"_qs, Value::logical(r.flag));
        c.replace(u"poznamka"_qs, Value(r.note));
    }
}

int run(const QStringList& a)
{
    if (a.size() == 6 && a[1] == u"write") {
        DataSession s;
        Cursor& c = s.createCursor(u"VYSTUP"_qs, {{u"jmeno"_qs, 'C', 20},
                                                  {u"castka"_qs, 'N', 10, 2},
                                                  {u"pocet"_qs, 'N', 4},
                                                  {u"datum"_qs, 'D'},
                                                  {u"platny"_qs, 'L'},
                                                  {u"poznamka"_qs, 'M'}});
        fillSample(c);
        WriteOptions o;
        o.type = typeOf(a[2], false);
        o.codePage = a[3].toInt();
        o.separator = separatorOf(a[4]);
        writeForeign(c, a[5], o);
        return 0;
    }
    if (a.size() == 7 && (a[1] == u"read" || a[1] == u"dump")) {
        ReadOptions o;
        o.type = typeOf(a[2], true);
        o.codePage = a[3].toInt();
        o.separator = separatorOf(a[4]);
        o.sheet = a[5];
        o.sdfWidths = importSdfWidths();
        const SourceTable t = readForeign(a[6], o);
        if (a[1] == u"dump") {
            // The cells as the reader found them, without the import's rules.
            for (const auto& row : t.rows) {
                QJsonArray cells;
                for (const Value& v : row)
                    cells.append(json(v));
                std::printf("%s\n", QJsonDocument(cells).toJson(QJsonDocument::Compact).constData());
            }
            return 0;
        }
        for (size_t r = 0; r < t.rows.size(); ++r) {
            const ImportedRow row = importRow(t, r, int(r + 1));
            QJsonObject out;
            QJsonArray values;
            for (const Value& v : row.values)
                values.append(json(v));
            out[u"values"_qs] = values;
            out[u"failure"_qs] = row.failure;
            out[u"warnings"_qs] = QJsonArray::fromStringList(row.warnings);
            out[u"empty"_qs] = importRowEmpty(row.values);
            out[u"incomplete"_qs] = importRowIncomplete(row.values);
            std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
        }
        return 0;
    }
    std::fprintf(stderr, "usage: foreigntool write TYPE CP SEP FILE | read TYPE CP SEP SHEET FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments());
    } catch (const Error& e) {
        std::fprintf(stderr, "error %d: %s\n", e.number(), e.message().toUtf8().constData());
        return 3;
    }
}
