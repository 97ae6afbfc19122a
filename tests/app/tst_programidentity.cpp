// The names the desktop matches the running windows by agree with the installed desktop entry.

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QTest>

#include "app/ProgramIdentity.h"

class TestProgramIdentity : public QObject {
    Q_OBJECT

  private slots:
    void namesMatchTheDesktopEntry() {
        setProgramIdentity();
        // Wayland's application id is the entry's name; X11's window class is the application
        // name, which the entry names as StartupWMClass.
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("com.tallowick.quillmarsh"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("quillmarsh"));

        const QString entry = QStringLiteral(QUILLMARSH_DESKTOP_ENTRY);
        QVERIFY2(QFile::exists(entry), qPrintable(entry));
        QCOMPARE(QFileInfo(entry).fileName(),
                 QGuiApplication::desktopFileName() + QStringLiteral(".desktop"));
        QSettings desktop(entry, QSettings::IniFormat);
        QCOMPARE(desktop.value(QStringLiteral("Desktop Entry/StartupWMClass")).toString(),
                 QCoreApplication::applicationName());
    }
};

QTEST_MAIN(TestProgramIdentity)
#include "tst_programidentity.moc"
