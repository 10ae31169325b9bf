#include "mmrassign.h"
#include "xbase/utf8.h"

#include "cls_vypocet.h"

#include "selection/vytvor_ab_adresu.h"
#include "xbase/error.h"
#include "xbase/session/cursor.h"

#include <QSet>

namespace reg {

namespace {

using ::xb::u;
QString padded(const QString& s, int width) { return s.leftJustified(width, QLatin1Char(' '), true); }
QString text(const xb::Cursor& c, int field) { return c.value(field).toString(); }
xb::Decimal number(const xb::Cursor& c, const QString& field)
{
    const xb::Value v = c.value(field);
    return v.isNull() ? xb::Decimal() : v.toDecimal();
}

} // namespace

QString houseKey(const QString& ulice, const QString& cp, const QString& co, const QString& obec)
{
    return padded(ulice, 25) + padded(cp, 8) + padded(co, 5) + padded(obec, 20);
}

std::vector<BulkRow> flatsOfHouses(xb::Cursor& data, const QStringList& houseKeys, int rok)
{
    QSet<QString> keys;
    for (const QString& k : houseKeys)
        keys.insert(padded(k, 58));
    const int fUlice = data.requireField(QStringLiteral("ab_ulice")), fCp = data.requireField(QStringLiteral("ab_cp")),
              fCo = data.requireField(QStringLiteral("ab_co")), fObec = data.requireField(QStringLiteral("ab_obec")),
              fRok = data.requireField(QStringLiteral("rok")), fIdc = data.requireField(QStringLiteral("idc")),
              fCb = data.requireField(QStringLiteral("cb"));
    std::vector<BulkRow> out;
    const QString order = data.order();
    data.setOrder(QString());
    for (data.goTop(); !data.eof(); data.skip()) {
        const xb::Value y = data.value(fRok);
        if (y.isNull() || y.toDecimal() != xb::Decimal(rok))
            continue;
        const QString ulice = text(data, fUlice), cp = text(data, fCp), co = text(data, fCo), obec = text(data, fObec);
        if (!keys.contains(houseKey(ulice, cp, co, obec)))
            continue;
        out.push_back(BulkRow{text(data, fIdc), selection::Vytvor_AB_Adresu(ulice, text(data, fCb), cp, co, obec)});
    }
    data.setOrder(order);
    return out;
}

MmrAssignment::MmrAssignment(const MmrValues& values, int rok, int zaokr) : m_values(values), m_rok(rok), m_zaokr(zaokr)
{
}

bool MmrAssignment::run(BulkContext& ctx, xb::Cursor& data, const std::vector<BulkRow>& flats)
{
    m_refused = 0;
    return runBulkRows(ctx, data, flats, Transact::OneForTheRun,
                       [&](xb::Cursor& d, const BulkRow& row) { return assign(ctx, d, row); });
}

bool MmrAssignment::assign(BulkContext& ctx, xb::Cursor& data, const BulkRow& row)
{
    const bool nizka = data.value(QStringLiteral("bytnizkval")).toBool();
    const xb::Decimal cn = nizka ? m_values.cnizkval : m_values.cn;
    if (!ctx.guard([&] {
            data.replace({{QStringLiteral("zcbytu"), xb::Value(m_values.cena)},
                          {QStringLiteral("cn"), xb::Value(cn)},
                          {QStringLiteral("kraj"), xb::Value(m_values.kraj)},
                          {QStringLiteral("obec"), xb::Value(m_values.obec)},
                          {QStringLiteral("vazbammr"), xb::Value(m_values.vazbammr)}});
        }))
        return false;

    cls_vypocet vypocet;
    vypocet.nastav_rok(xb::Decimal(m_rok));
    vypocet.nastav_zaokrouhleni(xb::Decimal(m_zaokr));
    vypocet.nastav_mes_najem(number(data, QStringLiteral("mesnajem")));
    vypocet.nastav_podl_plochu(number(data, QStringLiteral("podlplocha")));
    vypocet.nastav_cil_najem(cn);
    QString error;
    try {
        error = vypocet.vypocet();
    } catch (const xb::Error& e) {
        error = e.message();
    }
    if (!error.isEmpty()) {
        // The flat keeps its earlier increase; the user learns which one and why.
        ++m_refused;
        ctx.log(u("Objekt : ") + row.adresa.trimmed() + u(" - ") + error);
        return true;
    }
    return ctx.guard([&] {
        data.replace({{QStringLiteral("mp"), xb::Value(vypocet.dej_prirustek_proc())},
                      {QStringLiteral("nsazba"), xb::Value(vypocet.dej_novou_sazbu())},
                      {QStringLiteral("nnajem"), xb::Value(vypocet.dej_novy_najem())}});
    });
}

} // namespace reg
