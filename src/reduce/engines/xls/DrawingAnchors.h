#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace xls {

// A block of cells, numbered from 1.
struct CellArea {
    std::int64_t firstRow = 0;
    std::int64_t firstColumn = 0;
    std::int64_t lastRow = 0;
    std::int64_t lastColumn = 0;
};

// Follows the drawing of a sheet (the OfficeArt records its MSODRAWING records carry, split
// across them in any way) and finds where each shape is anchored on the sheet. Each anchor
// waits for the OBJ record that follows it: a note's box is not counted, since the note counts
// by its own cell, while every other object is.
class DrawingAnchors {
  public:
    explicit DrawingAnchors(std::function<void(const CellArea&)> placed);

    // The next piece of drawing data.
    void feed(const unsigned char* data, std::size_t length);
    // The OBJ record after the shape: its object type says what the shape is.
    void object(const unsigned char* data, std::size_t length);
    // The end of the sheet: an anchor not followed by its object still counts.
    void finish();

  private:
    void headerDone();
    void anchorDone();
    void placePending();

    std::function<void(const CellArea&)> placed_;
    unsigned char header_[8] = {};
    std::size_t headerFill_ = 0;
    std::uint64_t skip_ = 0;  // bytes of an atom still to pass over
    std::uint64_t pendingSkipAfterAnchor_ = 0;
    unsigned char anchor_[18] = {};
    std::size_t anchorFill_ = 0;
    bool inAnchor_ = false;
    bool pending_ = false;
    CellArea pendingArea_;
};

}  // namespace xls
