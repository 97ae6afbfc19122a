#include "reduce/engines/libreoffice/LibreOfficeWorkbook.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cstdio>
#include <cstring>
#include <optional>

#include "reduce/engines/libreoffice/LibreOfficeWorksheet.h"
#include "reduce/engines/libreoffice/OfficeDocument.h"
#include "reduce/engines/libreoffice/UnoStrings.h"
#include "shell/FileCopy.h"

namespace lo {

namespace {

// Excel 4, 5 and 95 workbooks are read but cannot be written: they are saved in the Excel 97
// format that took over from them, under the same extension.
std::optional<QString> writableSuccessor(const QString& filter) {
    static const QStringList old = {QStringLiteral("MS Excel 4.0"),
                                    QStringLiteral("MS Excel 5.0/95"),
                                    QStringLiteral("MS Excel 95")};
    for (const QString& name : old) {
        if (filter == name) {
            return QStringLiteral("MS Excel 97");
        }
        if (filter == name + QStringLiteral(" Vorlage/Template")) {
            return QStringLiteral("MS Excel 97 Vorlage/Template");
        }
    }
    return std::nullopt;
}

}  // namespace

using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

LoWorkbook::LoWorkbook(std::shared_ptr<OfficeProcess> office,
                       Reference<css::lang::XComponent> document, QString folder)
    : office_(std::move(office)), document_(std::move(document)), folder_(std::move(folder)) {}

int LoWorkbook::worksheetCount() {
    return office_->call<int>([&] { return sheets()->getCount(); });
}

std::unique_ptr<Worksheet> LoWorkbook::worksheet(int index) {
    Reference<css::sheet::XSpreadsheet> sheet;
    Reference<css::beans::XPropertySet> defaultStyle;
    office_->call([&] {
        auto all = sheets();
        if (index < 1 || index > all->getCount()) {
            throw AutomationError(QStringLiteral("The workbook has no worksheet %1.").arg(index));
        }
        sheet.set(all->getByIndex(index - 1), UNO_QUERY_THROW);
        Reference<css::style::XStyleFamiliesSupplier> families(document_, UNO_QUERY_THROW);
        Reference<css::container::XNameAccess> cellStyles(
            families->getStyleFamilies()->getByName("CellStyles"), UNO_QUERY_THROW);
        defaultStyle.set(cellStyles->getByName("Default"), UNO_QUERY_THROW);
    });
    return std::make_unique<LoWorksheet>(office_, sheet, defaultStyle);
}

void LoWorkbook::saveAs(const QString& path) {
    const QString target = QFileInfo(path).absoluteFilePath();
    const QFileInfo folder(QFileInfo(target).absolutePath());
    if (!folder.isDir()) {
        // The office would make the missing folders; a save writes the one file only.
        throw AutomationError(
            QStringLiteral("The folder %1 does not exist.").arg(folder.filePath()));
    }
    if (QFileInfo(target).isDir()) {
        throw AutomationError(QStringLiteral("%1 is a folder, not a file path.").arg(target));
    }
    // Stored in the office's private folder first and then moved into place: whatever fails or
    // is killed on the way, the target never holds a partial file, and any lock the office
    // takes for it stays private. It goes beside the private copy the workbook was loaded from:
    // the office writes links relative to where it stores, so relative links come back as the
    // source held them.
    const QString suffix = QFileInfo(target).suffix();
    const QString stored =
        office_->privatePath(folder_ + QStringLiteral("/saved-%1").arg(++saves_) +
                             (suffix.isEmpty() || suffix.size() > 8 ? QString() : u'.' + suffix));
    savedFormatNote_.clear();
    office_->call([&] {
        rtl::OUString filter = filterOf(document_);
        if (filter.isEmpty()) {
            throw AutomationError(
                QStringLiteral("The workbook's file format is not known, so it cannot be saved "
                               "in it."));
        }
        if (const auto successor = writableSuccessor(toQString(filter))) {
            filter = toOUString(*successor);
            savedFormatNote_ = QStringLiteral(
                "saved in the Excel 97-2003 format (.xls), which every Excel since 97 opens: "
                "LibreOffice cannot write the Excel 4, 5 or 95 format it was in");
        }
        Reference<css::frame::XStorable> storable(document_, UNO_QUERY_THROW);
        storable->storeToURL(fileUrl(stored), namedArguments({{"FilterName", Any(filter)},
                                                              {"Overwrite", Any(true)}}));
    });
    if (::rename(QFile::encodeName(stored).constData(), QFile::encodeName(target).constData()) !=
        0) {
        const int error = errno;
        if (error != EXDEV) {
            QFile::remove(stored);
            throw AutomationError(QStringLiteral("%1 could not be written: %2")
                                      .arg(target, QString::fromLocal8Bit(std::strerror(error))));
        }
        // Another file system: copied beside the target and renamed over it.
        try {
            copyFileReplacing(stored, target);
        } catch (const DescribedError& e) {
            QFile::remove(stored);
            throw AutomationError(e.description());
        }
        QFile::remove(stored);
    }
}

void LoWorkbook::close() noexcept {
    try {
        office_->call([&] {
            Reference<css::util::XCloseable> closeable(document_, UNO_QUERY);
            if (closeable.is()) {
                closeable->close(true);
            }
        });
    } catch (...) {
    }
    document_.clear();
}

Reference<css::container::XIndexAccess> LoWorkbook::sheets() {
    Reference<css::sheet::XSpreadsheetDocument> doc(document_, UNO_QUERY_THROW);
    return Reference<css::container::XIndexAccess>(doc->getSheets(), UNO_QUERY_THROW);
}

}  // namespace lo
