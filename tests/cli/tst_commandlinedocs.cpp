// The user guide and the manual page describe every option that quillmarsh-reduce --help lists.

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "cli/CommandLineOptions.h"

namespace {

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("cannot read %s", qPrintable(path));
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The options --help lists at the start of its lines ("  -o, --output-folder DIR").
QStringList optionsOfHelp() {
    QStringList listed;
    const QRegularExpression option(QStringLiteral("^  (-\\w)?(?:, |    )?(--[\\w-]*)?"),
                                    QRegularExpression::MultilineOption);
    for (const auto& match : option.globalMatch(commandLineUsage())) {
        for (int group : {1, 2}) {
            if (!match.captured(group).isEmpty()) {
                listed << match.captured(group);
            }
        }
    }
    return listed;
}

// The option as a word of its own: "-o" is not found in "-output" nor "--jobs" in "--jobsx".
bool namesOption(const QString& text, const QString& option) {
    const QRegularExpression word(QStringLiteral("(?<![\\w-])") +
                                  QRegularExpression::escape(option) +
                                  QStringLiteral("(?![\\w-])"));
    return word.match(text).hasMatch();
}

}  // namespace

class TestCommandLineDocs : public QObject {
    Q_OBJECT

  private slots:
    void everyOptionIsDocumented_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("text");
        QTest::newRow("user guide")
            << "guide.html.in" << readText(QStringLiteral(QUILLMARSH_GUIDE_SOURCE));
        // The manual page escapes every hyphen: "\-\-jobs".
        QTest::newRow("manual page") << "quillmarsh-reduce.1.in"
                                     << readText(QStringLiteral(QUILLMARSH_MANUAL_SOURCE))
                                            .replace(QStringLiteral("\\-"), QStringLiteral("-"));
    }
    void everyOptionIsDocumented() {
        QFETCH(QString, document);
        QFETCH(QString, text);
        QVERIFY(!text.isEmpty());
        const QStringList options = optionsOfHelp();
        QVERIFY(options.contains(QStringLiteral("--output-folder")));  // the list was read
        QStringList missing;
        for (const QString& option : options) {
            if (!namesOption(text, option)) {
                missing << option;
            }
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(document + QStringLiteral(" lacks ") + missing.join(u' ')));
    }
};

QTEST_APPLESS_MAIN(TestCommandLineDocs)
#include "tst_commandlinedocs.moc"
