// The sample files the xBase runtime wrote (tests/fixtures/xbase-sample). A test program that reads
// them includes this header: before any test runs it checks that every file is there, so a missing
// one stops the program with its name instead of crashing somewhere inside a reader.
#pragma once

#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace sample {

inline QString dir() { return QStringLiteral(MORVADEL_FIXTURES_DIR "/xbase-sample"); }

class FilesPresent : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static const char* const files[] = {"Categories.CDX",
                                            "Customers.CDX",
                                            "categories.dbf",
                                            "categories.fpt",
                                            "customercustomerdemo.cdx",
                                            "customercustomerdemo.dbf",
                                            "customerdemographics.cdx",
                                            "customerdemographics.dbf",
                                            "customerdemographics.fpt",
                                            "customers.dbf",
                                            "employees.cdx",
                                            "employees.dbf",
                                            "employees.fpt",
                                            "employeeterritories.cdx",
                                            "employeeterritories.dbf",
                                            "northwind.dbc",
                                            "northwind.dct",
                                            "northwind.dcx",
                                            "orderdetails.cdx",
                                            "orderdetails.dbf",
                                            "orders.cdx",
                                            "orders.dbf",
                                            "products.cdx",
                                            "products.dbf",
                                            "region.cdx",
                                            "region.dbf",
                                            "shippers.cdx",
                                            "shippers.dbf",
                                            "suppliers.cdx",
                                            "suppliers.dbf",
                                            "suppliers.fpt",
                                            "territories.cdx",
                                            "territories.dbf"};
        QStringList missing;
        for (const char* f : files) {
            if (!QFileInfo(dir() + QLatin1Char('/') + QLatin1String(f)).isFile())
                missing << QLatin1String(f);
        }
        // A failure here would only skip the tests (and the program would pass): stop it instead.
        if (!missing.isEmpty()) {
            std::fprintf(stderr,
                         "Sample files missing in %s: %s\n(configure with -DMORVADEL_FIXTURES_DIR=<folder holding "
                         "xbase-sample/>)\n",
                         qPrintable(dir()), qPrintable(missing.join(QStringLiteral(", "))));
            std::exit(1);
        }
    }
};

inline ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new FilesPresent);

} // namespace sample
