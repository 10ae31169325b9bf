// The import of flats from a file: reads it with the chosen type and code page, maps each row onto
// the 27 columns of the import, and stores every usable row as a new DATA row of the working year.
// All rows go in one transaction: a file that cannot be read, or a write that fails, leaves DATA
// as it was. Rows that are empty or whose cells break the rules are logged and left out.
#pragma once

#include "xbase/foreign/foreignreader.h"

#include <QString>
#include <functional>

namespace xb {
class DataSession;
}

namespace interchange {

// A line for the error messenger: its text and code ("2" a warning).
using ImportLog = std::function<void(const QString& text, const QString& code)>;

struct ImportResult
{
    int read = 0;   // rows in the file (n)
    int loaded = 0; // rows stored
};

// Runs the import in `session`, where DATA and CONFIG are open under those aliases; `year` is the
// working year. Throws xb::Error when the file cannot be read or a write fails; nothing is stored
// then. Fills IMPORT (made when absent) with the rows read.
ImportResult importFlats(xb::DataSession& session, const QString& path, const xb::foreign::ReadOptions& options,
                         int year, const ImportLog& log);

// The closing message and the message when nothing was read.
QString loadedMessage(const ImportResult& result);
QString noDataMessage();
// The note on the types that have no reader.
QString notReadableMessage(const QString& caption);
// The question before an import appends to a year that already has rows.
QString appendToYearQuestion(int year);

} // namespace interchange
