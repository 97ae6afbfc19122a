#pragma once

// Makes and inspects real workbooks for the engine's tests, through a LibreOffice of its own.

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace lo {
class OfficeProcess;
}

struct CellSpec {
    int row;         // 1-based
    int col;         // 1-based
    QVariant value;  // double -> number; QString starting "=" -> formula; other QString -> text
};

struct RangeSpec {
    int firstRow, firstCol, lastRow, lastCol;  // 1-based, inclusive
};

// A RangeSpec's lastRow (lastCol) that reaches the sheet's end: whole columns (rows).
inline constexpr int kToTheEnd = -1;

struct SheetSpec {
    QString name;
    QList<CellSpec> cells;
    QList<RangeSpec> filled;    // ranges given a background colour
    QList<CellSpec> notes;      // a note with the value's text at row/col
    QList<RangeSpec> shapes;    // a rectangle covering the range
    QList<RangeSpec> images;    // a picture covering the range
    QList<RangeSpec> charts;    // a chart (placed at B5) whose data is the range
    QList<RangeSpec> tallRows;  // the rows of the range given a custom height
    bool protect = false;       // the sheet protected, without a password
};

// A named range of the workbook: its name and its content, such as "$Data.$A$2:$A$65536".
struct NameSpec {
    QString name;
    QString content;
};

// The formats a workbook can be written in, by extension.
QString filterForExtension(const QString& extension);

// The file a formula such as ='file:///books/other.xls'#$Sheet1.A1, as the office reads it,
// reads from; "no link: " and the formula for another formula.
QString linkedFile(const QString& formula);

class WorkbookMaker {
  public:
    WorkbookMaker();
    ~WorkbookMaker();

    // Writes a workbook with these sheets; the format follows the path's extension. A password
    // writes it encrypted.
    void make(const QString& path, const QList<SheetSpec>& sheets,
              const QString& password = QString(), const QList<NameSpec>& names = {});

    // Like make() for one sheet, whose cell A<n> reads A1 of sheet "Sheet1" of the workbook
    // links[n-1] names. An Excel 97 workbook (.xls) holds each link exactly as given, the way
    // Excel writes it: relative to the workbook's folder ("other.xls", "sub/other.xls",
    // "../data/other.xls") or absolute ("/data/other.xls"); LibreOffice itself writes only
    // absolute links into that format. Other formats hold the links as LibreOffice writes them
    // (relative in xlsx, absolute in ods).
    void makeLinking(const QString& path, SheetSpec sheet, const QStringList& links);

    struct Snapshot {
        int sheetCount = 0;
        // Per sheet: formula or text of every cell in rows/cols 1..probe, "" for empty.
        QList<QList<QStringList>> cells;
        // Per sheet: the shown text of the same cells.
        QList<QList<QStringList>> shown;
        // Per sheet: the data ranges of every chart, as "row1:col1-row2:col2" (0-based).
        QList<QStringList> chartRanges;
        // The workbook's named ranges: "name=content".
        QStringList names;
        // Per sheet, one text per row of the probe block: "x" for a filled background, "." not.
        QList<QStringList> fills;
        QList<int> noteCount;
        QList<int> shapeCount;
        QString filter;
    };
    // Opens a workbook read-only and reads the top-left probe x probe block of every sheet (fills:
    // the top-left 6 x 6).
    Snapshot read(const QString& path, int probe = 30);

    // Per sheet, per row of the top-left rows x columns block, per cell: how the cell is
    // formatted, as one text: the number format's code, font (name, size, weight, slant,
    // underline, colour), background, horizontal and vertical alignment, wrap, rotation, indent,
    // protection, the four borders and the named style's name.
    QList<QList<QStringList>> readFormats(const QString& path, int rows, int columns);

  private:
    std::unique_ptr<lo::OfficeProcess> office_;
};
