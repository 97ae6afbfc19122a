#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "reduce/SpreadsheetAutomation.h"

namespace ooxml {

// Why a workbook's formats are left as they are: the cut goes on, the styles part and the cell
// formats of every sheet stay as they were. Never leaves the package.
class FormatsNotTaken : public AutomationError {
  public:
    using AutomationError::AutomationError;
};

// The most a styles part may inflate to for its formats to be taken: it is held whole while the
// table is worked out. Excel's own limit of 64,000 cell formats stays far below it.
inline constexpr std::uint64_t kMaxStylesPartBytes = std::uint64_t{64} << 20;
// The highest cell format number a sheet may name for its formats to be taken.
inline constexpr int kMaxCellFormats = 1 << 20;

// What the rest of the package uses of the styles part.
struct FormatUses {
    // Per cellXfs entry: a cell, row or column that stays names it.
    std::vector<bool> cellFormats;
    // Named styles that other parts name (a table's header, data and totals cell styles).
    QSet<QString> styleNames;
    // Number formats that other parts name by id (pivot tables and their caches).
    std::set<std::uint32_t> numberFormats;
    // Every named style stays: macros may apply any of them by its name.
    bool keepNamedStyles = false;
};

// A workbook's styles part (xl/styles.xml) read into a compact model: where each entry of the
// tables that cells and formats refer to by number lies, and what it refers to. Every byte that
// a plan does not change is written back as it was. Throws FormatsNotTaken for a part it cannot
// read or whose references it cannot follow.
class StyleTable {
  public:
    StyleTable(QByteArray xml, const QString& partName);
    ~StyleTable();

    int cellFormatCount() const { return int(cellXfs_.entries.size()); }
    FormatCounts counts() const;

    // What is left of the tables once the unused formats go and identical ones are merged.
    struct Plan {
        // Old cellXfs number -> new one; -1 for an entry that goes.
        std::vector<std::int32_t> cellFormatMap;
        // Some cell, row or column that stays must be given a new number.
        bool renumbersCells = false;
        // The styles part changes; xml is then its new text.
        bool changes = false;
        QByteArray xml;
        FormatCounts after;
    };
    // uses.cellFormats has one entry per cellXfs entry. Throws FormatsNotTaken when an entry that
    // stays refers to one that the part does not have.
    Plan plan(const FormatUses& uses) const;

    // The parts of the model; public for the parser.
    struct Piece {
        std::int64_t from = 0;   // where leaving it out starts: the white space before it
        std::int64_t start = 0;  // its start tag
        int tagLength = 0;
        std::int64_t end = 0;  // just after its end tag
    };
    struct Entry : Piece {
        std::uint32_t numFmtId = 0;  // also a numFmt's own id
        std::uint32_t fontId = 0;
        std::uint32_t fillId = 0;
        std::uint32_t borderId = 0;
        std::uint32_t xfId = 0;
        bool builtin = false;  // a cellStyle with a builtinId
    };
    struct List : Piece {
        bool present = false;
        bool countAttribute = false;
        std::vector<Entry> entries;
    };

  private:
    // Per cellXfs entry given, a text that is the same for two entries exactly when they
    // format alike: their attributes and children with the defaults made explicit.
    std::vector<std::string> formatKeys(const std::vector<std::size_t>& entries) const;

    QByteArray xml_;
    QString partName_;
    Piece root_;
    List numFmts_, fonts_, fills_, borders_, cellStyleXfs_, cellXfs_, cellStyles_;
    std::vector<QString> styleNames_;  // per cellStyles entry
    // Number format ids that differential formats name: they keep theirs.
    std::set<std::uint32_t> dxfNumberFormats_;

    friend class StylesParser;
};

}  // namespace ooxml
