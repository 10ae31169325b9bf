// The block the fatal-error exit of a form appends to ErrorLog.Txt (where the file lies:
// Application::errorLogFile): seven CR LF lines and two empty ones, in UTF-8.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace frame {

struct ErrorLogEntry
{
    QDateTime when;
    QString machine; // the workstation's network identification
    int number = 0;
    QString method;
    QString caption;
    int line = 0;
    QString message;
};

QByteArray errorLogBlock(const ErrorLogEntry& entry);
// Appends the block; false when the file could not be opened or created.
bool appendErrorLog(const QString& file, const ErrorLogEntry& entry);

} // namespace frame
