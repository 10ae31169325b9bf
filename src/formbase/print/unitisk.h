// _unitisk: the universal print form. It prints a cursor its caller has prepared, with the layout
// the caller names, and shows only the page "Parametry tisku" with every output of the print
// dialog. The error messenger prints its list through it.
#pragma once

#include "bcontroltiskform.h"

namespace formbase {

class unitisk : public bcontroltiskform
{
    Q_OBJECT
public:
    // p1 the caller's data session (a number) or the layout, p2 the layout, p3 the alias to print,
    // p4 the title and p5 the subtitle (texts) for the layout.
    explicit unitisk(const QVariantList& args = {}, QWidget* parent = nullptr);

    QString aktalias;
    QString titulek;
    QString subtitulek;

    bool pripravitdata() override;

    // The module "_unitisk" of the form registry.
    static frame::TaskForm* create(const QVariantList& args);
};

// Registers the print forms of the framework with the form registry.
void registerPrintForms();

// The messenger's print: the task name and the lines (code, text) as C_ERRTITLE and C_ERRMESS in
// the global session, printed through _unitisk with the layout _ErrMess; both cursors are closed
// afterwards.
void printErrorList(const QString& task, const QList<QPair<QChar, QString>>& lines);

} // namespace formbase
