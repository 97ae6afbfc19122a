#include "widgets/ApplicationIcon.h"

#include <QFile>

namespace {
// Sizes of the application icon compiled into the program.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
}  // namespace

QIcon ApplicationIcon() {
    QIcon icon;
    for (const int size : kIconSizes) {
        const QString file = QStringLiteral(":/icons/quillmarsh-%1.png").arg(size);
        if (QFile::exists(file)) {
            icon.addFile(file, QSize(size, size));
        }
    }
    return icon;
}
