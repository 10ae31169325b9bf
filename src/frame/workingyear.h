// The working year: CONFIG's one row holds it, and each year has its MMR table, shipped in
// TABLENEW and copied into the data folder when the year is set. Every form and task asks here,
// so the year and the table's name are read and built in one place.
#pragma once

#include <QObject>
#include <QString>

namespace xb {
class Cursor;
class DataSession;
} // namespace xb

namespace frame {

class WorkingYear : public QObject
{
    Q_OBJECT
public:
    // The one instance; the badge listens to its signal.
    static WorkingYear& instance();

    // The year last read from or written to CONFIG (0 before the data set was opened).
    int year() const { return m_year; }
    // Called by whoever read or wrote CONFIG.rok; tells the listeners when the year changed.
    void setYear(int year);

    // The year of an open CONFIG cursor (0 when CONFIG has no row); its record pointer moves to
    // the first row.
    static int readFrom(xb::Cursor& config);
    // Opens CONFIG in `session` when it is not open there, reads the year, closes what it opened.
    static int read(xb::DataSession& session);

    // "MMR2008.DBF": the name of a year's MMR table as the data set ships it.
    static QString mmrFileName(int year);
    // The year's MMR table in `folder`, matched regardless of letter case; the shipped name in
    // that folder when no file matches.
    static QString mmrPath(const QString& folder, int year);
    // The working copy in the data folder and the master in TABLENEW of the running program.
    static QString dataMmrPath(int year);
    static QString masterMmrPath(int year);

signals:
    void yearChanged(int year);

private:
    int m_year = 0;
};

} // namespace frame
