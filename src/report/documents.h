// The report writer's files: plain text on a character grid, the printer's format (PostScript,
// what CUPS takes), PDF, HTML, RTF, and the office formats DOC and XLS that LibreOffice in
// headless mode makes from our RTF and from a spreadsheet we write. Every type can be appended
// to an existing file of its kind.
#pragma once

#include "report/engine.h"

#include <QString>
#include <QStringList>

class QIODevice;

namespace report {

enum class FileType
{
    Text = 1,
    Prn = 2,
    Doc = 3,
    Html = 4,
    Pdf = 5,
    Rtf = 6,
    Xls = 7
};

// The extension of a type's files without the dot ("TXT", "PRN", "DOC", "HTM", "PDF", "RTF", "XLS").
QString fileTypeExtension(FileType type);

// The character grid of the plain text: 10 characters per inch, 6 lines per inch.
inline constexpr double kTextColumnMm = 25.4 / 10;
inline constexpr double kTextRowMm = 25.4 / 6;

struct DocumentOptions
{
    bool append = false;
    bool noPageBreak = false;  // HTML: pages follow each other without a page break
    bool sheetPerPage = false; // XLS: every page on a sheet of its own
    QString tempFolder;        // for intermediate files; "" = the system's temporary folder
};

// The outcome of writing a document.
enum class WriteResult
{
    Ok,
    NoOffice,      // LibreOffice (soffice) cannot be started
    OfficeFailed,  // it started but did not convert
    NotAccessible, // the target (or a tool it needs) cannot be written
};

// Runs the engine into a file of the type. Expression errors propagate as xb::Error.
WriteResult writeDocument(Engine& engine, FileType type, const QString& path, const DocumentOptions& options);

// The program that converts into DOC and XLS: LibreOffice's soffice on the search path unless set
// (tests set a path that does not exist to see the program missing). "" restores the default.
void setOfficeProgram(const QString& path);
QString officeProgram(); // "" when none is found

// Text of pages on the character grid (CR LF line ends, a form feed between pages).
class TextSink : public PageSink
{
public:
    explicit TextSink(QIODevice& out) : m_out(out) {}
    void page(const Page& page) override;
    // One page as the grid's lines (trailing blanks and empty lines at the end dropped).
    static QStringList pageLines(const Page& page);

private:
    QIODevice& m_out;
    int m_pages = 0;
};

} // namespace report
