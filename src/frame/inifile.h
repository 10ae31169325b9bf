// IniFile: our own reader and writer of the installation's INI file, with the private-profile
// rules: sections in brackets and key=value lines, names compared without regard to letter case,
// the first occurrence wins, and every line we do not change (comments, other sections, blank
// lines, line ends) stays exactly as it was. Files are written in UTF-8; a file that is not valid
// UTF-8 is read as code page 1250 (an INI copied from an older installation).
#pragma once

#include <QByteArray>
#include <QString>

namespace frame {

class IniFile
{
public:
    enum Status
    {
        Ok = 0,
        NoFile = 1,
        NoEntry = 2,
        WriteFailed = 3,
        BadName = 4
    };

    // Fills value with the entry's text (blanks at both ends removed, one pair of enclosing
    // quotes dropped); anything but Ok leaves value as it was.
    static int read(QString& value, const QString& section, const QString& key, const QString& file);
    // Writes key=value into the section, creating the file and the section when missing. A value
    // holding a line break would break the file and is refused (BadName).
    static int write(const QString& value, const QString& section, const QString& key, const QString& file);

    static QString decode(const QByteArray& bytes);
};

} // namespace frame
