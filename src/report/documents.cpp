#include "documents.h"

#include "report/painter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <xlsxwriter.h>

namespace report {

namespace {

QString g_office;
bool g_officeSet = false;

// Runs a helper program with its arguments (no shell); true when it ended with 0 in time.
bool runTool(const QString& program, const QStringList& args, int timeoutMs = 180000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(20000))
        return false;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString tool(const char* name) { return QStandardPaths::findExecutable(QLatin1String(name)); }

// Converts `input` with LibreOffice into `format` in `outDir`; the path of the result or "".
QString officeConvert(const QString& input, const QString& format, const QString& outDir, const QString& profile)
{
    const QString office = officeProgram();
    if (office.isEmpty())
        return {};
    const QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                           QStringLiteral("--headless"),
                           QStringLiteral("--norestore"),
                           QStringLiteral("--convert-to"),
                           format,
                           QStringLiteral("--outdir"),
                           outDir,
                           input};
    if (!runTool(office, args))
        return {};
    const QString ext = format.section(QLatin1Char(':'), 0, 0);
    const QString out = QDir(outDir).filePath(QFileInfo(input).completeBaseName() + QLatin1Char('.') + ext);
    return QFileInfo::exists(out) ? out : QString();
}

bool writeAll(const QString& path, const QByteArray& data, bool append)
{
    QFile f(path);
    if (!f.open(append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate)))
        return false;
    return f.write(data) == data.size() && f.flush();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Moves a finished file over the target (a copy when they lie on different file systems).
bool replaceFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (QFile::rename(from, to))
        return true;
    return QFile::copy(from, to);
}

// ---------------------------------------------------------------- HTML

QString htmlEscape(const QString& s) { return s.toHtmlEscaped(); }

QString cssNumber(double v) { return QString::number(v, 'f', 2); }

class HtmlSink : public PageSink
{
public:
    HtmlSink(QIODevice& out, bool noPageBreak) : m_out(out), m_noBreak(noPageBreak) {}
    void page(const Page& page) override
    {
        QString h;
        h += QStringLiteral("<div class=\"page\" style=\"width:%1mm;height:%2mm%3\">\n")
                 .arg(cssNumber(page.width), cssNumber(page.height),
                      m_noBreak ? QString() : QStringLiteral(";page-break-after:always"));
        for (const PageItem& it : page.items) {
            const QString pos = QStringLiteral("left:%1mm;top:%2mm;width:%3mm;")
                                    .arg(cssNumber(it.rect.left()), cssNumber(it.rect.top()),
                                         cssNumber(std::max(0.0, it.rect.width())));
            switch (it.kind) {
            case PageItem::Kind::Text: {
                const char* align = it.align == Item::Align::Right    ? "right"
                                    : it.align == Item::Align::Center ? "center"
                                                                      : "left";
                QStringList lines;
                for (const QString& l : it.lines)
                    lines.append(htmlEscape(l));
                h += QStringLiteral(
                         "<div style=\"%1font-family:'%2';font-size:%3pt;line-height:%4mm;text-align:%5%6%7\">"
                         "%8</div>\n")
                         .arg(pos, htmlEscape(it.font.family), cssNumber(it.font.size), cssNumber(it.lineHeight),
                              QLatin1String(align), it.font.bold ? QStringLiteral(";font-weight:bold") : QString(),
                              it.font.italic ? QStringLiteral(";font-style:italic") : QString(),
                              lines.join(QStringLiteral("<br>")));
                break;
            }
            case PageItem::Kind::Line:
            case PageItem::Kind::Box: {
                const bool box = it.kind == PageItem::Kind::Box;
                const QString border = QStringLiteral("%1mm solid black").arg(cssNumber(it.pen));
                h += QStringLiteral("<div style=\"%1height:%2mm;%3\"></div>\n")
                         .arg(pos, cssNumber(std::max(0.0, it.rect.height())),
                              box                                  ? QStringLiteral("border:") + border
                              : it.rect.height() > it.rect.width() ? QStringLiteral("border-left:") + border
                                                                   : QStringLiteral("border-top:") + border);
                break;
            }
            case PageItem::Kind::Picture:
                h += QStringLiteral("<img style=\"%1height:%2mm\" src=\"%3\">\n")
                         .arg(pos, cssNumber(it.rect.height()), htmlEscape(QUrl::fromLocalFile(it.picture).toString()));
                break;
            }
        }
        h += QStringLiteral("</div>\n");
        m_out.write(h.toUtf8());
    }

    static QByteArray head()
    {
        return QByteArrayLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Tisk</title>\n"
                                 "<style>\n.page{position:relative;overflow:hidden;margin:0 auto 4mm auto}\n"
                                 ".page div,.page img{position:absolute;white-space:pre}\n"
                                 "@media screen{.page{border:1px solid #ccc}}\n</style>\n</head>\n<body>\n");
    }
    static QByteArray tail() { return QByteArrayLiteral("</body>\n</html>\n"); }

private:
    QIODevice& m_out;
    bool m_noBreak;
};

// ---------------------------------------------------------------- RTF

// Fonts get numbers from 900 on, so that pages appended to a document of another writer do not
// meet its own font numbers.
constexpr int kFirstRtfFont = 900;

int twips(double mm) { return int(std::lround(mm / 25.4 * 1440)); }

QByteArray rtfText(const QString& s)
{
    QByteArray out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x80 && u >= 0x20) {
            out += char(u);
        } else if (u >= 0x80) {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

class RtfSink : public PageSink
{
public:
    void page(const Page& page) override
    {
        QByteArray& b = m_body;
        if (m_pages++ > 0)
            b += "{\\pard\\plain\\page\\par}\n";
        else
            m_first = page;
        for (const PageItem& it : page.items) {
            QByteArray frame = "{\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(it.rect.left())) +
                               "\\posy" + QByteArray::number(twips(it.rect.top())) + "\\absw" +
                               QByteArray::number(std::max(1, twips(it.rect.width())));
            switch (it.kind) {
            case PageItem::Kind::Text: {
                frame += "\\absh-" +
                         QByteArray::number(std::max(twips(it.rect.height()), twips(it.lineHeight * it.lines.size())));
                frame += it.align == Item::Align::Right ? "\\qr" : it.align == Item::Align::Center ? "\\qc" : "\\ql";
                frame += "\\sl-" + QByteArray::number(twips(it.lineHeight)) + "\\slmult0";
                frame += "\\f" + QByteArray::number(fontNumber(it.font.family)) + "\\fs" +
                         QByteArray::number(int(std::lround(it.font.size * 2)));
                if (it.font.bold)
                    frame += "\\b";
                if (it.font.italic)
                    frame += "\\i";
                frame += ' ';
                for (int i = 0; i < it.lines.size(); ++i) {
                    if (i > 0)
                        frame += "\\line ";
                    frame += rtfText(it.lines.at(i));
                }
                break;
            }
            case PageItem::Kind::Line:
            case PageItem::Kind::Box: {
                const QByteArray w = QByteArray::number(std::max(1, twips(it.pen)));
                frame += "\\absh-" + QByteArray::number(std::max(20, twips(it.rect.height())));
                if (it.kind == PageItem::Kind::Box)
                    frame += "\\box\\brdrs\\brdrw" + w + ' ';
                else if (it.rect.height() > it.rect.width())
                    frame += "\\brdrl\\brdrs\\brdrw" + w + ' ';
                else
                    frame += "\\brdrt\\brdrs\\brdrw" + w + ' ';
                frame += "\\fs2 ";
                break;
            }
            case PageItem::Kind::Picture: {
                QFile f(it.picture);
                const QByteArray png = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                frame += "\\absh-" + QByteArray::number(twips(it.rect.height())) + ' ';
                if (png.startsWith("\x89PNG"))
                    frame += "{\\pict\\pngblip\\picwgoal" + QByteArray::number(twips(it.rect.width())) + "\\pichgoal" +
                             QByteArray::number(twips(it.rect.height())) + ' ' + png.toHex() + '}';
                break;
            }
            }
            b += frame + "\\par}\n";
        }
    }

    int fontNumber(const QString& family)
    {
        int i = int(m_fonts.indexOf(family));
        if (i < 0) {
            m_fonts.append(family);
            i = int(m_fonts.size()) - 1;
        }
        return kFirstRtfFont + i;
    }

    QByteArray fontEntries() const
    {
        QByteArray t;
        for (int i = 0; i < m_fonts.size(); ++i)
            t +=
                "{\\f" + QByteArray::number(kFirstRtfFont + i) + "\\fnil\\fcharset238 " + rtfText(m_fonts.at(i)) + ";}";
        return t;
    }

    QByteArray document() const
    {
        QByteArray d = "{\\rtf1\\ansi\\ansicpg1250\\uc1\\deff" + QByteArray::number(kFirstRtfFont) + "{\\fonttbl" +
                       fontEntries() + "}\n";
        d += "\\paperw" + QByteArray::number(twips(m_first.width)) + "\\paperh" +
             QByteArray::number(twips(m_first.height)) + "\\margl0\\margr0\\margt0\\margb0";
        if (m_first.width > m_first.height)
            d += "\\landscape";
        d += '\n' + m_body + "}\n";
        return d;
    }

    // Appends the pages to an RTF document of any writer: our fonts join its font table, a page
    // break and our paragraphs go before its closing brace.
    QByteArray appendedTo(QByteArray existing) const
    {
        const int close = int(existing.lastIndexOf('}'));
        if (close < 0 || !existing.startsWith("{\\rtf"))
            return document();
        existing.truncate(close);
        const int table = int(existing.indexOf("{\\fonttbl"));
        QByteArray fonts;
        for (int i = 0; i < m_fonts.size(); ++i) {
            const QByteArray tag = "{\\f" + QByteArray::number(kFirstRtfFont + i) + "\\";
            if (table < 0 || !existing.contains(tag))
                fonts += "{\\f" + QByteArray::number(kFirstRtfFont + i) + "\\fnil\\fcharset238 " +
                         rtfText(m_fonts.at(i)) + ";}";
        }
        if (table >= 0)
            existing.insert(table + 9, fonts);
        else
            existing.insert(int(existing.indexOf('\n') < 0 ? existing.size() : existing.indexOf('\n')),
                            "{\\fonttbl" + fonts + "}");
        return existing + "\n{\\pard\\plain\\page\\par}\n" + m_body + "}\n";
    }

    int pages() const { return m_pages; }

private:
    QByteArray m_body;
    QStringList m_fonts;
    Page m_first;
    int m_pages = 0;
};

// ---------------------------------------------------------------- spreadsheet

using Sheet = std::vector<std::vector<QString>>;

// A page's texts as rows and columns: rows by the top of the text (lines of one item on rows of
// their own), columns by the left edge.
Sheet pageSheet(const Page& page)
{
    std::set<int> ys, xs;
    for (const PageItem& it : page.items)
        if (it.kind == PageItem::Kind::Text) {
            for (int i = 0; i < it.lines.size(); ++i)
                ys.insert(int(std::lround(it.rect.top() + i * it.lineHeight)));
            xs.insert(int(std::lround(it.rect.left())));
        }
    const std::vector<int> yv(ys.begin(), ys.end()), xv(xs.begin(), xs.end());
    Sheet s(yv.size(), std::vector<QString>(xv.size()));
    for (const PageItem& it : page.items) {
        if (it.kind != PageItem::Kind::Text)
            continue;
        const size_t c = size_t(std::lower_bound(xv.begin(), xv.end(), int(std::lround(it.rect.left()))) - xv.begin());
        for (int i = 0; i < it.lines.size(); ++i) {
            const int y = int(std::lround(it.rect.top() + i * it.lineHeight));
            const size_t r = size_t(std::lower_bound(yv.begin(), yv.end(), y) - yv.begin());
            QString& cell = s[r][c];
            cell = cell.isEmpty() ? it.lines.at(i) : cell + QLatin1Char(' ') + it.lines.at(i);
        }
    }
    return s;
}

class SheetSink : public PageSink
{
public:
    explicit SheetSink(bool sheetPerPage) : m_perPage(sheetPerPage) {}
    void page(const Page& page) override
    {
        Sheet s = pageSheet(page);
        if (m_perPage || sheets.empty())
            sheets.push_back(std::move(s));
        else
            for (auto& row : s)
                sheets.back().push_back(std::move(row));
    }
    std::vector<Sheet> sheets;

private:
    bool m_perPage;
};

// A number as the sheet should hold it: digits with blanks as thousands separators, "." or ","
// as the decimal point.
bool sheetNumber(const QString& text, double* out)
{
    static const QRegularExpression re(QStringLiteral("^-?[0-9][0-9 \\x{00A0}]*([.,][0-9]+)?$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || !re.match(t).hasMatch() || t.size() > 17)
        return false;
    QString n = t;
    n.remove(QLatin1Char(' '));
    n.remove(QChar(0xA0));
    n.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *out = n.toDouble(&ok);
    return ok;
}

bool writeXlsx(const QString& path, const std::vector<Sheet>& sheets, const QStringList& names)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return false;
    for (size_t i = 0; i < std::max<size_t>(1, sheets.size()); ++i) {
        const QString name = i < size_t(names.size()) && !names.at(int(i)).isEmpty()
                                 ? names.at(int(i)).left(31)
                                 : QStringLiteral("List %1").arg(i + 1);
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.toUtf8().constData());
        if (!ws)
            ws = workbook_add_worksheet(wb, nullptr);
        if (i >= sheets.size())
            continue;
        const Sheet& s = sheets[i];
        for (size_t r = 0; r < s.size(); ++r)
            for (size_t c = 0; c < s[r].size(); ++c) {
                const QString& t = s[r][c];
                if (t.isEmpty())
                    continue;
                double d = 0;
                if (sheetNumber(t, &d))
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), d, nullptr);
                else
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), t.toUtf8().constData(), nullptr);
            }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// The rows of a CSV file that LibreOffice wrote (comma, double quotes, UTF-8).
Sheet readCsv(const QString& path)
{
    const QString text = QString::fromUtf8(readAll(path));
    Sheet out;
    std::vector<QString> row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row.push_back(cell);
            cell.clear();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            row.push_back(cell);
            cell.clear();
            out.push_back(std::move(row));
            row.clear();
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.empty()) {
        row.push_back(cell);
        out.push_back(std::move(row));
    }
    return out;
}

// ---------------------------------------------------------------- the types

WriteResult writePdf(Engine& engine, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Morvadel"));
    writer.setTitle(QStringLiteral("Tisk"));
    PainterSink sink(writer);
    engine.run(sink);
    if (sink.pageCount() == 0)
        sink.blankPage(engine.pageWidth(), engine.pageHeight());
    return sink.finish() && QFileInfo(path).size() > 0 ? WriteResult::Ok : WriteResult::NotAccessible;
}

} // namespace

QString fileTypeExtension(FileType type)
{
    switch (type) {
    case FileType::Text: return QStringLiteral("TXT");
    case FileType::Prn: return QStringLiteral("PRN");
    case FileType::Doc: return QStringLiteral("DOC");
    case FileType::Html: return QStringLiteral("HTM");
    case FileType::Pdf: return QStringLiteral("PDF");
    case FileType::Rtf: return QStringLiteral("RTF");
    case FileType::Xls: return QStringLiteral("XLS");
    }
    return {};
}

void setOfficeProgram(const QString& path)
{
    g_office = path;
    g_officeSet = !path.isEmpty();
}

QString officeProgram()
{
    if (g_officeSet)
        return QFileInfo(g_office).isExecutable() ? g_office : QString();
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString p = tool(name);
        if (!p.isEmpty())
            return p;
    }
    return {};
}

QStringList TextSink::pageLines(const Page& page)
{
    const int cols = std::max(1, int(page.width / kTextColumnMm));
    const int rows = std::max(1, int(page.height / kTextRowMm));
    QList<QString> grid(rows, QString(cols, QLatin1Char(' ')));
    const auto col = [](double mm) { return int(std::lround(mm / kTextColumnMm)); };
    const auto row = [](double mm) { return int(std::lround(mm / kTextRowMm)); };
    const auto put = [&](int r, int c, const QString& s) {
        if (r < 0 || r >= rows)
            return;
        for (int i = 0; i < s.size(); ++i)
            if (c + i >= 0 && c + i < cols)
                grid[r][c + i] = s.at(i);
    };
    // Rows that hold text keep it: a rule drawn there would run through the letters.
    QSet<int> textRows;
    for (const PageItem& it : page.items)
        if (it.kind == PageItem::Kind::Text)
            for (int i = 0; i < it.lines.size(); ++i)
                textRows.insert(row(it.rect.top()) + i);
    const auto rule = [&](int r, int c, const QString& s) {
        if (!textRows.contains(r))
            put(r, c, s);
    };
    for (const PageItem& it : page.items) {
        const int c0 = col(it.rect.left()), c1 = col(it.rect.right());
        const int r0 = row(it.rect.top()), r1 = row(it.rect.bottom());
        switch (it.kind) {
        case PageItem::Kind::Text: {
            // Lines of a text follow each other on the grid, whatever their font.
            for (int i = 0; i < it.lines.size(); ++i) {
                const QString& l = it.lines.at(i);
                int c = c0;
                if (it.align == Item::Align::Right)
                    c = c1 - int(l.size());
                else if (it.align == Item::Align::Center)
                    c = c0 + (c1 - c0 - int(l.size())) / 2;
                put(r0 + i, std::max(0, c), l);
            }
            break;
        }
        case PageItem::Kind::Line:
            if (r1 - r0 > c1 - c0)
                for (int r = r0; r <= r1; ++r)
                    rule(r, c0, QStringLiteral("|"));
            else
                rule(r0, c0, QString(std::max(1, c1 - c0), QLatin1Char('-')));
            break;
        case PageItem::Kind::Box:
            rule(r0, c0, QString(std::max(1, c1 - c0), QLatin1Char('-')));
            rule(r1, c0, QString(std::max(1, c1 - c0), QLatin1Char('-')));
            for (int r = r0 + 1; r < r1; ++r) {
                put(r, c0, QStringLiteral("|"));
                put(r, c1 - 1, QStringLiteral("|"));
            }
            break;
        case PageItem::Kind::Picture: break;
        }
    }
    for (QString& l : grid) {
        while (!l.isEmpty() && l.back() == QLatin1Char(' '))
            l.chop(1);
    }
    while (!grid.isEmpty() && grid.back().isEmpty())
        grid.removeLast();
    return grid;
}

void TextSink::page(const Page& page)
{
    QByteArray out;
    if (m_pages++ > 0)
        out += '\f';
    for (const QString& l : pageLines(page))
        out += l.toUtf8() + "\r\n";
    m_out.write(out);
}

WriteResult writeDocument(Engine& engine, FileType type, const QString& path, const DocumentOptions& opt)
{
    const bool append = opt.append && QFileInfo::exists(path);
    QTemporaryDir tmp(
        QDir(opt.tempFolder.isEmpty() ? QDir::tempPath() : opt.tempFolder).filePath(QStringLiteral("rptXXXXXX")));
    if (!tmp.isValid())
        return WriteResult::NotAccessible;
    const QString profile = tmp.filePath(QStringLiteral("profile"));
    switch (type) {
    case FileType::Text: {
        QFile f(path);
        if (!f.open(append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate)))
            return WriteResult::NotAccessible;
        // Appended pages start on a page of their own.
        if (append && f.size() > 0)
            f.write("\f");
        TextSink sink(f);
        engine.run(sink);
        return f.flush() ? WriteResult::Ok : WriteResult::NotAccessible;
    }
    case FileType::Pdf: {
        if (!append)
            return writePdf(engine, path);
        const QString part = tmp.filePath(QStringLiteral("part.pdf"));
        const QString joined = tmp.filePath(QStringLiteral("joined.pdf"));
        if (writePdf(engine, part) != WriteResult::Ok)
            return WriteResult::NotAccessible;
        const QString unite = tool("pdfunite");
        if (unite.isEmpty() || !runTool(unite, {path, part, joined}) || !replaceFile(joined, path))
            return WriteResult::NotAccessible;
        return WriteResult::Ok;
    }
    case FileType::Prn: {
        // What CUPS takes: PostScript, made from our PDF by poppler's pdftops.
        const QString part = tmp.filePath(QStringLiteral("part.pdf"));
        const QString ps = tmp.filePath(QStringLiteral("part.ps"));
        const QString pdftops = tool("pdftops");
        if (writePdf(engine, part) != WriteResult::Ok || pdftops.isEmpty() ||
            !runTool(pdftops, {QStringLiteral("-level2"), part, ps}))
            return WriteResult::NotAccessible;
        return writeAll(path, readAll(ps), append) ? WriteResult::Ok : WriteResult::NotAccessible;
    }
    case FileType::Html: {
        QByteArray body;
        {
            QBuffer buf(&body);
            buf.open(QIODevice::WriteOnly);
            HtmlSink sink(buf, opt.noPageBreak);
            engine.run(sink);
        }
        QByteArray doc;
        if (append) {
            doc = readAll(path);
            const int end = int(doc.lastIndexOf("</body>"));
            doc = end >= 0 ? doc.left(end) + body + doc.mid(end) : doc + body;
        } else {
            doc = HtmlSink::head() + body + HtmlSink::tail();
        }
        return writeAll(path, doc, false) ? WriteResult::Ok : WriteResult::NotAccessible;
    }
    case FileType::Rtf: {
        RtfSink sink;
        engine.run(sink);
        const QByteArray doc = append ? sink.appendedTo(readAll(path)) : sink.document();
        return writeAll(path, doc, false) ? WriteResult::Ok : WriteResult::NotAccessible;
    }
    case FileType::Doc: {
        if (officeProgram().isEmpty())
            return WriteResult::NoOffice;
        RtfSink sink;
        engine.run(sink);
        QByteArray rtf = sink.document();
        if (append) {
            // The document so far, as RTF, takes the new pages at its end.
            const QString old = tmp.filePath(QStringLiteral("old.doc"));
            QFile::copy(path, old);
            const QString oldRtf = officeConvert(old, QStringLiteral("rtf"), tmp.path(), profile);
            if (oldRtf.isEmpty())
                return WriteResult::OfficeFailed;
            rtf = sink.appendedTo(readAll(oldRtf));
            QFile::remove(oldRtf);
        }
        const QString in = tmp.filePath(QStringLiteral("tisk.rtf"));
        if (!writeAll(in, rtf, false))
            return WriteResult::NotAccessible;
        const QString out = officeConvert(in, QStringLiteral("doc:MS Word 97"), tmp.path(), profile);
        if (out.isEmpty())
            return WriteResult::OfficeFailed;
        return replaceFile(out, path) ? WriteResult::Ok : WriteResult::NotAccessible;
    }
    case FileType::Xls: {
        if (officeProgram().isEmpty())
            return WriteResult::NoOffice;
        SheetSink sink(opt.sheetPerPage);
        engine.run(sink);
        std::vector<Sheet> sheets;
        QStringList names;
        if (append) {
            // The sheets so far come back as values (one CSV per sheet), the new ones follow.
            const QString old = tmp.filePath(QStringLiteral("old.xls"));
            const QString csvDir = tmp.filePath(QStringLiteral("csv"));
            QDir().mkpath(csvDir);
            QFile::copy(path, old);
            if (officeConvert(
                    old,
                    QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                    csvDir, profile)
                    .isEmpty() &&
                QDir(csvDir).entryList({QStringLiteral("*.csv")}).isEmpty())
                return WriteResult::OfficeFailed;
            QFileInfoList csvs =
                QDir(csvDir).entryInfoList({QStringLiteral("*.csv")}, QDir::Files, QDir::Time | QDir::Reversed);
            for (const QFileInfo& fi : csvs) {
                sheets.push_back(readCsv(fi.filePath()));
                QString n = fi.completeBaseName();
                n = n.startsWith(QLatin1String("old-")) ? n.mid(4) : QString();
                names.append(n);
            }
            if (!opt.sheetPerPage && !sheets.empty() && !sink.sheets.empty()) {
                for (auto& row : sink.sheets.front())
                    sheets.back().push_back(std::move(row));
                sink.sheets.erase(sink.sheets.begin());
            }
        }
        for (auto& s : sink.sheets) {
            sheets.push_back(std::move(s));
            names.append(QString());
        }
        // Sheet names stay unique.
        QSet<QString> used;
        for (int i = 0; i < names.size(); ++i) {
            if (names[i].isEmpty() || used.contains(names[i].toLower()))
                names[i] = QStringLiteral("List %1").arg(i + 1);
            used.insert(names[i].toLower());
        }
        const QString xlsx = tmp.filePath(QStringLiteral("tisk.xlsx"));
        if (!writeXlsx(xlsx, sheets, names))
            return WriteResult::NotAccessible;
        const QString out = officeConvert(xlsx, QStringLiteral("xls:MS Excel 97"), tmp.path(), profile);
        if (out.isEmpty())
            return WriteResult::OfficeFailed;
        return replaceFile(out, path) ? WriteResult::Ok : WriteResult::NotAccessible;
    }
    }
    return WriteResult::NotAccessible;
}

} // namespace report
