// A Kaverin data folder of many flats for the benchmarks, beside make_dataset.cpp: the fixture's
// schema and small tables, with OBJEKTY, CELKY and UZIVATEL generated (ten flats a unit, Czech
// streets, the first flats of each unit with a second tenancy). Same rows at every run.
#pragma once

#include "datasetbuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace benchkvr {

inline QString digits(int n, int width) { return QString::number(n).rightJustified(width, QLatin1Char('0')); }

// Writes the folder (must not hold these files) and returns it with a trailing "/".
inline QString makeKaverinFolder(const QString& folder, int flats, int tenancies)
{
    const QString fixture = QStringLiteral(MORVADEL_SOURCE_DIR "/tests/fixtures/kaverin");
    QTemporaryDir rows;
    for (const QString& name : QDir(fixture).entryList({QStringLiteral("*.csv")}, QDir::Files))
        QFile::copy(fixture + QLatin1Char('/') + name, rows.filePath(name));
    static const char* const streets[] = {"Čechova", "Cihlářská", "Chodská", "Horní",  "Řeznická",
                                          "Žižkova", "Údolní",    "Husova",  "Lipová", "Náměstí Míru"};
    const auto write = [&](const char* name, const QString& header, const std::function<void(QTextStream&)>& body) {
        QFile f(rows.filePath(QLatin1String(name)));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&f);
        out << header << "\n";
        body(out);
    };
    const auto unitOf = [](int i) { return i / 10; };
    const auto unitKey = [&](int u) {
        return QStringLiteral("%1,%2,%3")
            .arg(digits(1 + u / 900, 2), digits(1 + (u / 30) % 30, 2), digits(u % 30 + 1, 4));
    };
    write("celky.csv", QStringLiteral("ko,kc,cp,ulice,cispopisne,co,typ_celku"), [&](QTextStream& out) {
        for (int u = 0; u <= unitOf(flats - 1); ++u)
            out << unitKey(u) << "," << QString::fromUtf8(streets[u % 10]) << "," << (100 + u) << ",,Obytný dům\n";
    });
    write("objekty.csv", QStringLiteral("ko,kc,cp,cb,kat,no_predpis,podlazi,typ_objekt,datvympred,jed21,jed22,jed23"),
          [&](QTextStream& out) {
              for (int i = 0; i < flats; ++i)
                  out << unitKey(unitOf(i)) << "," << digits(i % 10 + 1, 3) << "," << (i % 9) << ",F," << (i % 5)
                      << ",Byt 2+1,2010-01-01,60.00,60.00,58.00\n";
          });
    write("uzivatel.csv", QStringLiteral("ko,kc,cp,cb,cx,id,idc,od_dne,do_dne,neurc_urc,sml_do"),
          [&](QTextStream& out) {
              for (int t = 0; t < tenancies; ++t) {
                  const int i = t < flats ? t : (t - flats) * 10 % flats;
                  out << unitKey(unitOf(i)) << "," << digits(i % 10 + 1, 3) << "," << digits(t < flats ? 1 : 2, 2)
                      << "," << (t + 1) << ",UZ" << digits(t + 1, 8) << ",2001-01-01,,1,\n";
              }
          });
    QFile::copy(fixture + QStringLiteral("/schema.txt"), rows.filePath(QStringLiteral("schema.txt")));
    dataset::buildFromSchema(rows.filePath(QStringLiteral("schema.txt")), folder);
    QString f = QDir(folder).absolutePath();
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}

} // namespace benchkvr
