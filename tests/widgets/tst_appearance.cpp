/*
 * Tests how the program colours its windows and applies its skin: where the skin file sits beside
 * the program, which entries count as a skin, and what ApplyPlainBackground, ApplySkin and
 * ApplyButtonFaceColor do to palettes and to the application's style sheet. Every test calls
 * ApplyPlainBackground before ApplySkin or ApplyButtonFaceColor. All the tests share one temporary
 * program folder, programDir_. init removes its "x" subfolder so each test starts without a skin.
 * init and cleanup both clear the style sheet, because it belongs to the whole application and
 * would otherwise carry over into the next test.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "folders/WithoutAccessOverride.h"
#include "shell/DescribedError.h"
#include "widgets/Appearance.h"

namespace {
const QByteArray kSheet = "QPushButton { color: #123456; }";

QColor background(const QWidget& widget) { return widget.palette().color(QPalette::Window); }
}  // namespace

class TestAppearance : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir programDir_;
    // The same "x/o.cjs" layout that skinPathBesideProgram expects SkinFilePath to build from a
    // program folder.
    QString skinPath() const { return programDir_.filePath(QStringLiteral("x/o.cjs")); }

    void writeSkin(const QByteArray& content) {
        // A failed QVERIFY here returns only from writeSkin; the failure is still recorded, but
        // the calling test carries on.
        QVERIFY(QDir(programDir_.path()).mkpath(QStringLiteral("x")));
        QFile file(skinPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

  private slots:
    void init() {
        QDir(programDir_.filePath(QStringLiteral("x"))).removeRecursively();
        qApp->setStyleSheet(QString());
    }
    void cleanup() { qApp->setStyleSheet(QString()); }

    void skinPathBesideProgram() {
        QCOMPARE(SkinFilePath(QStringLiteral("/opt/quillmarsh")),
                 QStringLiteral("/opt/quillmarsh/x/o.cjs"));
    }

    void withoutSkinTheWindowStaysWhite() {
        QWidget window;
        ApplyPlainBackground(&window);
        // With no skin file present, ApplySkin must keep the white plain background and set no
        // style sheet.
        ApplySkin(&window, programDir_.path());
        QCOMPARE(background(window), QColor(Qt::white));
        QVERIFY(window.autoFillBackground());
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    void skinGivesButtonFaceAndStyleSheet() {
        writeSkin(kSheet);
        QWidget window;
        ApplyPlainBackground(&window);
        auto* button = new QPushButton(QStringLiteral("Go"), &window);
        ApplySkin(&window, programDir_.path());
        QCOMPARE(background(window), ButtonFaceColor());
        // Without this check the comparison above would also pass if the button-face colour were
        // white.
        QVERIFY(ButtonFaceColor() != QColor(Qt::white));
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(kSheet));
        // Push buttons keep drawing themselves.
        QVERIFY(!button->autoFillBackground());
    }

    // Each row makes one kind of entry at a path named like the skin: an ordinary file, a folder
    // of that name, a dot-prefixed file, or nothing at all.
    void onlyAnOrdinaryFileIsASkin_data() {
        QTest::addColumn<QString>("entry");  // what lies at a path named like the skin
        QTest::addColumn<bool>("present");
        QTest::newRow("file") << "file" << true;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("hidden file") << "hidden" << false;
        QTest::newRow("nothing") << "none" << false;
    }
    void onlyAnOrdinaryFileIsASkin() {
        QFETCH(QString, entry);
        QFETCH(bool, present);
        QTemporaryDir dir;
        const QString name =
            entry == QLatin1String("hidden") ? QStringLiteral(".o.cjs") : QStringLiteral("o.cjs");
        const QString path = dir.filePath(name);
        if (entry == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else if (entry != QLatin1String("none")) {
            QFile file(path);
            // Opening the file for writing creates it empty, so even an empty ordinary file must
            // count as a skin.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(SkinFileIsPresent(path), present);
    }

    void unreadableSkinFailsAfterTheColours() {
        writeSkin(kSheet);
        // With every permission cleared the skin cannot be read, and ApplySkin has to report this
        // with a DescribedError.
        QVERIFY(QFile::setPermissions(skinPath(), QFileDevice::Permissions()));
        QWidget window;
        ApplyPlainBackground(&window);
        {
            WithoutAccessOverride noOverride;
            QVERIFY_THROWS_EXCEPTION(DescribedError, ApplySkin(&window, programDir_.path()));
        }
        // The throw comes after the colours were set: the window already has the button-face
        // colour, but no style sheet was applied.
        QCOMPARE(background(window), ButtonFaceColor());
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    void buttonFaceReachesPlainControlsOnly() {
        QWidget window;
        ApplyPlainBackground(&window);
        auto* frame = new QGroupBox(&window);
        // The label sits inside the group box, so the colour must reach nested controls as well as
        // direct children; the group box is checked too.
        QWidget* plain[] = {new QLabel(frame), new QCheckBox(&window), new QRadioButton(&window),
                            frame};
        auto* button = new QPushButton(&window);
        ApplyButtonFaceColor(&window);
        QCOMPARE(background(window), ButtonFaceColor());
        for (QWidget* control : plain) {
            QCOMPARE(background(*control), ButtonFaceColor());
            QVERIFY(control->autoFillBackground());
        }
        // Push buttons are left out, so they keep drawing their own face.
        QVERIFY(!button->autoFillBackground());
    }
};

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
