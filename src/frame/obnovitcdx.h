// Obnovit_CDX: rebuilds the structural indexes of the data set from the images the program
// carries in MA_CDX (one row per table: its name and its .CDX byte for byte), so damaged or lost
// index files come back without the user knowing their tags. The container is taken exclusively
// for the whole run and each table exclusively before its index file is replaced; a table that
// another user holds keeps both its files as they were.
#pragma once

#include <QString>

namespace frame {

class Application;

// Empty arguments stand for the data folder, the container's name and the image table of the
// settings. False only when the open database could not be closed; the container is open shared
// again afterwards when it was before.
bool Obnovit_CDX(Application& app, const QString& dataPath = {}, const QString& database = {},
                 const QString& cdxTable = {});

} // namespace frame
