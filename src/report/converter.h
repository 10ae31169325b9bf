// report::Converter: the report-to-document converter the print dialog drives. One object per
// conversion, called in this order: setLog (XLS files), open, setPaperSize (when asked), setForm,
// setSheetPerPage (XLS files), process, finish. The result codes are those the dialog answers:
//   0 success, -1 the office program cannot be started, -2 it started but could not convert,
//   -3 the target file is not accessible, -4 the target type is not known.
#pragma once

#include "report/documents.h"
#include "report/engine.h"

#include <QString>

namespace xb {
class Cursor;
}

namespace report {

class Converter
{
public:
    virtual ~Converter() = default;

    virtual void setLog(bool on) { m_log = on; }
    // type: "DOC", "HTML", "PDF", "RTF" or "XLS". noViewer false: finish shows the document in
    // the desktop's program for its type. The two switches are kept for the callers' sake and
    // change nothing here.
    virtual int open(const QString& target, const QString& tempFolder, bool noViewer, bool switch1, bool switch2,
                     const QString& type, bool append);
    // Paper in ten-thousandths of an inch.
    virtual void setPaperSize(int width, int height);
    virtual void setForm(const Properties* form) { m_form = form; }
    virtual void setSheetPerPage(bool on) { m_sheetPerPage = on; }
    // Runs the layout over the cursor into the target; a result code. Expression errors are
    // thrown as xb::Error.
    virtual int process(const QString& layoutPath, xb::Cursor& cursor, bool noPageBreak);
    // Shows the document when asked; the result of the conversion.
    virtual int finish();

    // The type's FileType; false for an unknown type.
    static bool typeOf(const QString& type, FileType* out);

    FileType fileType() const { return m_type; }
    QString target() const { return m_target; }
    bool append() const { return m_append; }
    double paperWidthMm() const { return m_paperWidthMm; }
    double paperHeightMm() const { return m_paperHeightMm; }

private:
    QString m_target;
    QString m_temp;
    FileType m_type = FileType::Pdf;
    bool m_noViewer = true;
    bool m_append = false;
    bool m_log = false;
    bool m_sheetPerPage = false;
    bool m_open = false;
    double m_paperWidthMm = 0, m_paperHeightMm = 0;
    const Properties* m_form = nullptr;
    int m_result = 0;
};

// The code of a write's outcome.
int resultCode(WriteResult r);

} // namespace report
