// A host of the Kaverin panel as the import from Kaverin will be: Kaverin's OBJEKTY, CELKY and
// UZIVATEL opened from the fixture folder in its own session, the panel, and lDataReady behind the
// host interface. The program around it points oApp's Kaverin folder at the same fixture, so the
// pick lists and the key entry open its container.
#pragma once

#include "hostform.h"
#include "kaverinfolder.h"

#include "frame/kaverin.h"
#include "selection/kvr_tr_objekty.h"

namespace seltest {

class KaverinHost : public formbase::baseform, public selection::SelectionHost
{
public:
    explicit KaverinHost(QString folder, QStringList tables = {"objekty", "celky", "uzivatel"})
        : m_folder(std::move(folder)), m_tables(std::move(tables))
    {
        setName(QStringLiteral("kaverinhost"));
        setCaption(u("Import dat ze Kaverin (zkouška)"));
        panel = new selection::kvr::tr_objekty(this);
        panel->setGeometry(10, 10, 560, 260);
        resize(580, 280);
    }
    void clearDataReady() override { lDataReady = false; }
    selection::kvr::tr_objekty* panel;
    bool lDataReady = true;

protected:
    bool Init() override
    {
        if (!baseform::Init() || !frame::openKaverinTablesOrWarn(session(), m_folder, m_tables))
            return false;
        panel->inicializace(session(), this);
        return true;
    }

private:
    QString m_folder;
    QStringList m_tables;
};

// The program with the selection data set and the Kaverin fixture folder as oApp's.
struct KaverinProgram
{
    SelectionProgram own;
    QString folder;
    KaverinProgram()
    {
        folder = fixtures::buildKaverinFolder(own.program.dir.path() + QStringLiteral("/kvr"));
        own.program.app->settings.kaverin.cdatapathkvr = folder;
    }
};

} // namespace seltest
