// The data folder: what the check of the data folder needs from the engine, and finding files
// regardless of letter case (a data folder copied from Windows may hold morvadel.dbc).
#pragma once

#include <QString>

namespace frame {

// What the program reads from CONFIG at every pass of the main loop.
struct DataSetConfig
{
    QString datakvr; // Kaverin's data folder
    int rok = 0;     // the working year
};

// The engine side of opening the data set in the global data session. Failures are thrown as
// xb::Error with the engine's number (1569 held exclusively elsewhere or not a container, 1705
// access denied, ...); the application answers them.
class DataSetOpener
{
public:
    virtual ~DataSetOpener() = default;
    // Opens the database container shared.
    virtual void open(const QString& dbcFile) = 0;
    virtual bool isOpen() const = 0;
    // Closes every database and table of the global data session.
    virtual void closeAll() = 0;
    // Opens CONFIG of the open container when it is not open, reads its one row, closes it.
    virtual DataSetConfig readConfig() = 0;
};

// An absolute path with "/" between its folders. A setting copied from Windows (a drive letter,
// backslashes) is not one: the program refuses it rather than guess what it meant.
bool isNativePath(const QString& path);

// folder + name, where name is matched regardless of letter case against what exists in the
// folder; when nothing matches, the name as given. The folder may lack its trailing "/".
QString existingPath(const QString& folder, const QString& name);

} // namespace frame
