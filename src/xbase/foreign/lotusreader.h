// Lotus 1-2-3 (WKS, WK1, WK3) and Symphony (WRK) worksheets through libwps: its spreadsheet
// parser calls our cell collector on librevenge's spreadsheet interface, which keeps each cell's
// number or text at its row and column. Text is decoded in the chosen code page.
#pragma once

#include "xbase/foreign/foreignreader.h"

namespace xb::foreign {

SourceTable readLotus(const QByteArray& data, const ReadOptions& options);

} // namespace xb::foreign
