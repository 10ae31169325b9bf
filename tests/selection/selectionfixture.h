// A data set for the selection tests: the empty data set built from the schema, CONFIG on a
// working year, and DATA rows written through our engine. The flats are named by short labels so
// that a table of cases reads as the houses and flats it means.
#pragma once

#include "datasetbuilder.h"
#include "xbase/utf8.h"

#include "xbase/dbc/database.h"
#include "xbase/dbf/decimal.h"
#include "xbase/dbf/value.h"
#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"
#include "xbase/session/table.h"

#include <QDate>
#include <QDir>
#include <QString>
#include <vector>

namespace seltest {

using ::xb::u;

struct Flat
{
    const char* idc;
    int rok;
    const char* ulice;
    const char* cp;
    const char* cb;
    const char* obec;
    const char* adr1; // first addressee ("" blank)
    const char* adr2; // second addressee
    int kat = 1;
    bool nizka = false;
};

// Houses: Dlouhá 12 (three flats of 2009, one of 2008), Čechova 3, Chodská 5, Horní 7.
inline const std::vector<Flat>& flats()
{
    static const std::vector<Flat> f = {
        {"D1", 2009, "Dlouhá", "12", "1", "Brno", "Novák Jan", "Nováková Eva", 1, false},
        {"D2", 2009, "Dlouhá", "12", "2", "Brno", "Dvořák Petr", "", 2, true},
        {"D3", 2009, "Dlouhá", "12", "3", "Brno", "", "", 3, false},
        {"D8", 2008, "Dlouhá", "12", "1", "Brno", "Starý Karel", "", 1, false},
        {"C1", 2009, "Čechova", "3", "1", "Brno", "Černá Věra", "Černý Ivo", 1, false},
        {"H1", 2009, "Chodská", "5", "10", "Šlapanice", "Šťastný Ivo", "", 4, false},
        {"R1", 2009, "Horní", "7", "1", "Brno", "Adámek Aleš", "", 1, false},
        {"X8", 2008, "Nová", "1", "1", "Brno", "Jiný Rok", "", 1, false},
    };
    return f;
}

inline QString idc(const char* label) { return u(label).leftJustified(10); }
inline QString tenant(const char* label, char who) { return idc(label) + QLatin1Char(who); }
inline QString house(const char* ulice, const char* cp, const char* obec)
{
    return u(ulice).leftJustified(25) + u(cp).leftJustified(8) + QString(5, QLatin1Char(' ')) +
           u(obec).leftJustified(20);
}

inline void setYear(const QString& folder, int rok)
{
    auto t = xb::Table::open(QDir(folder).filePath(QStringLiteral("CONFIG.DBF")), xb::OpenMode::Exclusive);
    xb::Row r = t->recordCount() > 0 ? t->read(1) : t->blankRow();
    r.values[size_t(t->fieldIndex(QStringLiteral("rok")))] = xb::Value(xb::Decimal(rok));
    if (t->recordCount() > 0)
        t->write(1, r);
    else
        t->append(r);
}

// DATA rows of the flats above (or the given ones), through the engine with its tags.
inline void addFlats(const QString& folder, const std::vector<Flat>& list = flats())
{
    auto t = xb::Table::open(QDir(folder).filePath(QStringLiteral("DATA.DBF")), xb::OpenMode::Exclusive);
    const auto f = [&](const char* n) { return size_t(t->fieldIndex(QLatin1String(n))); };
    for (const Flat& fl : list) {
        xb::Row r = t->blankRow();
        r.values[f("idc")] = xb::Value(u(fl.idc));
        r.values[f("rok")] = xb::Value(xb::Decimal(fl.rok));
        r.values[f("ab_ulice")] = xb::Value(u(fl.ulice));
        r.values[f("ab_cp")] = xb::Value(u(fl.cp));
        r.values[f("cb")] = xb::Value(u(fl.cb));
        r.values[f("ab_obec")] = xb::Value(u(fl.obec));
        r.values[f("p1_adr1")] = xb::Value(u(fl.adr1));
        r.values[f("p2_adr1")] = xb::Value(u(fl.adr2));
        r.values[f("kat")] = xb::Value(xb::Decimal(fl.kat));
        r.values[f("bytnizkval")] = xb::Value::logical(fl.nizka);
        r.values[f("plochy")] = xb::Value::logical(false);
        r.values[f("realvkvr")] = xb::Value::logical(false);
        r.values[f("typ_objekt")] = xb::Value(u("Bytový dům"));
        r.values[f("p1_odes")] = xb::Value::date(QDate(2009, 3, 1));
        r.values[f("p2_odes")] = xb::Value::date(QDate(2009, 3, 2));
        t->append(r);
    }
}

// The data set in `folder` with working year 2009 and the flats.
inline void makeDataSet(const QString& folder, int rok = 2009, const std::vector<Flat>& list = flats())
{
    dataset::buildFromSchema(u(MORVADEL_SOURCE_DIR "/tablenew/schema.txt"), folder);
    setYear(folder, rok);
    addFlats(folder, list);
}

// A session with DATA and CONFIG of the data set open, as a host form has them.
inline void openHostTables(xb::DataSession& s, const QString& folder)
{
    s.setDatabase(xb::Database::open(QDir(folder).filePath(QStringLiteral("MORVADEL.DBC"))));
    s.useTable(QStringLiteral("DATA"));
    s.useTable(QStringLiteral("CONFIG"));
}

} // namespace seltest
