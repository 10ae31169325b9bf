// A DataSetOpener for the frame's tests: opens nothing, records what it was asked, and throws
// the engine errors a test scripts.
#pragma once

#include "frame/datafolder.h"
#include "xbase/error.h"

#include <QStringList>
#include <deque>

namespace frametest {

class FakeOpener : public frame::DataSetOpener
{
public:
    // Errors thrown by the next calls of open, in order; 0 succeeds.
    std::deque<int> openErrors;
    std::deque<int> configErrors;
    frame::DataSetConfig config{QStringLiteral("  /srv/kvr/DATA/  "), 2009};
    QStringList opened;
    int closes = 0;
    int configReads = 0;

    void open(const QString& dbcFile) override
    {
        opened.append(dbcFile);
        if (!openErrors.empty()) {
            const int e = openErrors.front();
            openErrors.pop_front();
            if (e)
                throw xb::Error(e, QString::fromUtf8(e == 15 ? "Soubor není tabulka." : "Chyba databáze."));
        }
        m_open = true;
    }
    bool isOpen() const override { return m_open; }
    void closeAll() override
    {
        ++closes;
        m_open = false;
    }
    frame::DataSetConfig readConfig() override
    {
        ++configReads;
        if (!configErrors.empty()) {
            const int e = configErrors.front();
            configErrors.pop_front();
            if (e)
                throw xb::Error(e, QString::fromUtf8("Soubor neexistuje."));
        }
        return config;
    }

private:
    bool m_open = false;
};

} // namespace frametest
