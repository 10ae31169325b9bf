#include "vratcursornaj.h"

#include "frame/messages.h"

#include "xbase/dbf/field.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/query.h"

namespace selection {

using frame::Buttons;
using frame::Icon;
using frame::Messages;

bool VratCursorNaj(xb::DataSession& session, const QString& cursor, const QString& table)
{
    const QString tab = table.trimmed().isEmpty() ? QStringLiteral("DATA") : table.trimmed();
    const auto missing = [](const QString& name) {
        Messages::beep();
        Messages::box(QStringLiteral("Neexistuje tabulka ") + name.toUpper() + QLatin1Char('!'), Buttons::Ok,
                      Icon::Warning, QStringLiteral("Chyba"));
        return false;
    };
    const QString chosen = QStringLiteral("S_VYBRANO");
    if (!session.isUsed(chosen))
        return missing(chosen);
    if (!session.isUsed(tab))
        return missing(tab);

    static const char* const flatFields[] = {"rok",        "ab_co",      "ab_cp",  "ab_obec",  "ab_ulice", "podlazi",
                                             "typ_objekt", "bytnizkval", "ko",     "kc",       "cb",       "cp",
                                             "cx",         "datnasteh",  "kat",    "kraj",     "obec",     "podlplocha",
                                             "mesnajem",   "aktnajem",   "cn",     "mp",       "nnajem",   "zcbytu",
                                             "zvysnaj",    "nsazba",     "slozka", "nslozka1", "nslozka2", "otherkey",
                                             "realvkvr",   "udaj1",      "udaj2",  "udaj3",    "udaj4"};
    static const char* const addresseeFields[] = {"adr1", "adr2", "ulice", "cp", "co", "psc", "obec", "odes", "doru"};

    const xb::Cursor& flats = session.at(tab);
    const QString t = flats.alias() + QLatin1Char('.');
    // The key is the flat's idc (10 characters) followed by the addressee, "1" or "2".
    const QString px = QStringLiteral("SUBSTR(s_vybrano.keyfield, 11, 1)");

    xb::Query q(session);
    q.from(chosen).join(flats.alias(), QStringLiteral("LEFT(s_vybrano.keyfield, 10)"), t + QStringLiteral("idc"));
    q.select(t + QStringLiteral("idc"), QStringLiteral("idc"));
    q.select(px, xb::ColumnDef{QStringLiteral("px"), 'C', 1});
    for (const char* f : flatFields)
        q.select(t + QLatin1String(f), QLatin1String(f));
    for (const char* f : addresseeFields) {
        const QString first = QStringLiteral("p1_") + QLatin1String(f);
        const xb::FieldDef& def = flats.field(flats.requireField(first));
        q.select(QStringLiteral("IIF(%1 == \"1\", %2p1_%3, %2p2_%3)").arg(px, t, QLatin1String(f)),
                 xb::ColumnDef{QStringLiteral("p_") + QLatin1String(f), def.type, def.width, def.decimals});
    }
    return q.into(cursor, true).visibleCount() > 0;
}

} // namespace selection
