// A host form as the task and print forms will be: DATA and CONFIG in its data environment, a
// selection panel, and the print forms' lDataReady behind the panel's host interface. With the
// program around it (main window, oApp over a temporary program folder whose DATA holds the
// selection fixture) and a helper that acts on the next modal window.
#pragma once

#include "selectionfixture.h"

#include "../formbase/formtest.h"

#include "selection/tr_.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace seltest {

class HostForm : public formbase::baseform, public selection::SelectionHost
{
public:
    explicit HostForm(selection::PanelKind kind)
    {
        setName(QStringLiteral("hostform"));
        setCaption(u("Hostitel"));
        for (const char* name : {"DATA", "CONFIG"}) {
            formbase::CursorDef def;
            def.alias = QLatin1String(name);
            def.table = QLatin1String(name);
            def.database = QStringLiteral("MORVADEL.DBC");
            addCursor(def);
        }
        panel = new selection::tr_(kind, this);
        panel->setGeometry(10, 10, 560, 260);
        resize(580, 280);
    }
    void clearDataReady() override
    {
        lDataReady = false;
        ++cleared;
    }
    selection::tr_* panel;
    bool lDataReady = true;
    int cleared = 0;

protected:
    bool Init() override
    {
        if (!baseform::Init())
            return false;
        if (beforePanel)
            beforePanel(session());
        panel->inicializace(session(), this);
        return true;
    }

public:
    std::function<void(xb::DataSession&)> beforePanel; // builds FILTRTABLE
};

// The program with the fixture's data set in its data folder.
struct SelectionProgram
{
    formtest::Program program{false};
    SelectionProgram(int rok = 2009, const std::vector<Flat>& list = flats())
    {
        makeDataSet(program.app->settings.paths.cdatapath, rok, list);
    }
};

// Runs `act` on the next modal window of type T once it is up (the caller then opens it).
template <class T>
void onModal(std::function<void(T*)> act, int triesLeft = 200)
{
    QTimer::singleShot(10, [act, triesLeft] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            act(w);
            return;
        }
        if (triesLeft > 0)
            onModal<T>(act, triesLeft - 1);
    });
}

} // namespace seltest
