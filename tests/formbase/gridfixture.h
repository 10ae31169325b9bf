// A real DATA table of the data set, copied from the program folder's TABLENEW and filled with
// generated flats (every tenth deleted), with extra tags for the date column. Shared by the grid,
// seek, control and list window tests and the grid benchmark.
#pragma once

#include "formbase/grid/cursormodel.h"
#include "xbase/dbf/dbftable.h"
#include "xbase/dbf/field.h"
#include "xbase/session/table.h"
#include "xbase/dbf/value.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace gridtest {

// Builds the table that grid tests work on. makeData copies the table's three files into the
// caller's folder, appends records computed by flatOf and finally reindexes and adds three tags.
// flatOf depends only on the record number, so a test can work out the expected content of record
// i without reading the table. The application object has to exist before any widget is made, and
// tableNew may also need it to find the program folder.
inline void ensureApp()
{
    if (qApp)
        return;
    // A platform chosen in the environment wins; offscreen is only the default.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv for its whole life, so they are static.
    static int argc = 1;
    static char name[] = "gridtest";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Only the source is required; header and tag names left out stay empty strings.
inline formbase::GridColumn col(const QString& source, const QString& header = {}, const QString& headerTag = {},
                                const QString& tag = {})
{
    formbase::GridColumn c;
    c.controlSource = source;
    c.header = header;
    c.headerTag = headerTag;
    c.tag = tag;
    return c;
}

inline const QStringList& streets()
{
    static const QStringList s = {"Alsova",   "Botanicka",   "Cejl",   "Dlouha",      "Erbenova",     "Francouzska",
                                  "Gorkeho",  "Horni",       "Jecna",  "Kotlarska",   "Lidicka",      "Masarykova",
                                  "Nerudova", "Novobranska", "Obilni", "Palackeho",   "Rooseveltova", "Skacelova",
                                  "Tabor",    "Udolni",      "Veveri", "Zahradnikova"};
    return s;
}

// The values behind one generated record, before they are converted to the field types.
struct Flat
{
    QString street;
    QString cp;
    int rok;
    QDate date;
    bool deleted;
};

// The multipliers scatter neighbouring records but repeat exactly on each run. For i = 10 the
// street index is 70 % 22 = 4 (Erbenova), the house number 370 % 500 + 1 = 371, the year 2000 +
// 130 % 11 = 2009, and the record is deleted. i must not be negative, because it ends up as a list
// index.
inline Flat flatOf(int i)
{
    const auto& s = streets();
    return Flat{s[(i * 7) % s.size()], QString::number((i * 37) % 500 + 1), 2000 + (i * 13) % 11,
                QDate(1995, 1, 1).addDays((i * 97) % 6000), i % 10 == 0};
}

// Gives the zero-based position of the field, ignoring case, or -1 when no field has the name.
inline int fieldOf(const xb::DbfTable& t, const char* name)
{
    for (int i = 0; i < t.fieldCount(); ++i)
        if (t.field(i).name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The program folder's TABLENEW.
inline QString tableNew()
{
#ifdef MORVADEL_PROGRAM_DIR
    // The macro must expand to a quoted string, since it is joined to the literal beside it.
    return QStringLiteral(MORVADEL_PROGRAM_DIR "/TABLENEW/");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../program/TABLENEW/");
#endif
}

// Copies DATA of TABLENEW into dir and fills it with n flats; returns the path of DATA.DBF.
inline QString makeData(const QString& dir, int n)
{
    const QString from = tableNew();
    for (const char* ext : {"DBF", "CDX", "FPT"}) {
        const QString name = QStringLiteral("DATA.") + QLatin1String(ext);
        // QFile::copy refuses to overwrite, so a file from an earlier call is removed first.
        QFile::remove(dir + "/" + name);
        // An empty path tells the caller that a source file could not be copied.
        if (!QFile::copy(from + name, dir + "/" + name))
            return {};
        // The copy takes over the permissions of its source; a read-only one could not be opened
        // for writing.
        QFile(dir + "/" + name).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QString path = dir + "/DATA.DBF";
    {
        // The inner block ends this exclusive use before the same file is opened exclusively again
        // below.
        auto t = xb::DbfTable::open(path, xb::DbfTable::Mode::Exclusive);
        const int idc = fieldOf(*t, "idc"), rok = fieldOf(*t, "rok"), ulice = fieldOf(*t, "ab_ulice"),
                  cp = fieldOf(*t, "ab_cp"), obec = fieldOf(*t, "ab_obec"), dat = fieldOf(*t, "datnasteh"),
                  kval = fieldOf(*t, "bytnizkval"), cb = fieldOf(*t, "cb");
        for (int i = 1; i <= n; ++i) {
            const Flat f = flatOf(i);
            QByteArray rec = t->blankRecord();
            // Padding to ten digits makes text order equal number order: 7 is stored as
            // 0000000007.
            t->setValue(rec.data(), idc, xb::Value(QString::number(i).rightJustified(10, '0')));
            t->setValue(rec.data(), rok, xb::Value(xb::Decimal(f.rok)));
            t->setValue(rec.data(), ulice, xb::Value(f.street));
            t->setValue(rec.data(), cp, xb::Value(f.cp));
            t->setValue(rec.data(), cb, xb::Value(QString::number(i % 7)));
            t->setValue(rec.data(), obec, xb::Value(QStringLiteral("Brno")));
            t->setValue(rec.data(), dat, xb::Value::date(f.date));
            t->setValue(rec.data(), kval, xb::Value::logical(i % 2 == 0));
            xb::DbfTable::setDeleted(rec.data(), f.deleted);
            t->appendRecord(rec.constData());
        }
    }
    auto t = xb::Table::open(path, xb::OpenMode::Exclusive);
    // The records went in through the plain table, so the tags copied with it are rebuilt here.
    t->reindex();
    // The date gets two tags, one keyed by DTOS text and one by the date itself.
    xb::TagDefinition dtos;
    dtos.name = QStringLiteral("datum");
    dtos.keyExpression = QStringLiteral("DTOS(datnasteh)");
    t->addTag(dtos);
    xb::TagDefinition date;
    date.name = QStringLiteral("datumd");
    date.keyExpression = QStringLiteral("datnasteh");
    t->addTag(date);
    xb::TagDefinition street;
    street.name = QStringLiteral("ulice");
    street.keyExpression = QStringLiteral("ab_ulice");
    street.collation = QStringLiteral("CZECH");
    t->addTag(street);
    return path;
}

} // namespace gridtest
