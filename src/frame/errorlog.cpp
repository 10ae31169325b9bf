/*
 * Turns an error entry into a block of labelled lines and appends it to the log file as UTF-8.
 */
#include "errorlog.h"

#include <QFile>

namespace frame {

QByteArray errorLogBlock(const ErrorLogEntry& e)
{
    const QString crlf = QStringLiteral("\r\n");
    QString s;
    s += QStringLiteral("Datum a čas: ") + e.when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + crlf;
    s += QStringLiteral("Net.machine: ") + e.machine + crlf;
    s += QStringLiteral("Číslo chyby: ") + QString::number(e.number) + crlf;
    s += QStringLiteral("Program....: ") + e.method + crlf;
    s += QStringLiteral("Formulář...: ") + e.caption + crlf;
    s += QStringLiteral("Řádek......: ") + QString::number(e.line) + crlf;
    s += QStringLiteral("Message....: ") + e.message + crlf;
    s += crlf + crlf;
    return s.toUtf8();
}

bool appendErrorLog(const QString& file, const ErrorLogEntry& entry)
{
    // Opened without the Text flag, so the CR LF pairs reach the file unchanged; Append creates a
    // missing file.
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block = errorLogBlock(entry);
    // A short write gives false too, not just a failed open.
    return f.write(block) == block.size();
}

} // namespace frame
