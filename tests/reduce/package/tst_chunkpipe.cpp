// The pipe that runs a maker of bytes on a thread of its own: every byte in order, whatever the
// sizes on either side; the maker's error after its bytes; and a reader that stops early frees
// the maker, however far ahead it is.

#include <QDir>
#include <QtTest>

#include "reduce/package/ChunkPipe.h"
#include "reduce/package/PackageErrors.h"
#include "support/ThreadCount.h"

using package::ChunkPipe;

namespace {

// The byte at a position of the made stream: a pattern that a lost or repeated piece breaks.
char byteAt(std::size_t at) { return char('a' + (at * 7 + at / 251) % 26); }

}  // namespace

class TestChunkPipe : public QObject {
    Q_OBJECT

  private slots:
    // The maker makes total bytes in pieces of at most piece, then ends or fails; the reader
    // reads in pieces of its own.
    void passesEveryByteThenTheEnd_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("readSize");
        QTest::addColumn<bool>("fails");
        QTest::newRow("nothing") << 0 << 100 << 64 << false;
        QTest::newRow("reads smaller than the pieces") << 100000 << 4096 << 1000 << false;
        QTest::newRow("reads larger than the pieces") << 100000 << 777 << 65536 << false;
        QTest::newRow("many times the buffers in flight") << 3000000 << 65536 << 8192 << false;
        QTest::newRow("the maker fails after many buffers") << 3000000 << 65536 << 8192 << true;
        QTest::newRow("the maker fails at once") << 0 << 100 << 64 << true;
    }
    void passesEveryByteThenTheEnd() {
        QFETCH(int, total);
        QFETCH(int, piece);
        QFETCH(int, readSize);
        QFETCH(bool, fails);
        std::size_t made = 0;
        ChunkPipe pipe(
            [&](char* data, std::size_t size) -> std::size_t {
                const std::size_t n =
                    std::min({size, std::size_t(piece), std::size_t(total) - made});
                if (n == 0 && fails) {
                    throw package::PackageDamaged(QStringLiteral("The part x is damaged."));
                }
                for (std::size_t i = 0; i < n; ++i) data[i] = byteAt(made + i);
                made += n;
                return n;
            },
            65536, 3);
        QByteArray buffer(readSize, '\0');
        std::size_t read = 0;
        QString error;
        try {
            while (const std::size_t n = pipe.read(buffer.data(), buffer.size())) {
                for (std::size_t i = 0; i < n; ++i) {
                    if (buffer[qsizetype(i)] != byteAt(read + i)) {
                        QFAIL(qPrintable(QStringLiteral("wrong byte at %1").arg(read + i)));
                    }
                }
                read += n;
            }
        } catch (const package::PackageDamaged& e) {
            error = e.description();
        }
        QCOMPARE(read, std::size_t(total));
        QCOMPARE(error, fails ? QStringLiteral("The part x is damaged.") : QString());
        if (!fails) QCOMPARE(pipe.read(buffer.data(), buffer.size()), std::size_t(0));
    }

    // A reader that leaves after a little, or none, of an endless stream: the maker is stopped
    // at its next buffer and joined.
    void aReaderThatStopsEarlyStopsTheMaker_data() {
        QTest::addColumn<int>("readFirst");
        QTest::newRow("without reading") << 0;
        QTest::newRow("after one byte") << 1;
        QTest::newRow("after many buffers") << 1000000;
    }
    void aReaderThatStopsEarlyStopsTheMaker() {
        QFETCH(int, readFirst);
        const qsizetype threadsBefore = settledThreadCount();
        {
            ChunkPipe pipe(
                [](char* data, std::size_t size) {
                    std::memset(data, 'x', size);
                    return size;
                },
                4096, 2);
            QByteArray buffer(readFirst, '\0');
            qsizetype read = 0;
            while (read < readFirst) {
                read += qsizetype(pipe.read(buffer.data() + read, std::size_t(readFirst - read)));
            }
        }
        QCOMPARE(settledThreadCount(), threadsBefore);
    }
};

QTEST_GUILESS_MAIN(TestChunkPipe)
#include "tst_chunkpipe.moc"
