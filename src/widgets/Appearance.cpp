/*
 * Optional skinning and plain colouring of a window. When the skin file is present, the window and
 * its radio buttons, check boxes, group boxes and labels are given the palette's button colour,
 * and the file's text becomes the style sheet of the whole application. ApplyPlainBackground
 * paints the window white instead. Every colour is set through a widget's own palette with
 * background filling turned on.
 */
#include "widgets/Appearance.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QWidget>

#include "shell/DescribedError.h"

namespace {

// Without auto-fill a child widget does not paint its Window role, so the colour set in the
// palette would not show.
void paintBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Only these kinds of control show the window's surface colour; the others keep their own.
bool isPlainControl(const QWidget* widget) {
    return qobject_cast<const QRadioButton*>(widget) || qobject_cast<const QCheckBox*>(widget) ||
           qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QLabel*>(widget);
}

void paintWindowAndPlainControls(QWidget* window) {
    const QColor face = ButtonFaceColor();
    paintBackground(window, face);
    // findChildren searches the whole tree, so controls inside frames are painted too; widgets
    // created after this call keep their own colours.
    const auto children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (isPlainControl(child)) {
            paintBackground(child, face);
        }
    }
}

}  // namespace

QString SkinFilePath(const QString& programFolder) {
    return programFolder + QStringLiteral("/x/o.cjs");
}

bool SkinFileIsPresent(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && !info.isHidden();
}

QColor ButtonFaceColor() { return QApplication::palette().color(QPalette::Button); }

void ApplyPlainBackground(QWidget* window) { paintBackground(window, Qt::white); }

void ApplySkin(QWidget* window, const QString& programFolder) {
    const QString path = SkinFilePath(programFolder);
    if (!SkinFileIsPresent(path)) {
        return;
    }
    // The colours go on before the file is opened, so the throw below still leaves them in place.
    paintWindowAndPlainControls(window);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw DescribedError(
            QStringLiteral("The skin %1 could not be loaded: %2").arg(path, file.errorString()));
    }
    // The bytes are read as UTF-8. An application style sheet set this way replaces any earlier
    // one rather than adding to it.
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

void ApplyButtonFaceColor(QWidget* window) { paintWindowAndPlainControls(window); }
