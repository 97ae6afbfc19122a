/*
 * Keeps the list of sample workbooks in the settings in scrambled form. RecordSampleFiles lists
 * the Samples folder, joins the paths with '|' and scrambles them with kSampleKey. LoadSampleFiles
 * reverses this, adds the paths still present and offers to open the folder. ScrambleText and
 * UnscrambleText share walk and differ only in how a byte is combined with a key byte.
 */
#include "filelist/SampleFiles.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

#include "filelist/FileList.h"
#include "folders/FileListing.h"
#include "shell/DescribedError.h"
#include "shell/SettingsStore.h"
#include "shell/SharedUtilities.h"
#include "shell/ShellDialogs.h"

namespace {

constexpr int kHighestCode = 255;
constexpr QChar kPathSeparator = u'|';

// The cipher's walk over the bytes, with the step that combines a byte with a key byte.
template <typename Combine>
QByteArray walk(const QByteArray& bytes, const QString& key, Combine combine) {
    const QByteArray keyBytes = key.toUtf8();
    // An empty key would make the modulo below divide by zero, so it is refused before any byte is
    // read.
    if (keyBytes.isEmpty()) {
        throw DescribedError(QStringLiteral("The key is empty."));
    }
    QByteArray result;
    result.reserve(bytes.size());
    qsizetype p = 0;
    for (const char byte : bytes) {
        // Lets the event loop run once per byte, so a long text does not freeze the window.
        QCoreApplication::processEvents();
        const int c = static_cast<uchar>(byte);
        const int k = static_cast<uchar>(keyBytes.at(p));
        p = (p + 1) % keyBytes.size();
        result.append(static_cast<char>(combine(c, k)));
    }
    return result;
}

}  // namespace

QString SampleFolderPath(const QString& programFolder) {
    return programFolder + QStringLiteral("/Samples");
}

QString sampleFolderQuestionText() {
    return QStringLiteral(
        "Would you like this software to open the folder where these sample files are stored (so "
        "that you can view them before working with them)?");
}

QString ScrambleText(const QString& text, const QString& key) {
    const QByteArray scrambled = walk(text.toUtf8(), key, [](int c, int k) {
        const int v = c + k;
        // Sums above 255 wrap to 1 and up rather than to 0. Byte 200 with key byte 100 gives 300,
        // stored as 45; UnscrambleText then computes 45 minus 100, which is -55, plus 255, giving
        // back 200.
        return v > kHighestCode ? v - kHighestCode : v;
    });
    // Latin-1 maps each byte to exactly one character, so the scrambled bytes survive as text and
    // toLatin1 recovers them unchanged.
    return QString::fromLatin1(scrambled);
}

QString UnscrambleText(const QString& text, const QString& key) {
    const QByteArray plain = walk(text.toLatin1(), key, [](int c, int k) {
        const int v = c - k;
        return v < 1 ? v + kHighestCode : v;
    });
    return QString::fromUtf8(plain);
}

void RecordSampleFiles(const QString& programFolder, SettingsStore& settings) {
    const QString folder = SampleFolderPath(programFolder);
    QStringList paths;
    for (const QString& name : ListFiles(folder, QStringLiteral("*.*"))) {
        paths.append(folder + u'/' + name);
    }
    settings.write(Setting::Snapshot,
                   ScrambleText(paths.join(kPathSeparator), QString::fromLatin1(kSampleKey)));
}

void LoadSampleFiles(FileList& list, const QString& programFolder, SettingsStore& settings,
                     ShellDialogs& dialogs) {
    const QString recorded =
        UnscrambleText(settings.read(Setting::Snapshot), QString::fromLatin1(kSampleKey));
    // An empty record gives no paths at all, instead of one empty path.
    const QStringList paths = recorded.isEmpty() ? QStringList() : recorded.split(kPathSeparator);
    for (const QString& path : paths) {
        if (FileExists(path) && !ListContainsText(list, path)) {
            list.append(path);
        }
    }
    if (dialogs.messageBox(sampleFolderQuestionText(), MessageButtons::YesNo, MessageIcon::None) ==
        MessageAnswer::Yes) {
        // The file manager opens the folder; whether it can is not examined.
        dialogs.openUrl(QUrl::fromLocalFile(SampleFolderPath(programFolder) + u'/'));
    }
}
