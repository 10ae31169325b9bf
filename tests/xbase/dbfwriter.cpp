// Test helper: writes a table through the engine from a JSON description, so that the Python
// interop test can check what independent readers make of our files.
//   dbfwriter SPEC.json TABLE.dbf
// SPEC: {"version": 0, "codepage": 200, "fields": [["NAME", "C", 20, 0, "N"], ...],
//        "rows": [[value, ...], ...], "deleted": [row index, ...]}
// The last field item holds flag letters: N nullable, B binary, A autoincrement. Values: null,
// text for C V M, decimal text for N F Y, integers for I, numbers for B, "YYYY-MM-DD" for D,
// "YYYY-MM-DDTHH:MM:SS.zzz" for T ("" empty), true/false for L, base64 text for G P W Q.
#include "xbase/dbf/dbftable.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace xb;

namespace {

Value toValue(const FieldDef& f, const QJsonValue& j)
{
    if (j.isNull())
        return Value::null(f.valueType());
    switch (f.type) {
    case 'N':
    case 'F': return Value(*Decimal::parse(j.toString()));
    case 'Y': return Value::currency(qint64(Decimal::parse(j.toString())->withScale(4).mantissa()));
    case 'I': return Value::integer(j.toInt());
    case 'B': return Value::dbl(j.toDouble());
    case 'D': return Value::date(QDate::fromString(j.toString(), Qt::ISODate));
    case 'T': {
        const QString s = j.toString();
        if (s.isEmpty())
            return Value::dateTime({});
        const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        return Value::dateTime(DateTime::fromQDateTime(dt));
    }
    case 'L': return Value::logical(j.toBool());
    case 'G':
    case 'P':
    case 'W':
    case 'Q': return Value::binary(QByteArray::fromBase64(j.toString().toLatin1()));
    default: return Value(j.toString());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: dbfwriter SPEC.json TABLE.dbf\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dbfwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    const QJsonObject spec = QJsonDocument::fromJson(in.readAll()).object();
    try {
        DbfCreateOptions o;
        o.version = quint8(spec.value(QStringLiteral("version")).toInt(0));
        o.codePageMark = quint8(spec.value(QStringLiteral("codepage")).toInt(0xC8));
        std::vector<FieldDef> fields;
        for (const QJsonValue& fv : spec.value(QStringLiteral("fields")).toArray()) {
            const QJsonArray a = fv.toArray();
            const QString flags = a.size() > 4 ? a.at(4).toString() : QString();
            quint8 fl = 0;
            if (flags.contains(u'N'))
                fl |= FieldDef::NullableFlag;
            if (flags.contains(u'B'))
                fl |= FieldDef::BinaryFlag;
            if (flags.contains(u'A'))
                fl |= FieldDef::AutoIncFlag;
            fields.push_back(FieldDef::make(a.at(0).toString(), a.at(1).toString().at(0).toLatin1(), a.at(2).toInt(),
                                            a.at(3).toInt(), fl));
        }
        auto t = DbfTable::create(QString::fromLocal8Bit(argv[2]), fields, o);
        const QJsonArray deleted = spec.value(QStringLiteral("deleted")).toArray();
        int n = 0;
        for (const QJsonValue& rv : spec.value(QStringLiteral("rows")).toArray()) {
            const QJsonArray row = rv.toArray();
            QByteArray r = t->blankRecord();
            for (int i = 0; i < row.size(); ++i)
                t->setValue(r.data(), i, toValue(t->field(i), row.at(i)));
            DbfTable::setDeleted(r.data(), deleted.contains(n));
            t->appendRecord(r.constData());
            ++n;
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "dbfwriter: %s\n", e.what());
        return 1;
    }
    return 0;
}
