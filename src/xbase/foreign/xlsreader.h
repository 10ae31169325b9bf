// Excel files of every BIFF version (2 to 8) through FreeXL, which decodes text by the file's own
// code-page record. MultiPlan 4.01 files (MOD) are read when they hold the Excel 2.1 layout.
#pragma once

#include "xbase/foreign/foreignreader.h"

namespace xb::foreign {

SourceTable readXls(const QString& path, const ReadOptions& options);

} // namespace xb::foreign
