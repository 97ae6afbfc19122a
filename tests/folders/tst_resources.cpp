// The files the build puts beside the program: pointer pictures, skin, icons and samples.

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include "folders/FileListing.h"
#include "folders/FilePresence.h"

namespace {

// The program folder: the tests are built into the same folder as the program.
QString besideProgram(const QString& relative) {
    return QCoreApplication::applicationDirPath() + u'/' + relative;
}

}  // namespace

class TestResources : public QObject {
    Q_OBJECT

  private slots:
    void handCursorPointsWithItsFingertip();
    void dragIcon();
    void skinIsAStyleSheetQtAccepts();
    void applicationIcon_data();
    void applicationIcon();
    void samplesBesideProgram();
};

void TestResources::handCursorPointsWithItsFingertip() {
    const QString path = besideProgram(QStringLiteral("HAND-M.CUR"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A cursor file (type 2) keeps its hotspot in the first entry, little-endian.
    QCOMPARE(bytes.mid(0, 6), QByteArray("\0\0\2\0\1\0", 6));
    const int hotX = quint8(bytes[10]) | quint8(bytes[11]) << 8;
    const int hotY = quint8(bytes[12]) | quint8(bytes[13]) << 8;

    const QImage image(path);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(hotX, hotY)), 255);
    // Nothing of the drawing lies above the hotspot row: it is the tip.
    for (int y = 0; y < hotY; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QVERIFY2(qAlpha(image.pixel(x, y)) <= 128,
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
    const QCursor cursor(QPixmap::fromImage(image), hotX, hotY);
    QCOMPARE(cursor.hotSpot(), QPoint(hotX, hotY));
    // Transparent around the hand, so it shows on any background.
    QCOMPARE(qAlpha(image.pixel(0, 31)), 0);
    QCOMPARE(qAlpha(image.pixel(31, 0)), 0);
}

void TestResources::dragIcon() {
    const QImage image(besideProgram(QStringLiteral("drag.ico")));
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(32, 32));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(16, 16)), 255);
}

void TestResources::skinIsAStyleSheetQtAccepts() {
    QFile file(besideProgram(QStringLiteral("x/o.cjs")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("style ?sheet"),
                                            QRegularExpression::CaseInsensitiveOption));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));

    QPushButton button(QStringLiteral("Start Reducing"));
    QProgressBar bar;
    QTreeWidget list;
    button.ensurePolished();
    bar.ensurePolished();
    list.ensurePolished();
    QVERIFY(button.font().bold());
    QCOMPARE(button.font().families().value(0), QStringLiteral("Arial"));
    QVERIFY(bar.isTextVisible());
    qApp->setStyleSheet(QString());
}

void TestResources::applicationIcon_data() {
    QTest::addColumn<int>("size");
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QTest::addRow("%d", size) << size;
    }
}

void TestResources::applicationIcon() {
    QFETCH(int, size);
    const QString name = QStringLiteral(":/icons/quillmarsh-%1.png").arg(size);
    const QImage image(name);
    QVERIFY2(!image.isNull(), qPrintable(name));
    QCOMPARE(image.size(), QSize(size, size));
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    QIcon icon;
    icon.addFile(name);
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(size, size)});
}

void TestResources::samplesBesideProgram() {
    // What the first start records: every file of the samples folder.
    const QString folder = besideProgram(QStringLiteral("Samples"));
    const QStringList names = ListFiles(folder, QStringLiteral("*.*"));
    QCOMPARE(names, (QStringList{"Budget.ods", "Inventory.xls", "Quarterly Sales.xlsx",
                                 "Staff Hours.xlsx"}));
    for (const QString& name : names) {
        QVERIFY(FileIsPresent(folder + u'/' + name));
        // Bloated on purpose: reducing them must make a visible difference.
        QVERIFY2(QFileInfo(folder + u'/' + name).size() > 100 * 1024, qPrintable(name));
    }
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
