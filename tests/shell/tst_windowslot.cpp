// The numbers that keep the windows of several running copies of the program apart.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "shell/WindowSlot.h"

class TestWindowSlot : public QObject {
    Q_OBJECT

  private slots:
    void eachCopyTakesTheLowestFreeNumber() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto first = std::make_unique<WindowSlot>(folder.path());
        auto second = std::make_unique<WindowSlot>(folder.path());
        WindowSlot third(folder.path());
        QCOMPARE(first->number(), 0);
        QCOMPARE(second->number(), 1);
        QCOMPARE(third.number(), 2);

        // The second copy ends: the next start takes its place, not a fourth one.
        second.reset();
        QVERIFY(!QFile::exists(windowSlotFile(folder.path(), 1)));
        QCOMPARE(WindowSlot(folder.path()).number(), 1);

        // Released early (the program ends without destructors): the file goes at once.
        first->release();
        QVERIFY(!QFile::exists(windowSlotFile(folder.path(), 0)));
        QCOMPARE(WindowSlot(folder.path()).number(), 0);
    }

    // A copy that has run for an hour still holds its number.
    void anOldLockOfARunningCopyIsKept() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        WindowSlot first(folder.path());
        QFile file(windowSlotFile(folder.path(), 0));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
        QVERIFY(file.setFileTime(anHourAgo, QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(WindowSlot(folder.path()).number(), 1);
    }

    // A copy that was killed left its lock file: the number is free again.
    void theLockOfAnEndedCopyIsTakenOver() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QByteArray content;
        {
            QLockFile model(folder.filePath(QStringLiteral("model.lock")));
            QVERIFY(model.lock());
            QFile file(model.fileName());
            QVERIFY(file.open(QIODevice::ReadOnly));
            content = file.readAll();
        }
        QProcess ended;
        ended.start(QStringLiteral("/bin/true"));
        QVERIFY(ended.waitForStarted());
        const QByteArray deadPid = QByteArray::number(ended.processId());
        QVERIFY(ended.waitForFinished());
        content = deadPid + content.mid(content.indexOf('\n'));
        QFile left(windowSlotFile(folder.path(), 0));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write(content);
        left.close();

        QCOMPARE(WindowSlot(folder.path()).number(), 0);
    }

    void everyNumberHeldGivesTheFirst() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        std::vector<std::unique_ptr<WindowSlot>> held;
        for (int i = 0; i < WindowSlot::kSlots; ++i) {
            held.push_back(std::make_unique<WindowSlot>(folder.path()));
            QCOMPARE(held.back()->number(), i);
        }
        QCOMPARE(WindowSlot(folder.path()).number(), 0);
    }

    void anUnusableFolderGivesTheFirst() {
        QCOMPARE(WindowSlot(QStringLiteral("/nonexistent/folder")).number(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWindowSlot)
#include "tst_windowslot.moc"
