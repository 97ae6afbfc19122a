// Where the program finds its resources: beside itself in a build folder, in the data folder
// when installed; and the home page that comes from them.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "shell/HomePage.h"
#include "shell/ProductSettings.h"
#include "shell/ResourceFolder.h"

class TestResourceFolder : public QObject {
    Q_OBJECT

  private slots:
    void installedLayoutUsesTheDataFolder() {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/bin")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/share/quillmarsh")));
        // Unpacked anywhere, the installed tree finds its own data folder.
        QCOMPARE(resourceFolder(root.filePath(QStringLiteral("usr/bin"))),
                 root.filePath(QStringLiteral("usr/share/quillmarsh")));
    }

    void buildFolderUsesItself() {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("build/Samples")));
        QCOMPARE(resourceFolder(root.filePath(QStringLiteral("build"))),
                 root.filePath(QStringLiteral("build")));
    }

    // A file where the data folder would be is not a data folder.
    void fileInPlaceOfTheDataFolder() {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/bin")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/share")));
        QFile file(root.filePath(QStringLiteral("usr/share/quillmarsh")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(resourceFolder(root.filePath(QStringLiteral("usr/bin"))),
                 root.filePath(QStringLiteral("usr/bin")));
    }

    void homePageIsTheGuideUnlessTheBuildNamesAnAddress() {
        if (*kHomePageSetting != 0) {
            QCOMPARE(homePageUrl(QStringLiteral("/nowhere")),
                     QUrl(QString::fromUtf8(kHomePageSetting)));
            return;
        }
        QTemporaryDir folder;
        QCOMPARE(homePageUrl(folder.path()), QUrl());
        QFile guide(folder.filePath(QStringLiteral("guide.html")));
        QVERIFY(guide.open(QIODevice::WriteOnly));
        guide.close();
        const QUrl url = homePageUrl(folder.path());
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        QCOMPARE(url.toLocalFile(), folder.filePath(QStringLiteral("guide.html")));
    }
};

QTEST_MAIN(TestResourceFolder)
#include "tst_resourcefolder.moc"
