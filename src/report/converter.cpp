#include "converter.h"

#include "xbase/session/cursor.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace report {

bool Converter::typeOf(const QString& type, FileType* out)
{
    static const struct
    {
        const char* name;
        FileType type;
    } types[] = {{"DOC", FileType::Doc},
                 {"HTML", FileType::Html},
                 {"PDF", FileType::Pdf},
                 {"RTF", FileType::Rtf},
                 {"XLS", FileType::Xls}};
    for (const auto& t : types)
        if (type.trimmed().compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) {
            *out = t.type;
            return true;
        }
    return false;
}

int resultCode(WriteResult r)
{
    switch (r) {
    case WriteResult::Ok: return 0;
    case WriteResult::NoOffice: return -1;
    case WriteResult::OfficeFailed: return -2;
    case WriteResult::NotAccessible: return -3;
    }
    return -3;
}

int Converter::open(const QString& target, const QString& tempFolder, bool noViewer, bool, bool, const QString& type,
                    bool append)
{
    m_open = false;
    if (!typeOf(type, &m_type))
        return m_result = -4;
    if ((m_type == FileType::Doc || m_type == FileType::Xls) && officeProgram().isEmpty())
        return m_result = -1;
    const QFileInfo fi(target);
    if (fi.fileName().isEmpty() || !fi.absoluteDir().exists() || (fi.exists() && (!fi.isFile() || !fi.isWritable())))
        return m_result = -3;
    if (!fi.exists()) {
        // The folder must take a new file.
        QFile probe(target);
        if (!probe.open(QIODevice::WriteOnly))
            return m_result = -3;
        probe.close();
        probe.remove();
    }
    m_target = target;
    m_temp = tempFolder;
    m_noViewer = noViewer;
    m_append = append;
    m_open = true;
    return m_result = 0;
}

void Converter::setPaperSize(int width, int height)
{
    m_paperWidthMm = width / 10000.0 * 25.4;
    m_paperHeightMm = height / 10000.0 * 25.4;
}

int Converter::process(const QString& layoutPath, xb::Cursor& cursor, bool noPageBreak)
{
    if (!m_open)
        return m_result = -3;
    Layout layout;
    if (!Layout::load(layoutPath, &layout))
        return m_result = -3;
    RunOptions ro;
    ro.paperWidth = m_paperWidthMm;
    ro.paperHeight = m_paperHeightMm;
    Engine engine(layout, cursor, m_form, ro, QFileInfo(layoutPath).absolutePath());
    DocumentOptions opt;
    opt.append = m_append;
    opt.noPageBreak = noPageBreak;
    opt.sheetPerPage = m_sheetPerPage;
    opt.tempFolder = m_temp;
    return m_result = resultCode(writeDocument(engine, m_type, m_target, opt));
}

int Converter::finish()
{
    if (m_open && m_result == 0 && !m_noViewer)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_target).absoluteFilePath()));
    m_open = false;
    return m_result;
}

} // namespace report
