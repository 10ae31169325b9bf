// Writes a data set from its text form (datasetschema.h) with our own engine: the container with
// its member tables, their structural indexes and memo files, the free tables, and the rows.
#pragma once

#include "datasetschema.h"

namespace dataset {

// Builds into `targetFolder` (made when missing). Refuses to write over a file that exists there,
// whatever its letter case. `sourceFolder` holds the rows files. Throws xb::Error.
void build(const DataSetSpec& spec, const QString& sourceFolder, const QString& targetFolder);
void buildFromSchema(const QString& schemaPath, const QString& targetFolder);

} // namespace dataset
