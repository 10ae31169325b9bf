// A data set for the flat list and detail: the program folder's TABLENEW copied into a data
// folder, CONFIG set to a working year, DATA filled with generated flats of two years (street
// names that show the Czech order: C before Č, CH after H), and target values in the MMR table of
// the working year. Shared by the flat tests, the flat benchmark and the tool that makes a data
// set to look at by hand.
#pragma once

#include "xbase/dbf/dbftable.h"
#include "xbase/dbf/decimal.h"
#include "xbase/session/table.h"
#include "xbase/dbf/value.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace flattest {

// The build's program folder: given to the tests, beside bench/ for the benchmarks.
inline QString programDir()
{
#ifdef MORVADEL_PROGRAM_DIR
    return QStringLiteral(MORVADEL_PROGRAM_DIR);
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../program");
#endif
}

inline QString tableNew() { return programDir() + QStringLiteral("/TABLENEW/"); }

// Copies every file of TABLENEW into folder (made when missing), writable.
inline bool copyTableNew(const QString& folder)
{
    QDir().mkpath(folder);
    const QDir from(tableNew());
    for (const QString& name : from.entryList(QDir::Files)) {
        const QString to = QDir(folder).filePath(name);
        QFile::remove(to);
        if (!QFile::copy(from.filePath(name), to))
            return false;
        QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

// ULOHY of the program folder, so that task 1 opens the flat list.
inline bool copyTaskTable(const QString& programFolder)
{
    const QString to = QDir(programFolder).filePath(QStringLiteral("ULOHY.DBF"));
    QFile::remove(to);
    if (!QFile::copy(programDir() + QStringLiteral("/ULOHY.DBF"), to))
        return false;
    return QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

inline int fieldOf(const xb::DbfTable& t, const char* name)
{
    for (int i = 0; i < t.fieldCount(); ++i)
        if (t.field(i).name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

inline xb::Value dec(const char* text) { return xb::Value(*xb::Decimal::parse(std::string_view(text))); }

// CONFIG's one row: the working year and the rounding code.
inline void setConfig(const QString& folder, int rok, int zaokr = 0)
{
    auto t = xb::Table::open(QDir(folder).filePath(QStringLiteral("CONFIG.DBF")), xb::OpenMode::Exclusive);
    xb::Row r = t->recordCount() > 0 ? t->read(1) : t->blankRow();
    r.values[size_t(t->fieldIndex(QStringLiteral("rok")))] = xb::Value(xb::Decimal(rok));
    r.values[size_t(t->fieldIndex(QStringLiteral("zaokr")))] = xb::Value(xb::Decimal(zaokr));
    if (t->recordCount() > 0)
        t->write(1, r);
    else
        t->append(r);
}

// Target values of the MMR row with the index (a group row of the year's table).
inline void setMmr(const QString& folder, int rok, int index, const char* cn, const char* cnizkval)
{
    auto t = xb::Table::open(QDir(folder).filePath(QStringLiteral("MMR%1.DBF").arg(rok)), xb::OpenMode::Exclusive);
    const int fIndex = t->fieldIndex(QStringLiteral("index"));
    for (qint64 i = 1; i <= t->recordCount(); ++i) {
        xb::Row r = t->read(i);
        if (r.values[size_t(fIndex)].toDecimal() != xb::Decimal(index))
            continue;
        r.values[size_t(t->fieldIndex(QStringLiteral("cn")))] = dec(cn);
        r.values[size_t(t->fieldIndex(QStringLiteral("cnizkval")))] = dec(cnizkval);
        t->write(i, r);
        return;
    }
}

inline const QStringList& streets()
{
    static const QStringList s = {
        QString::fromUtf8("Čechova"),      QString::fromUtf8("Cihlářská"), QString::fromUtf8("Chodská"),
        QString::fromUtf8("Horní"),        QString::fromUtf8("Arnoldova"), QString::fromUtf8("Šafaříkova"),
        QString::fromUtf8("Žižkova"),      QString::fromUtf8("Nerudova"),  QString::fromUtf8("Údolní"),
        QString::fromUtf8("Bratislavská"), QString::fromUtf8("Řeznická"),  QString::fromUtf8("Ibsenova")};
    return s;
}

inline const QStringList& surnames()
{
    static const QStringList s = {QString::fromUtf8("Novák Jan"),       QString::fromUtf8("Svobodová Eva"),
                                  QString::fromUtf8("Dvořák Petr"),     QString::fromUtf8("Černá Marie"),
                                  QString::fromUtf8("Procházka Karel"), QString::fromUtf8("Kučerová Jana"),
                                  QString::fromUtf8("Veselý Tomáš"),    QString::fromUtf8("Horáková Anna")};
    return s;
}

// The flat of number i (from 1) as the generator makes it.
struct Flat
{
    QString idc, street, cp, cb, obec, ko, kc, kcp, typ;
    int podlazi = 0, kat = 0;
    bool nizka = false;
    QString mesnajem, podlplocha;
    QString vazbammr; // assigned to MMR group 4 for every third flat
};

inline Flat flatOf(int i)
{
    Flat f;
    f.idc = QStringLiteral("T%1").arg(i, 9, 10, QLatin1Char('0'));
    f.street = streets()[i % streets().size()];
    f.cp = QString::number(100 + (i * 37) % 400);
    f.cb = QString::number(1 + (i / 12) % 20);
    f.obec = (i % 5 == 0) ? QString::fromUtf8("Šlapanice") : QStringLiteral("Brno");
    f.ko = QStringLiteral("%1").arg(1 + i % 3, 2, 10, QLatin1Char('0'));
    f.kc = QStringLiteral("%1").arg(1 + (i / 3) % 40, 2, 10, QLatin1Char('0'));
    f.kcp = QStringLiteral("%1").arg(100 + (i * 37) % 400, 4, 10, QLatin1Char('0'));
    f.typ = (i % 4 == 0) ? QString::fromUtf8("Rodinný dům") : QString::fromUtf8("Bytový dům");
    f.podlazi = i % 6;
    f.kat = (i % 5 == 4) ? 0 : 1 + i % 5; // a category above 4 at Kaverin is 0 here
    f.nizka = i % 7 == 0;
    f.mesnajem = QStringLiteral("%1.%2").arg(1500 + (i * 53) % 4000).arg((i * 7) % 100, 2, 10, QLatin1Char('0'));
    f.podlplocha = QStringLiteral("%1.%2").arg(30 + (i * 11) % 70).arg((i * 3) % 100, 2, 10, QLatin1Char('0'));
    if (i % 3 == 0)
        f.vazbammr = QStringLiteral("4");
    return f;
}

// Appends flats numbered first .. first + count - 1 of the year to DATA (every field the list
// shows; an assigned flat carries the target of MMR group 4), then rebuilds its tags.
inline void addFlats(const QString& folder, int rok, int first, int count)
{
    const QString path = QDir(folder).filePath(QStringLiteral("DATA.DBF"));
    {
        auto t = xb::DbfTable::open(path, xb::DbfTable::Mode::Exclusive);
        const int idc = fieldOf(*t, "idc"), frok = fieldOf(*t, "rok"), ko = fieldOf(*t, "ko"), kc = fieldOf(*t, "kc"),
                  cp = fieldOf(*t, "cp"), cb = fieldOf(*t, "cb"), ulice = fieldOf(*t, "ab_ulice"),
                  abcp = fieldOf(*t, "ab_cp"), obec = fieldOf(*t, "ab_obec"), podlazi = fieldOf(*t, "podlazi"),
                  kat = fieldOf(*t, "kat"), nizka = fieldOf(*t, "bytnizkval"), typ = fieldOf(*t, "typ_objekt"),
                  rent = fieldOf(*t, "mesnajem"), area = fieldOf(*t, "podlplocha"), vazba = fieldOf(*t, "vazbammr"),
                  kraj = fieldOf(*t, "kraj"), mobec = fieldOf(*t, "obec"), adr1 = fieldOf(*t, "p1_adr1"),
                  adr2 = fieldOf(*t, "p2_adr1"), fcn = fieldOf(*t, "cn"), plochy = fieldOf(*t, "plochy"),
                  realv = fieldOf(*t, "realvkvr");
        for (int i = first; i < first + count; ++i) {
            const Flat f = flatOf(i);
            QByteArray rec = t->blankRecord();
            char* r = rec.data();
            t->setValue(r, idc, xb::Value(f.idc));
            t->setValue(r, frok, xb::Value(xb::Decimal(rok)));
            t->setValue(r, ko, xb::Value(f.ko));
            t->setValue(r, kc, xb::Value(f.kc));
            t->setValue(r, cp, xb::Value(f.kcp));
            t->setValue(r, cb, xb::Value(f.cb));
            t->setValue(r, ulice, xb::Value(f.street));
            t->setValue(r, abcp, xb::Value(f.cp));
            t->setValue(r, obec, xb::Value(f.obec));
            t->setValue(r, podlazi, xb::Value(xb::Decimal(f.podlazi)));
            t->setValue(r, kat, xb::Value(xb::Decimal(f.kat)));
            t->setValue(r, nizka, xb::Value::logical(f.nizka));
            t->setValue(r, plochy, xb::Value::logical(false));
            t->setValue(r, realv, xb::Value::logical(false));
            t->setValue(r, typ, xb::Value(f.typ));
            t->setValue(r, rent, xb::Value(*xb::Decimal::parse(f.mesnajem)));
            t->setValue(r, area, xb::Value(*xb::Decimal::parse(f.podlplocha)));
            t->setValue(r, vazba, xb::Value(f.vazbammr));
            if (!f.vazbammr.isEmpty()) {
                t->setValue(r, kraj, xb::Value(QString::fromUtf8("Jihomoravský")));
                t->setValue(r, mobec, xb::Value(QString::fromUtf8("Obce 10 000 - 49 999 obyvatel")));
                t->setValue(r, fcn, dec(f.nizka ? "50.00" : "60.00"));
            }
            t->setValue(r, adr1, xb::Value(surnames()[i % surnames().size()]));
            if (i % 2 == 0)
                t->setValue(r, adr2, xb::Value(surnames()[(i + 3) % surnames().size()]));
            t->appendRecord(rec.constData());
        }
    }
    auto t = xb::Table::open(path, xb::OpenMode::Exclusive);
    t->reindex();
}

// A data folder with `perYear` flats in each of the years rok - 1 and rok (the earlier year
// first), CONFIG on rok, and MMR group 4 of rok with targets 60.00 and 50.00 (lower quality).
inline bool makeDataSet(const QString& folder, int rok, int perYear, int zaokr = 0)
{
    if (!copyTableNew(folder))
        return false;
    setConfig(folder, rok, zaokr);
    setMmr(folder, rok, 4, "60.00", "50.00");
    addFlats(folder, rok - 1, 1, perYear);
    addFlats(folder, rok, perYear + 1, perYear);
    return true;
}

} // namespace flattest
