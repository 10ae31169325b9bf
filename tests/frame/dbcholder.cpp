// Another user of a data set for the frame's tests: opens a database container exclusively (or
// shared, as a running copy of the program does, with "shared" after it), answers "READY" (or
// "ERR <number>") and holds it until its input ends.
#include "xbase/dbc/database.h"
#include "xbase/error.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: dbcholder CONTAINER [shared]\n";
        return 2;
    }
    std::unique_ptr<xb::Database> db;
    try {
        const bool shared = argc > 2 && std::string(argv[2]) == "shared";
        db = xb::Database::open(QString::fromLocal8Bit(argv[1]),
                                shared ? xb::Database::Mode::Shared : xb::Database::Mode::Exclusive);
    } catch (const xb::Error& e) {
        std::cout << "ERR " << e.number() << std::endl;
        return 1;
    }
    std::cout << "READY" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
