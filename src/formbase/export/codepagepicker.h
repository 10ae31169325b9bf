// The code-page picker of the import and export dialogs: the single-byte pages the engine knows
// (and UTF-8 where the caller allows it), preset to the current one.
#pragma once

#include <QString>
#include <functional>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace formbase {

// The chosen code page, 0 when the user cancelled.
int chooseCodePage(QWidget* parent, int current, bool offerUtf8);
// A page's line in the list: "1250 (Windows, středoevropská)".
QString codePageText(int page);

// The dialog's row "Kódová stránka": the page shown read-only and "..." that opens the picker.
struct CodePageRow
{
    QLineEdit* text;
    QPushButton* button;
};
CodePageRow addCodePageRow(QGridLayout* grid, int row, QWidget* parent);

// Tests replace the dialog; nullptr puts the real one back.
using CodePageChooser = std::function<int(QWidget* parent, int current, bool offerUtf8)>;
void setCodePageChooser(CodePageChooser chooser);

} // namespace formbase
