// A data set of generated flats to look at or to time by hand:
//   make_flats DATA_FOLDER YEAR FLATS_PER_YEAR [YEARS]
// TABLENEW copied into DATA_FOLDER, CONFIG on YEAR, and FLATS_PER_YEAR flats in each of YEARS
// years (default 2) ending with YEAR.
#include "flatfixture.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_flats DATA_FOLDER YEAR FLATS_PER_YEAR [YEARS]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int rok = std::atoi(argv[2]), perYear = std::atoi(argv[3]), years = argc > 4 ? std::atoi(argv[4]) : 2;
    if (!flattest::copyTableNew(folder)) {
        std::fprintf(stderr, "cannot copy TABLENEW into %s\n", argv[1]);
        return 1;
    }
    flattest::setConfig(folder, rok);
    flattest::setMmr(folder, rok, 4, "60.00", "50.00");
    for (int y = 0; y < years; ++y)
        flattest::addFlats(folder, rok - years + 1 + y, 1 + y * perYear, perYear);
    return 0;
}
