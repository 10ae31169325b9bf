// make_dataset FOLDER [ROWS]: writes a data set for benchmarks into FOLDER (which must not hold
// one yet): the empty data set of tablenew/schema.txt and ROWS flats in DATA (100,000 by
// default), spread over the working years 2007 to 2010 with Czech streets, towns and tenants.
// The rows are the same at every run, so timings of different builds compare.
#include "datasetbuilder.h"

#include "xbase/dbc/database.h"
#include "xbase/dbf/decimal.h"
#include "xbase/error.h"
#include "xbase/session/journal.h"
#include "xbase/session/table.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <random>

namespace {

const char* const kStreets[] = {"Dlouhá",     "Husova", "Palackého", "Nádražní", "Školní",  "Žižkova",  "Komenského",
                                "Masarykova", "Lipová", "U Řeky",    "Tyršova",  "Čechova", "Sokolská", "Zahradní"};
const char* const kTowns[] = {"Brno",           "Ostrava", "Plzeň",  "Olomouc",  "Liberec",
                              "Ústí nad Labem", "Zlín",    "Třebíč", "Kroměříž", "Český Krumlov"};
const char* const kNames[] = {"Novák Jan",    "Svobodová Marie", "Dvořák Petr",   "Černá Věra", "Procházka Karel",
                              "Kučerová Eva", "Veselý Tomáš",    "Horáková Jana", "Němec Jiří", "Šťastná Ivana"};

template <size_t N>
QString pick(const char* const (&list)[N], std::mt19937& rng)
{
    return QString::fromUtf8(list[rng() % N]);
}

QString digits(quint64 n, int width) { return QString::number(n).rightJustified(width, QLatin1Char('0')); }

// Ten characters of base 36, unique per row and growing with it, as the ids of the data set are.
QString idOf(quint64 n)
{
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString id(10, QLatin1Char('0'));
    for (int i = 9; i >= 0 && n; --i, n /= 36)
        id[i] = QLatin1Char(kDigits[n % 36]);
    return id;
}

xb::Decimal hellers(qint64 h) { return xb::Decimal::fromMantissa(h, 2); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const char* const usage = "použití: make_dataset ADRESÁŘ [POČET_BYTŮ]\n"
                              "  zapíše do ADRESÁŘE (který ještě nesmí obsahovat data) prázdná data\n"
                              "  z tablenew/schema.txt a POČET_BYTŮ bytů (výchozí 100000)\n";
    if (args.size() == 2 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    // An option is never taken for a folder's name.
    for (const QString& a : args.mid(1))
        if (a.startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "make_dataset: neznámá volba %s\n%s", a.toLocal8Bit().constData(), usage);
            return 2;
        }
    if (args.size() < 2 || args.size() > 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    const QString folder = QDir(args[1]).absolutePath();
    bool ok = true;
    const qint64 rows = args.size() > 2 ? args[2].toLongLong(&ok) : 100000;
    if (!ok || rows < 0) {
        std::fprintf(stderr, "make_dataset: počet bytů musí být celé číslo (%s)\n%s", args[2].toLocal8Bit().constData(),
                     usage);
        return 2;
    }
    try {
        dataset::buildFromSchema(QStringLiteral(MORVADEL_SOURCE_DIR "/tablenew/schema.txt"), folder);
        auto db = xb::Database::open(QDir(folder).filePath(QStringLiteral("MORVADEL.DBC")));
        auto data = xb::Table::open(db->tableFile(QStringLiteral("DATA")), xb::OpenMode::Exclusive);
        const xb::Row blank = data->blankRow();
        auto field = [&](const char* name) { return size_t(data->fieldIndex(QLatin1String(name))); };
        const size_t idc = field("idc"), rok = field("rok"), ko = field("ko"), kc = field("kc"), cp = field("cp"),
                     cb = field("cb"), ulice = field("ab_ulice"), abcp = field("ab_cp"), obec = field("ab_obec"),
                     najem = field("mesnajem"), plocha = field("podlplocha"), sazba = field("aktnajem"),
                     kat = field("kat"), adr1 = field("p1_adr1"), adr2 = field("p2_adr1"), ul1 = field("p1_ulice"),
                     cp1 = field("p1_cp"), obec1 = field("p1_obec"), psc1 = field("p1_psc"), odes = field("p1_odes");

        std::mt19937 rng(20100101);
        const qint64 houses = std::max<qint64>(1, rows / 12);
        data->transactionBegin();
        auto commit = [&] {
            xb::Journal journal(QFileInfo(data->path()).absolutePath());
            data->transactionApply(journal);
            journal.commit();
            data->transactionFinish();
        };
        for (qint64 i = 0; i < rows; ++i) {
            xb::Row r = blank;
            const qint64 house = i % houses;
            const QString street = QString::fromUtf8(kStreets[house % std::size(kStreets)]);
            const QString town = QString::fromUtf8(kTowns[(house / std::size(kStreets)) % std::size(kTowns)]);
            const QString houseNo = QString::number(1 + house % 997);
            const qint64 rent = 50000 + qint64(rng() % 750000); // hellers
            const qint64 area = 2000 + qint64(rng() % 13000);   // hundredths of m2
            r.values[idc] = xb::Value(idOf(quint64(i) + 1));
            r.values[rok] = xb::Value(xb::Decimal(2007 + int(i % 4)));
            r.values[ko] = xb::Value(digits(quint64(1 + house % 60), 2));
            r.values[kc] = xb::Value(digits(quint64(1 + house % 40), 2));
            r.values[cp] = xb::Value(digits(quint64(house % 100000), 5));
            r.values[cb] = xb::Value(digits(quint64(1 + i / houses), 3));
            r.values[ulice] = xb::Value(street);
            r.values[abcp] = xb::Value(houseNo);
            r.values[obec] = xb::Value(town);
            r.values[najem] = xb::Value(hellers(rent));
            r.values[plocha] = xb::Value(hellers(area));
            r.values[sazba] = xb::Value(hellers((rent * 100 + area / 2) / area));
            r.values[kat] = xb::Value(xb::Decimal(1 + int(rng() % 4)));
            r.values[adr1] = xb::Value(pick(kNames, rng));
            if (rng() % 3 == 0)
                r.values[adr2] = xb::Value(pick(kNames, rng));
            r.values[ul1] = xb::Value(street);
            r.values[cp1] = xb::Value(houseNo);
            r.values[obec1] = xb::Value(town);
            r.values[psc1] = xb::Value(digits(10000 + quint64(house % 89999), 5));
            r.values[odes] = xb::Value::date(QDate(2007 + int(i % 4), 1 + int(rng() % 12), 1 + int(rng() % 28)));
            data->append(r);
            // Keys wait in memory inside a transaction; a level every few thousand rows keeps
            // that memory small.
            if (i % 5000 == 4999) {
                commit();
                data->transactionBegin();
            }
        }
        commit();
    } catch (const xb::Error& e) {
        std::fprintf(stderr, "make_dataset: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
