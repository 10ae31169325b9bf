#include "commands.h"

#include "xbase/dbf/dbftable.h"

#include <charconv>
#include <cmath>

namespace xbtool {

namespace {

void jsonString(QTextStream& out, const QString& s)
{
    out << '"';
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out << "\\\""; break;
        case '\\': out << "\\\\"; break;
        case '\n': out << "\\n"; break;
        case '\r': out << "\\r"; break;
        case '\t': out << "\\t"; break;
        default:
            if (c.unicode() < 0x20)
                out << QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out << c;
        }
    }
    out << '"';
}

void jsonValue(QTextStream& out, const xb::Value& v)
{
    using T = xb::Value::Type;
    if (v.isNull()) {
        out << "null";
        return;
    }
    switch (v.type()) {
    case T::Null: out << "null"; break;
    case T::Character: jsonString(out, v.toString()); break;
    case T::Numeric: out << v.toDecimal().toQString(); break;
    case T::Integer: out << v.toInt(); break;
    case T::Double:
        if (std::isfinite(v.toDouble())) {
            char buf[32];
            const auto res = std::to_chars(buf, buf + sizeof buf, v.toDouble()); // shortest exact form
            out << QLatin1String(buf, res.ptr - buf);
        } else
            jsonString(out, QString::number(v.toDouble()));
        break;
    case T::Currency: out << xb::Decimal::fromMantissa(v.toCurrency(), 4).toQString(); break;
    case T::Date: jsonString(out, v.toDate().isValid() ? v.toDate().toString(Qt::ISODate) : QString()); break;
    case T::DateTime: {
        const xb::DateTime dt = v.toDateTime();
        jsonString(out,
                   dt.isEmpty() ? QString() : dt.toQDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        break;
    }
    case T::Logical: out << (v.toBool() ? "true" : "false"); break;
    case T::Binary: jsonString(out, QString::fromLatin1(v.toBinary().toBase64())); break;
    }
}

} // namespace

int runDump(const QStringList& args, QTextStream& out)
{
    if (args.size() != 1)
        throw UsageError{QStringLiteral("one file expected")};
    auto t = xb::DbfTable::open(args.first(), xb::DbfTable::Mode::ReadOnly);
    xb::DbfTable::Scanner scan(*t);
    while (const char* r = scan.next()) {
        out << "{\"_deleted\": " << (xb::DbfTable::isDeleted(r) ? "true" : "false");
        for (int i = 0; i < t->userFieldCount(); ++i) {
            out << ", ";
            jsonString(out, t->field(i).name);
            out << ": ";
            jsonValue(out, t->value(r, i));
        }
        out << "}\n";
    }
    return 0;
}

} // namespace xbtool
