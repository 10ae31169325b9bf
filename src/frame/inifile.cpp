#include "inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

namespace frame {

namespace {

// Windows-1250, bytes 0x80 to 0xFF; the five undefined bytes keep their own code.
constexpr char16_t kCp1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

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
        if (header >= 0) {
            end = i;
            return;
        }
        if (sameName(s, section))
            header = i;
    }
}

} // namespace

QString IniFile::decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(b < 0x80 ? QChar(b) : QChar(kCp1250High[b - 0x80]));
    }
    return text;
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
            if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
                v.back() == v.front())
                v = v.mid(1, v.size() - 2);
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
        qsizetype lastEntry = header;
        for (qsizetype i = header + 1; i < end; ++i) {
            QString ek, ev;
            if (keyOf(doc.lines[i].text, ek, ev)) {
                if (sameName(ek, k)) {
                    const QString& old = doc.lines[i].text;
                    doc.lines[i].text = old.left(old.indexOf(QLatin1Char('='))).trimmed() +
                                        QLatin1Char('=') + value;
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
            doc.lines.insert(lastEntry + 1, Line{k + QLatin1Char('=') + value, doc.eol});
            done = true;
        }
    }
    if (!done) {
        if (!doc.lines.isEmpty() && doc.lines.back().eol.isEmpty())
            doc.lines.back().eol = doc.eol;
        doc.lines.append(Line{QLatin1Char('[') + s + QLatin1Char(']'), doc.eol});
        doc.lines.append(Line{k + QLatin1Char('=') + value, doc.eol});
    }

    QString text;
    for (const Line& l : doc.lines)
        text += l.text + l.eol;
    QByteArray bytes = doc.bom ? kBom : QByteArray();
    bytes += text.toUtf8();

    QSaveFile out(file);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return WriteFailed;
    return Ok;
}

} // namespace frame
