// Stored character fields are padded with blanks to their width; what a user sees is the text
// without that padding (RTRIM() of the expressions, the grids, the lists' address lines).
#pragma once

#include <QString>

namespace xb {

inline QString trimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace xb
