/*
 * Reads and writes single entries of an INI file while keeping the other lines as they were. Both
 * ways parse the bytes into lines with their own line ends, find the section without regard to
 * case and take the first matching key in it. write then changes or adds lines in that list and
 * puts the whole file back. No state is kept between calls, so each call reads the file afresh.
 */
#include "inifile.h"

#include "xbase/dbf/codepage.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

namespace frame {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// One line of the file with its own line end, so that untouched lines are written back as read.
struct Line
{
    QString text;
    QString eol;
};

struct Document
{
    QList<Line> lines;
    bool bom = false;
    QString eol = QStringLiteral("\r\n"); // for lines we add
};

Document parse(const QByteArray& bytes)
{
    Document doc;
    QByteArray body = bytes;
    if (body.startsWith(kBom)) {
        doc.bom = true;
        body.remove(0, kBom.size());
    }
    const QString text = IniFile::decode(body);
    // One CR LF anywhere is enough to keep CR LF for added lines; a new or empty file gets it too.
    if (!text.contains(QLatin1String("\r\n")) && text.contains(QLatin1Char('\n')))
        doc.eol = QStringLiteral("\n");
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype nl = text.indexOf(QLatin1Char('\n'), pos);
        Line line;
        if (nl < 0) {
            line.text = text.mid(pos);
            pos = text.size();
        } else {
            qsizetype end = nl;
            line.eol = QStringLiteral("\n");
            if (end > pos && text[end - 1] == QLatin1Char('\r')) {
                --end;
                line.eol = QStringLiteral("\r\n");
            }
            line.text = text.mid(pos, end - pos);
            pos = nl + 1;
        }
        doc.lines.append(line);
    }
    return doc;
}

// Section name of a header line, or a null string.
QString sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return QString();
    QString name = t.mid(1, close - 1).trimmed();
    // Null means "not a header", so "[]" must give an empty name that is not null, or it would not
    // end the section before it.
    if (name.isNull())
        name = QLatin1String("");
    return name;
}

bool isComment(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';'));
}

bool keyOf(const QString& line, QString& key, QString& value)
{
    if (isComment(line))
        return false;
    // The first '=' splits the line: "a=b=c" has the key "a" and the value "b=c".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return true;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Index range [first, end) of the section's body (lines after its header), or first = -1.
void findSection(const Document& doc, const QString& section, qsizetype& header, qsizetype& end)
{
    header = -1;
    end = doc.lines.size();
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const QString s = sectionOf(doc.lines[i].text);
        if (s.isNull())
            continue;
        // Any next header ends the body, so a later section of the same name is not searched.
        if (header >= 0) {
            end = i;
            return;
        }
        if (sameName(s, section))
            header = i;
    }
}

} // namespace

// One invalid sequence makes the whole text count as Windows-1250. Stateless turns a sequence cut
// off at the end into an error as well.
QString IniFile::decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return xb::CodePage::windows1250().decode(bytes.constData(), bytes.size());
}

int IniFile::read(QString& value, const QString& section, const QString& key, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return NoFile;
    const Document doc = parse(f.readAll());
    qsizetype header, end;
    findSection(doc, section, header, end);
    if (header < 0)
        return NoEntry;
    for (qsizetype i = header + 1; i < end; ++i) {
        QString k, v;
        if (keyOf(doc.lines[i].text, k, v) && sameName(k, key)) {
            // Takes off one matching pair of quotes, after keyOf has trimmed the value, so blanks
            // inside the quotes survive.
            if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
                v.back() == v.front())
                v = v.mid(1, v.size() - 2);
            // Set only on success; with NoFile or NoEntry the caller's variable keeps its content.
            value = v;
            return Ok;
        }
    }
    return NoEntry;
}

int IniFile::write(const QString& value, const QString& section, const QString& key, const QString& file)
{
    const QString k = key.trimmed();
    const QString s = section.trimmed();
    // Such names could not be read back: '=' would split the key early, a leading ';' makes a
    // comment, ']' cuts the section name short. A line break, refused below, would add lines to
    // the file.
    if (k.isEmpty() || s.isEmpty() || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('[')) ||
        k.startsWith(QLatin1Char(';')) || s.contains(QLatin1Char(']')))
        return BadName;
    for (const QString& t : {value, k, s})
        if (t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')))
            return BadName;

    Document doc;
    QFile in(file);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            return WriteFailed;
        doc = parse(in.readAll());
        in.close();
    }

    qsizetype header, end;
    findSection(doc, s, header, end);
    bool done = false;
    if (header >= 0) {
        // Starts at the header, so a section without entries gets its first one right below it.
        qsizetype lastEntry = header;
        for (qsizetype i = header + 1; i < end; ++i) {
            QString ek, ev;
            if (keyOf(doc.lines[i].text, ek, ev)) {
                if (sameName(ek, k)) {
                    const QString& old = doc.lines[i].text;
                    // The key keeps the spelling it has in the file and the line its line end, but
                    // blanks around '=' go: "Key = 1" becomes "Key=5".
                    doc.lines[i].text = old.left(old.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + value;
                    done = true;
                    break;
                }
            }
            if (!doc.lines[i].text.trimmed().isEmpty())
                lastEntry = i;
        }
        if (!done) {
            // After the section's last non-blank line, so blank separators stay where they were.
            if (doc.lines[lastEntry].eol.isEmpty())
                doc.lines[lastEntry].eol = doc.eol;
            // With the header at index 4, entries at 5 and 6 and a blank line at 7, the new entry
            // goes to index 7 and the blank line moves to 8.
            doc.lines.insert(lastEntry + 1, Line{k + QLatin1Char('=') + value, doc.eol});
            done = true;
        }
    }
    if (!done) {
        // A last line without a line end would otherwise run together with the new header.
        if (!doc.lines.isEmpty() && doc.lines.back().eol.isEmpty())
            doc.lines.back().eol = doc.eol;
        doc.lines.append(Line{QLatin1Char('[') + s + QLatin1Char(']'), doc.eol});
        doc.lines.append(Line{k + QLatin1Char('=') + value, doc.eol});
    }

    QString text;
    for (const Line& l : doc.lines)
        text += l.text + l.eol;
    QByteArray bytes = doc.bom ? kBom : QByteArray();
    // The output is UTF-8 even if the file was read as Windows-1250; a BOM is written only if
    // there was one.
    bytes += text.toUtf8();

    QSaveFile out(file);
    // QSaveFile normally replaces the file at commit, so a failed write leaves the old one whole.
    // The fallback writes straight into the file where no temporary file can be created beside it,
    // without that protection.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return WriteFailed;
    return Ok;
}

} // namespace frame
