/*
 * Builds workbooks for the tests and reads them back, all through UNO calls to a LibreOffice that
 * the maker's own OfficeProcess runs; the document work happens inside office_->call. make()
 * creates a hidden blank Calc document, fills each sheet from its SheetSpec, adds named ranges and
 * stores the document with the filter its extension picks. makeLinking() builds on make() and, for
 * .xls, patches the saved bytes afterwards. read() and readFormats() open a file hidden and
 * read-only, turn what they find into plain text lists, and close it again. The helpers here
 * convert 1-based specs to the office's 0-based positions and render property values as text.
 */
#include "WorkbookMaker.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XNamedRange.hpp>
#include <com/sun/star/sheet/XNamedRanges.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableChart.hpp>
#include <com/sun/star/table/XTableCharts.hpp>
#include <com/sun/star/table/XTableChartsSupplier.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/CellProtection.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <stdexcept>

#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "reduce/engines/libreoffice/OfficeProcess.h"
#include "reduce/engines/libreoffice/UnoStrings.h"

using namespace lo;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// Fill checks cover only the top-left 6 x 6 cells of a sheet, however large the probe; with a
// smaller probe, each fills row has only probe characters.
constexpr int kFillProbe = 6;

// Encryption data for the Office Open XML export: the password under OOXPassword and the Standard
// crypto type, passed to the store as EncryptionData.
Sequence<css::beans::NamedValue> ooxmlPassword(const QString& password) {
    Sequence<css::beans::NamedValue> data(2);
    data.getArray()[0] = css::beans::NamedValue("OOXPassword", Any(toOUString(password)));
    data.getArray()[1] = css::beans::NamedValue("CryptoType", Any(rtl::OUString("Standard")));
    return data;
}

// Turns a 1-based inclusive RangeSpec into the office's 0-based cell range. kToTheEnd is replaced
// by the sheet's row or column count, which after the minus one is the last row or column; e.g.
// {2, 1, kToTheEnd, 3} becomes columns 0..2 and rows 1 to count - 1.
Reference<css::beans::XPropertySet> range(const Reference<css::sheet::XSpreadsheet>& sheet,
                                          const RangeSpec& r) {
    Reference<css::table::XColumnRowRange> lines(sheet, UNO_QUERY_THROW);
    const int lastRow = r.lastRow == kToTheEnd ? lines->getRows()->getCount() : r.lastRow;
    const int lastCol = r.lastCol == kToTheEnd ? lines->getColumns()->getCount() : r.lastCol;
    return Reference<css::beans::XPropertySet>(
        sheet->getCellRangeByPosition(r.firstCol - 1, r.firstRow - 1, lastCol - 1, lastRow - 1),
        UNO_QUERY_THROW);
}

// Top-left corner of the cell at a 1-based row and column, read from its Position property;
// drawing objects are placed with it.
css::awt::Point cellPosition(const Reference<css::sheet::XSpreadsheet>& sheet, int row, int col) {
    Reference<css::beans::XPropertySet> cell(sheet->getCellByPosition(col - 1, row - 1),
                                             UNO_QUERY_THROW);
    css::awt::Point p;
    cell->getPropertyValue("Position") >>= p;
    return p;
}

Reference<css::drawing::XShapes> drawPage(const Reference<css::sheet::XSpreadsheet>& sheet) {
    Reference<css::drawing::XDrawPageSupplier> supplier(sheet, UNO_QUERY_THROW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return Reference<css::drawing::XShapes>(supplier->getDrawPage(), UNO_QUERY_THROW);
#pragma GCC diagnostic pop
}

// Makes a shape cover a range: it starts at the range's first cell and reaches the corner of the
// cell one row and one column past the range, less 10 on each axis, so it stops short of that
// cell. Example: rows 2..3 and columns 2..4 span from B2's position towards E4's. The range cannot
// use kToTheEnd, since lastRow + 1 would then be 0.
void placeShape(const Reference<css::sheet::XSpreadsheet>& sheet,
                const Reference<css::drawing::XShape>& shape, const RangeSpec& r) {
    const css::awt::Point from = cellPosition(sheet, r.firstRow, r.firstCol);
    const css::awt::Point to = cellPosition(sheet, r.lastRow + 1, r.lastCol + 1);
    drawPage(sheet)->add(shape);
    shape->setPosition(from);
    shape->setSize(css::awt::Size(to.X - from.X - 10, to.Y - from.Y - 10));
}

// A link as an Excel binary workbook holds it: a leading 1, then the path with 2 for the root,
// 3 for a separator and 4 for a step to the parent folder.
QByteArray excelLinkPath(const QString& link) {
    // Example: "../data/other.xls" gives 0x01, 0x04, "data", 0x03, "other.xls"; "/data/other.xls"
    // gives 0x01, 0x02, "data", 0x03, "other.xls". Only leading parent steps are encoded; the rest
    // is turned to Latin-1 with each slash made 0x03.
    QByteArray held("\x01");
    QString rest = link;
    if (rest.startsWith(u'/')) {
        held += '\x02';
        rest.remove(0, 1);
    }
    while (rest.startsWith(QLatin1String("../"))) {
        held += '\x04';
        rest.remove(0, 3);
    }
    return held + rest.toLatin1().replace('/', '\x03');
}

// A property's value as text: numbers, flags, texts and enumerations as they are, borders and
// protection by their members.
QString propertyText(const Any& value) {
    // Each branch reads the value the way its type class holds it: a flag through the raw pointer,
    // every integer width widened to sal_Int32, floating values with six significant digits, and
    // an enumeration as its numeric value.
    switch (value.getValueTypeClass()) {
        case css::uno::TypeClass_BOOLEAN:
            return *static_cast<const sal_Bool*>(value.getValue()) ? QStringLiteral("true")
                                                                   : QStringLiteral("false");
        case css::uno::TypeClass_SHORT:
        case css::uno::TypeClass_LONG:
        case css::uno::TypeClass_BYTE: {
            sal_Int32 n = 0;
            value >>= n;
            return QString::number(n);
        }
        case css::uno::TypeClass_FLOAT:
        case css::uno::TypeClass_DOUBLE: {
            double d = 0;
            value >>= d;
            return QString::number(d, 'g', 6);
        }
        case css::uno::TypeClass_STRING:
            return toQString(value.get<rtl::OUString>());
        case css::uno::TypeClass_ENUM:
            return QString::number(*static_cast<const sal_Int32*>(value.getValue()));
        default:
            break;
    }
    // Structs fall through the switch and are tried first as a border line, which gives colour,
    // inner width, outer width, distance, style and width joined by slashes.
    css::table::BorderLine2 line;
    if (value >>= line) {
        return QStringLiteral("%1/%2/%3/%4/%5/%6")
            .arg(line.Color)
            .arg(line.InnerLineWidth)
            .arg(line.OuterLineWidth)
            .arg(line.LineDistance)
            .arg(line.LineStyle)
            .arg(line.LineWidth);
    }
    // Protection gives four digits, one per flag; a locked cell with nothing hidden reads "1000".
    // Any other value type gives "?".
    css::util::CellProtection protection;
    if (value >>= protection) {
        return QStringLiteral("%1%2%3%4")
            .arg(int(protection.IsLocked))
            .arg(int(protection.IsFormulaHidden))
            .arg(int(protection.IsHidden))
            .arg(int(protection.IsPrintHidden));
    }
    return QStringLiteral("?");
}

}  // namespace

// Maps an extension, in any case, to the office's export filter name; any extension other than
// these seven throws, so make() fails before anything is stored.
QString filterForExtension(const QString& extension) {
    const QString e = extension.toLower();
    if (e == "xlsx") return QStringLiteral("Calc MS Excel 2007 XML");
    if (e == "xlsm") return QStringLiteral("Calc MS Excel 2007 VBA XML");
    if (e == "xltx") return QStringLiteral("Calc MS Excel 2007 XML Template");
    if (e == "xls") return QStringLiteral("MS Excel 97");
    if (e == "xlt") return QStringLiteral("MS Excel 97 Vorlage/Template");
    if (e == "ods") return QStringLiteral("calc8");
    if (e == "ots") return QStringLiteral("calc8_template");
    throw std::runtime_error("no filter for " + extension.toStdString());
}

// One office process serves every call of this maker; it is created from the default soffice path
// and a duration of 120 seconds.
WorkbookMaker::WorkbookMaker()
    : office_(std::make_unique<OfficeProcess>(LibreOfficeOptions::defaultSofficePath(),
                                              std::chrono::seconds(120))) {}

WorkbookMaker::~WorkbookMaker() = default;

void WorkbookMaker::make(const QString& path, const QList<SheetSpec>& sheets,
                         const QString& password, const QList<NameSpec>& names) {
    office_->call([&] {
        // A blank, hidden Calc document; the sheets it starts with are reused in order before any
        // are added.
        Reference<css::lang::XComponent> component = office_->desktop()->loadComponentFromURL(
            "private:factory/scalc", "_blank", 0, namedArguments({{"Hidden", Any(true)}}));
        Reference<css::sheet::XSpreadsheetDocument> doc(component, UNO_QUERY_THROW);
        Reference<css::sheet::XSpreadsheets> all = doc->getSheets();
        Reference<css::container::XIndexAccess> indexed(all, UNO_QUERY_THROW);
        for (int i = 0; i < sheets.size(); ++i) {
            // A sheet beyond those the blank document has is inserted at index i as "Sheet"
            // followed by i + 1; a spec with a name renames it just after, so an unnamed spec
            // keeps whatever name its sheet has.
            if (i >= indexed->getCount()) {
                all->insertNewByName(toOUString(QStringLiteral("Sheet%1").arg(i + 1)),
                                     static_cast<sal_Int16>(i));
            }
            Reference<css::sheet::XSpreadsheet> sheet(indexed->getByIndex(i), UNO_QUERY_THROW);
            const SheetSpec& spec = sheets[i];
            if (!spec.name.isEmpty()) {
                Reference<css::container::XNamed>(sheet, UNO_QUERY_THROW)
                    ->setName(toOUString(spec.name));
            }
            // A filled range loses its transparent background first, then gets the fixed colour;
            // read() reports such cells as x.
            for (const RangeSpec& r : spec.filled) {
                auto p = range(sheet, r);
                p->setPropertyValue("IsCellBackgroundTransparent", Any(false));
                p->setPropertyValue("CellBackColor", Any(sal_Int32(0xFFE699)));
            }
            // Only the rows of the range get the height; its columns just help select the range.
            for (const RangeSpec& r : spec.tallRows) {
                Reference<css::table::XColumnRowRange> lines(range(sheet, r), UNO_QUERY_THROW);
                Reference<css::beans::XPropertySet>(lines->getRows(), UNO_QUERY_THROW)
                    ->setPropertyValue("Height", Any(sal_Int32(900)));
            }
            for (const CellSpec& c : spec.cells) {
                auto cell = sheet->getCellByPosition(c.col - 1, c.row - 1);
                // Double and Int values become numbers; any other value is taken as text, and text
                // starting with = becomes a formula. Example: 3 stores the number, "=A1+1" a
                // formula, "3" the text 3.
                if (c.value.typeId() == QMetaType::Double || c.value.typeId() == QMetaType::Int) {
                    cell->setValue(c.value.toDouble());
                } else if (c.value.toString().startsWith(u'=')) {
                    cell->setFormula(toOUString(c.value.toString()));
                } else {
                    Reference<css::text::XText>(cell, UNO_QUERY_THROW)
                        ->setString(toOUString(c.value.toString()));
                }
            }
            // A note is addressed by the sheet's index i and its 0-based column and row, and holds
            // the value's text.
            Reference<css::sheet::XSheetAnnotationsSupplier> notes(sheet, UNO_QUERY_THROW);
            for (const CellSpec& n : spec.notes) {
                notes->getAnnotations()->insertNew(
                    css::table::CellAddress(static_cast<sal_Int16>(i), n.col - 1, n.row - 1),
                    toOUString(n.value.toString()));
            }
            // The document's factory creates the drawing objects; each rectangle is then placed
            // over its range.
            Reference<css::lang::XMultiServiceFactory> factory(component, UNO_QUERY_THROW);
            for (const RangeSpec& r : spec.shapes) {
                Reference<css::drawing::XShape> shape(
                    factory->createInstance("com.sun.star.drawing.RectangleShape"),
                    UNO_QUERY_THROW);
                placeShape(sheet, shape, r);
            }
            // All images of a sheet show one 32 x 32 PNG, written into a temporary folder and
            // loaded once as a graphic; each image range gets its own graphic object shape.
            if (!spec.images.isEmpty()) {
                QTemporaryDir dir;
                const QString png = dir.filePath("picture.png");
                QImage image(32, 32, QImage::Format_RGB32);
                image.fill(Qt::darkCyan);
                image.save(png);
                auto provider = css::graphic::GraphicProvider::create(office_->context());
                Reference<css::graphic::XGraphic> graphic =
                    provider->queryGraphic(namedArguments({{"URL", Any(fileUrl(png))}}));
                for (const RangeSpec& r : spec.images) {
                    Reference<css::drawing::XShape> shape(
                        factory->createInstance("com.sun.star.drawing.GraphicObjectShape"),
                        UNO_QUERY_THROW);
                    Reference<css::beans::XPropertySet>(shape, UNO_QUERY_THROW)
                        ->setPropertyValue("Graphic", Any(graphic));
                    placeShape(sheet, shape, r);
                }
            }
            // Every chart is placed at B5 with the same size, whatever its range, and named
            // Chart1, Chart2 and so on within its sheet; its data is the one range, made 0-based,
            // on this sheet, with neither column nor row headers.
            Reference<css::table::XTableChartsSupplier> chartsSupplier(sheet, UNO_QUERY_THROW);
            for (int k = 0; k < spec.charts.size(); ++k) {
                const RangeSpec& r = spec.charts[k];
                const css::awt::Point at = cellPosition(sheet, 5, 2);
                Sequence<css::table::CellRangeAddress> source(1);
                source.getArray()[0] =
                    css::table::CellRangeAddress(static_cast<sal_Int16>(i), r.firstCol - 1,
                                                 r.firstRow - 1, r.lastCol - 1, r.lastRow - 1);
                chartsSupplier->getCharts()->addNewByName(
                    toOUString(QStringLiteral("Chart%1").arg(k + 1)),
                    css::awt::Rectangle(at.X, at.Y, 8000, 5000), source, false, false);
            }
            // The sheet is protected with an empty password.
            if (spec.protect) {
                Reference<css::util::XProtectable>(sheet, UNO_QUERY_THROW)->protect("");
            }
        }
        // Named ranges belong to the whole document; each gets A1 of the first sheet as its base
        // address and type 0.
        if (!names.isEmpty()) {
            Reference<css::beans::XPropertySet> docProps(component, UNO_QUERY_THROW);
            Reference<css::sheet::XNamedRanges> named(docProps->getPropertyValue("NamedRanges"),
                                                      UNO_QUERY_THROW);
            for (const NameSpec& n : names) {
                named->addNewByName(toOUString(n.name), toOUString(n.content),
                                    css::table::CellAddress(0, 0, 0), 0);
            }
        }
        // The store filter follows the path's extension; Overwrite lets an existing file be
        // replaced.
        const QString suffix = QFileInfo(path).suffix().toLower();
        auto args = namedArguments({{"FilterName", Any(toOUString(filterForExtension(suffix)))},
                                    {"Overwrite", Any(true)}});
        // With a password the argument list is rebuilt with a third entry: EncryptionData for xlsx
        // and xlsm, Password for any other extension.
        if (!password.isEmpty()) {
            const bool ooxml =
                suffix.startsWith(QLatin1String("xlsx")) || suffix == QLatin1String("xlsm");
            args = namedArguments(
                {{"FilterName", Any(toOUString(filterForExtension(suffix)))},
                 {"Overwrite", Any(true)},
                 // the Office Open XML export encrypts only when given this
                 ooxml ? std::pair<const char*, Any>{"EncryptionData", Any(ooxmlPassword(password))}
                       : std::pair<const char*, Any>{"Password", Any(toOUString(password))}});
        }
        // Stores to the absolute path as a file URL, then closes the document.
        Reference<css::frame::XStorable>(component, UNO_QUERY_THROW)
            ->storeToURL(fileUrl(QFileInfo(path).absoluteFilePath()), args);
        Reference<css::util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
    });
}

QString linkedFile(const QString& formula) {
    static const QRegularExpression link(QStringLiteral("^='(file://[^']*)'#"));
    const QRegularExpressionMatch m = link.match(formula);
    return m.hasMatch() ? QUrl(m.captured(1)).toLocalFile() : QStringLiteral("no link: ") + formula;
}

void WorkbookMaker::makeLinking(const QString& path, SheetSpec sheet, const QStringList& links) {
    const QFileInfo file(path);
    const bool excelBinary = file.suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
    // The office writes only absolute links into an Excel binary workbook: each is written as
    // a stand-in absolute link as long as the one wanted, then overwritten in place.
    QList<std::pair<QByteArray, QByteArray>> replacements;
    for (int i = 0; i < links.size(); ++i) {
        QString target;
        if (excelBinary) {
            const QByteArray held = excelLinkPath(links[i]);
            if (held.size() < 3) {
                throw std::runtime_error("link too short: " + links[i].toStdString());
            }
            target = u'/' + QString(held.size() - 2, QChar(u'j' + i));
            replacements.append({excelLinkPath(target), held});
        } else {
            // Other formats get the real target: a relative link is resolved against the
            // workbook's folder and cleaned, so "../data/other.xls" beside /books/a.xlsx becomes
            // /data/other.xls.
            target = QDir::isAbsolutePath(links[i])
                         ? links[i]
                         : QDir::cleanPath(file.absolutePath() + u'/' + links[i]);
        }
        // Cell A<n> gets a formula reading A1 of Sheet1 in the target's file URL. The spec's own
        // cells stay; one at the same place is written first and then overwritten, since make()
        // writes cells in order.
        sheet.cells.append({i + 1, 1,
                            QStringLiteral("='%1'#$Sheet1.A1")
                                .arg(QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded))});
    }
    make(path, {sheet});
    if (replacements.isEmpty()) {
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) {
        throw std::runtime_error("cannot rewrite " + path.toStdString());
    }
    QByteArray bytes = f.readAll();
    for (const auto& [standIn, held] : replacements) {
        if (bytes.count(standIn) != 1) {
            throw std::runtime_error("link not found once in " + path.toStdString());
        }
        bytes.replace(standIn, held);
    }
    f.seek(0);
    f.write(bytes);
}

// Each cell's text starts with its number format code, looked up by the cell's NumberFormat key,
// followed by these properties in this order, all joined with |, so a cell gives 20 fields. Every
// sheet is read, from its top-left cell.
QList<QList<QStringList>> WorkbookMaker::readFormats(const QString& path, int rows, int columns) {
    static const char* const kProperties[] = {
        "CharFontName",  "CharHeight",     "CharWeight",    "CharPosture",
        "CharUnderline", "CharColor",      "CellBackColor", "IsCellBackgroundTransparent",
        "HoriJustify",   "VertJustify",    "IsTextWrapped", "RotateAngle",
        "ParaIndent",    "CellProtection", "TopBorder",     "BottomBorder",
        "LeftBorder",    "RightBorder",    "CellStyle"};
    QList<QList<QStringList>> all;
    office_->call([&] {
        Reference<css::lang::XComponent> component = office_->desktop()->loadComponentFromURL(
            fileUrl(QFileInfo(path).absoluteFilePath()), "_blank", 0,
            namedArguments({{"Hidden", Any(true)}, {"ReadOnly", Any(true)}}));
        Reference<css::sheet::XSpreadsheetDocument> doc(component, UNO_QUERY_THROW);
        Reference<css::util::XNumberFormats> numberFormats =
            Reference<css::util::XNumberFormatsSupplier>(component, UNO_QUERY_THROW)
                ->getNumberFormats();
        Reference<css::container::XIndexAccess> sheets(doc->getSheets(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
            Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(i), UNO_QUERY_THROW);
            QList<QStringList> sheetFormats;
            for (int r = 0; r < rows; ++r) {
                QStringList row;
                for (int c = 0; c < columns; ++c) {
                    Reference<css::beans::XPropertySet> cell(sheet->getCellByPosition(c, r),
                                                             UNO_QUERY_THROW);
                    sal_Int32 key = 0;
                    cell->getPropertyValue("NumberFormat") >>= key;
                    QStringList parts{propertyText(
                        numberFormats->getByKey(key)->getPropertyValue("FormatString"))};
                    for (const char* name : kProperties) {
                        parts << propertyText(
                            cell->getPropertyValue(rtl::OUString::createFromAscii(name)));
                    }
                    row << parts.join(u'|');
                }
                sheetFormats << row;
            }
            all << sheetFormats;
        }
        Reference<css::util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
    });
    return all;
}

// The per-sheet lists are parallel: index i of cells, shown, chartRanges, fills, noteCount and
// shapeCount all belong to sheet i.
WorkbookMaker::Snapshot WorkbookMaker::read(const QString& path, int probe) {
    Snapshot snap;
    office_->call([&] {
        Reference<css::lang::XComponent> component = office_->desktop()->loadComponentFromURL(
            fileUrl(QFileInfo(path).absoluteFilePath()), "_blank", 0,
            namedArguments({{"Hidden", Any(true)}, {"ReadOnly", Any(true)}}));
        Reference<css::sheet::XSpreadsheetDocument> doc(component, UNO_QUERY_THROW);
        Reference<css::container::XIndexAccess> sheets(doc->getSheets(), UNO_QUERY_THROW);
        snap.sheetCount = sheets->getCount();
        for (int i = 0; i < snap.sheetCount; ++i) {
            Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(i), UNO_QUERY_THROW);
            QList<QStringList> cells;
            QList<QStringList> shown;
            QStringList fills;
            for (int r = 0; r < probe; ++r) {
                QStringList row;
                QStringList shownRow;
                QString fillRow;
                for (int c = 0; c < probe; ++c) {
                    auto cell = sheet->getCellByPosition(c, r);
                    // getFormula gives a formula or a constant's content, and an empty string for
                    // an empty cell; the XText string is what the cell shows, such as a formula's
                    // result.
                    row << toQString(cell->getFormula());
                    shownRow << toQString(
                        Reference<css::text::XText>(cell, UNO_QUERY_THROW)->getString());
                    if (r < kFillProbe && c < kFillProbe) {
                        // transparent starts true, so a value that is not a flag counts as
                        // unfilled, shown as '.'.
                        bool transparent = true;
                        Reference<css::beans::XPropertySet>(cell, UNO_QUERY_THROW)
                            ->getPropertyValue("IsCellBackgroundTransparent") >>= transparent;
                        fillRow += transparent ? u'.' : u'x';
                    }
                }
                cells << row;
                shown << shownRow;
                // fills has only the first kFillProbe rows, each of at most kFillProbe characters.
                if (r < kFillProbe) {
                    fills << fillRow;
                }
            }
            snap.cells << cells;
            snap.shown << shown;
            QStringList chartRanges;
            Reference<css::table::XTableChartsSupplier> chartsSupplier(sheet, UNO_QUERY_THROW);
            Reference<css::container::XIndexAccess> charts(chartsSupplier->getCharts(),
                                                           UNO_QUERY_THROW);
            for (sal_Int32 k = 0; k < charts->getCount(); ++k) {
                Reference<css::table::XTableChart> chart(charts->getByIndex(k), UNO_QUERY_THROW);
                // A chart may give several ranges, so a sheet's list can be longer than its number
                // of charts.
                for (const auto& a : chart->getRanges()) {
                    chartRanges << QStringLiteral("%1:%2-%3:%4")
                                       .arg(a.StartRow)
                                       .arg(a.StartColumn)
                                       .arg(a.EndRow)
                                       .arg(a.EndColumn);
                }
            }
            snap.chartRanges << chartRanges;
            snap.fills << fills;
            Reference<css::sheet::XSheetAnnotationsSupplier> notes(sheet, UNO_QUERY_THROW);
            snap.noteCount << Reference<css::container::XIndexAccess>(notes->getAnnotations(),
                                                                      UNO_QUERY_THROW)
                                  ->getCount();
            // shapeCount counts every object on the sheet's draw page, rectangles and images
            // alike.
            snap.shapeCount << Reference<css::container::XIndexAccess>(drawPage(sheet),
                                                                       UNO_QUERY_THROW)
                                   ->getCount();
        }
        // Named ranges are listed as name=content, in the order getElementNames returns them.
        Reference<css::beans::XPropertySet> docProps(component, UNO_QUERY_THROW);
        Reference<css::sheet::XNamedRanges> named(docProps->getPropertyValue("NamedRanges"),
                                                  UNO_QUERY_THROW);
        Reference<css::container::XNameAccess> byName(named, UNO_QUERY_THROW);
        for (const auto& name : byName->getElementNames()) {
            Reference<css::sheet::XNamedRange> range(byName->getByName(name), UNO_QUERY_THROW);
            snap.names << toQString(name) + u'=' + toQString(range->getContent());
        }
        Reference<css::frame::XModel> model(component, UNO_QUERY_THROW);
        // filter is the filter the office used to load the file, taken from the model's load
        // arguments; it stays empty when none is named FilterName.
        for (const auto& arg : model->getArgs()) {
            if (arg.Name == "FilterName") {
                rtl::OUString f;
                arg.Value >>= f;
                snap.filter = toQString(f);
            }
        }
        Reference<css::util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
    });
    return snap;
}
