#pragma once

#include <cstdint>
#include <vector>

namespace xls {

class RecordReader;
class RecordWriter;
struct Substream;

// Where the records that the sheet's index points at fall in a rewritten substream, counted
// from its start.
struct SubstreamLayout {
    std::int64_t size = 0;
    std::int64_t defColWidth = -1;
    std::vector<std::int64_t> dbCells;
};

// Writes the substream s as its cut says: rows and cells past the cut go, runs of cells that
// cross the last column are shortened, row and column formats, merges and the dimensions are
// clipped, and the index and each row block's DBCELL are made for the new layout. Every other
// record is copied as it is. The writer stands where the substream starts in the new stream.
// Without a layout this measures: it returns the layout the real pass then takes.
SubstreamLayout rewriteSubstream(RecordReader& reader, const Substream& s, RecordWriter& out,
                                 const SubstreamLayout* layout = nullptr);

}  // namespace xls
