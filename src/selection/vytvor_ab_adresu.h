// The one-line address of a flat or a house, as the selection panels show it and the bulk tasks'
// messages name it.
#pragma once

#include <QString>

namespace selection {

// Exactly 80 characters, blank-padded (longer lines are cut). The flat number goes in untrimmed,
// as it is stored; an empty one (a house) gives no flat-number part.
QString Vytvor_AB_Adresu(const QString& ulice, const QString& cisloBytu, const QString& cisloPopisne,
                         const QString& cisloOrientacni, const QString& obec);

} // namespace selection
