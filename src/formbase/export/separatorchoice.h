// The field separator of delimited text, shared by the export and import dialogs: "Znak:" with a
// one-character box, or "Tabelátor" (the default).
#pragma once

#include <QChar>

class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace formbase {

struct SeparatorChoice
{
    // Builds the controls into `box`, in one row.
    explicit SeparatorChoice(QGroupBox* box);

    // Tab, the first character of the box, or a null QChar when the box is empty.
    QChar separator() const;
    // The box usable only for delimited text; the character shown only when "Znak:" is chosen.
    void greyUnless(bool delimited);

    QGroupBox* box;
    QRadioButton* znak;
    QLineEdit* oddelovac;
    QRadioButton* tab;
};

} // namespace formbase
