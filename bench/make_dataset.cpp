// make_dataset [--mistnosti N] FOLDER [ROWS]: writes a data set for benchmarks into FOLDER (which
// must not hold one yet): the empty data set of tablenew/schema.txt and ROWS flats in DATA
// (100,000 by default), spread over the working years 2007 to 2010 with Czech streets, towns and
// tenants; with --mistnosti, N rooms of each flat in R_PLOCHY, linked to its row, and the flat's
// area counted from them. The rows are the same at every run, so timings of different builds
// compare.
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
const char* const kRooms[] = {"Pokoj", "Kuchyně", "Ložnice", "Koupelna", "WC", "Předsíň", "Komora", "Šatna"};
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
    QStringList args = app.arguments();
    const char* const usage = "použití: make_dataset [--mistnosti N] ADRESÁŘ [POČET_BYTŮ]\n"
                              "  zapíše do ADRESÁŘE (který ještě nesmí obsahovat data) prázdná data\n"
                              "  z tablenew/schema.txt a POČET_BYTŮ bytů (výchozí 100000);\n"
                              "  --mistnosti N: ke každému bytu N místností (0 až 8) a jeho plocha z nich\n";
    if (args.size() == 2 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    auto refuse = [&](const QString& why) {
        std::fprintf(stderr, "make_dataset: %s\n%s", why.toLocal8Bit().constData(), usage);
        return 2;
    };
    int roomsPerFlat = 0;
    if (args.size() > 1 && args[1] == QLatin1String("--mistnosti")) {
        bool ok = false;
        roomsPerFlat = args.value(2).toInt(&ok);
        if (!ok || roomsPerFlat < 0 || roomsPerFlat > int(std::size(kRooms)))
            return refuse(QStringLiteral("--mistnosti chce počet 0 až %1").arg(std::size(kRooms)));
        args.remove(1, 2);
    }
    // An option is never taken for a folder's name.
    for (const QString& a : args.mid(1))
        if (a.startsWith(QLatin1Char('-')))
            return refuse(QStringLiteral("neznámá volba ") + a);
    if (args.size() < 2 || args.size() > 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    const QString folder = QDir(args[1]).absolutePath();
    bool ok = true;
    const qint64 rows = args.size() > 2 ? args[2].toLongLong(&ok) : 100000;
    if (!ok || rows < 0)
        return refuse(QStringLiteral("počet bytů musí být celé číslo (%1)").arg(args[2]));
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

        auto plochy = xb::Table::open(db->tableFile(QStringLiteral("R_PLOCHY")), xb::OpenMode::Exclusive);
        const xb::Row blankRoom = plochy->blankRow();
        auto roomField = [&](const char* name) { return size_t(plochy->fieldIndex(QLatin1String(name))); };
        const size_t rko = roomField("ko"), rkc = roomField("kc"), rcp = roomField("cp"), rcb = roomField("cb"),
                     rcm = roomField("cm"), rnazev = roomField("nazev"), rplocha = roomField("plocha"),
                     rpar3 = roomField("k_par3"), rnaj = roomField("plocha_naj"), rsazba = roomField("sazba"),
                     rkc_pl = roomField("kc_plocha"), rotap = roomField("otapena"), rotop = roomField("k_otop"),
                     rstrop = roomField("k_strop"), rvyt = roomField("plocha_vyt"), ridc = roomField("idc_data"),
                     rrocni = roomField("rocnisazba"), rnepoc = roomField("nepocitat"), rplochy = field("plochy");

        std::mt19937 rng(20100101);
        const qint64 houses = std::max<qint64>(1, rows / 12);
        data->transactionBegin();
        plochy->transactionBegin();
        auto commit = [&] {
            xb::Journal journal(QFileInfo(data->path()).absolutePath());
            data->transactionApply(journal);
            plochy->transactionApply(journal);
            journal.commit();
            data->transactionFinish();
            plochy->transactionFinish();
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
            // Rooms of the flat: the living rooms heated, each paid by its area; the flat's area
            // is then what its rooms count, as the rooms form leaves it.
            xb::Decimal counted;
            const xb::Decimal one = xb::Decimal::fromMantissa(100, 2);
            for (int m = 0; m < roomsPerFlat; ++m) {
                xb::Row room = blankRoom;
                const bool heated = m < 3;
                const xb::Decimal rozloha = xb::Decimal::fromMantissa(20000 + qint64(rng() % 180000), 4);
                const xb::Decimal zaM2 = hellers(2000 + qint64(rng() % 6000));
                room.values[rko] = r.values[ko];
                room.values[rkc] = r.values[kc];
                room.values[rcp] = r.values[cp];
                room.values[rcb] = r.values[cb];
                room.values[rcm] = xb::Value(digits(quint64(m + 1), 2));
                room.values[rnazev] = xb::Value(QString::fromUtf8(kRooms[m]));
                room.values[rplocha] = xb::Value(rozloha);
                room.values[rpar3] = xb::Value(one);
                room.values[rnaj] = xb::Value(rozloha);
                room.values[rsazba] = xb::Value(zaM2);
                room.values[rkc_pl] = xb::Value((rozloha * zaM2).round(2));
                room.values[rotap] = xb::Value::logical(heated);
                room.values[rotop] = xb::Value(heated ? xb::Decimal::fromMantissa(10, 1) : xb::Decimal());
                room.values[rstrop] = xb::Value(one);
                room.values[rvyt] = xb::Value(heated ? rozloha : xb::Decimal());
                room.values[rrocni] = xb::Value::logical(false);
                room.values[rnepoc] = xb::Value::logical(false);
                room.values[ridc] = r.values[idc];
                plochy->append(room);
                counted += rozloha;
            }
            if (roomsPerFlat > 0) {
                const xb::Decimal podl = counted.round(2);
                r.values[plocha] = xb::Value(podl);
                r.values[sazba] = xb::Value(hellers(rent).divide(podl, 2));
                r.values[rplochy] = xb::Value::logical(true);
            }
            data->append(r);
            // Keys wait in memory inside a transaction; a level every few thousand rows keeps
            // that memory small.
            if (i % 5000 == 4999) {
                commit();
                data->transactionBegin();
                plochy->transactionBegin();
            }
        }
        commit();
    } catch (const xb::Error& e) {
        std::fprintf(stderr, "make_dataset: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
