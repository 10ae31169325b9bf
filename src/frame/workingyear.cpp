#include "workingyear.h"

#include "application.h"
#include "datafolder.h"

#include "xbase/session/cursor.h"
#include "xbase/session/datasession.h"

namespace frame {

WorkingYear& WorkingYear::instance()
{
    static WorkingYear service;
    return service;
}

void WorkingYear::setYear(int year)
{
    if (year == m_year)
        return;
    m_year = year;
    emit yearChanged(year);
}

int WorkingYear::readFrom(xb::Cursor& config)
{
    config.goTop();
    // An empty CONFIG reads as empty values, as the fields of a cursor at its end do.
    return config.eof() ? 0 : int(config.value(QStringLiteral("rok")).toDecimal().toInt64());
}

int WorkingYear::read(xb::DataSession& session)
{
    const QString alias = QStringLiteral("CONFIG");
    const bool wasOpen = session.isUsed(alias);
    xb::Cursor& c = wasOpen ? session.at(alias) : session.useTable(alias);
    const int year = readFrom(c);
    if (!wasOpen)
        session.close(alias);
    return year;
}

QString WorkingYear::mmrFileName(int year) { return QStringLiteral("MMR%1.DBF").arg(year, 4, 10, QLatin1Char('0')); }

QString WorkingYear::mmrPath(const QString& folder, int year) { return existingPath(folder, mmrFileName(year)); }

QString WorkingYear::dataMmrPath(int year) { return mmrPath(oApp ? oApp->settings.paths.cdatapath : QString(), year); }

QString WorkingYear::masterMmrPath(int year) { return mmrPath(oApp ? oApp->tableNewFolder() : QString(), year); }

} // namespace frame
