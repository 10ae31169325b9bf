// cntrok: the working-year badge, a small desk calendar on the main window that shows the year
// every list and task works on. It follows frame::WorkingYear: whenever the year is read from or
// written to CONFIG it shows itself with that year.
#pragma once

#include "formbase/controls/basecontrols.h"

#include <vector>

class QLabel;

namespace selection {

class cntrok : public formbase::b_container
{
    Q_OBJECT
public:
    // Placed at left, top of its parent; invisible until its owner shows it.
    cntrok(int left, int top, QWidget* parent);

    // Writes the year (a number of width 4) into the year and its shadow.
    void setyear(int year);

    // The badge oRok of the main window's work area (left 30, top 20), following the working year.
    static cntrok* attach(QWidget* area);

    QLabel* lblNadpis;
    QLabel* lblRok;
    QLabel* lblRokStin;
    QLabel* lblDrat;
    std::vector<QLabel*> loops;
};

} // namespace selection
