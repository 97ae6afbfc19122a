// Deflating in blocks on several threads: what comes out inflates to exactly what went in, as
// one raw deflate stream, whatever the length and the number of threads; each block is primed
// with the data before it; a failure to get the data comes out of read().

#include <zlib.h>

#include <QRandomGenerator>
#include <QtTest>
#include <stdexcept>

#include "reduce/package/BlockDeflater.h"

using package::BlockDeflater;

namespace {

// A fill that hands out data in pieces of at most piece bytes.
BlockDeflater::Fill fillFrom(const QByteArray& data, std::size_t piece) {
    return [data, piece, at = std::size_t(0)](char* out, std::size_t size) mutable {
        const std::size_t n = std::min({size, piece, std::size_t(data.size()) - at});
        std::memcpy(out, data.constData() + at, n);
        at += n;
        return n;
    };
}

QByteArray readAll(BlockDeflater& deflater) {
    QByteArray out;
    char buffer[7000];
    while (const std::size_t n = deflater.read(buffer, sizeof buffer)) {
        out.append(buffer, qsizetype(n));
    }
    return out;
}

// Raw inflate, as a zip reader does; empty with ok false when the stream is not whole.
QByteArray inflateRaw(const QByteArray& deflated, bool& ok) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.constData()));
    z.avail_in = uInt(deflated.size());
    char buffer[1 << 16];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    ok = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
}

QByteArray sampleData(int size) {
    // Text-like rows with numbers: compressible, and different everywhere.
    QByteArray data;
    for (int r = 1; data.size() < size; ++r) {
        data += "<row r=\"" + QByteArray::number(r) + "\"><c><v>" +
                QByteArray::number(r * 7919 % 100003) + "</v></c></row>";
    }
    data.truncate(size);
    return data;
}

}  // namespace

class TestBlockDeflater : public QObject {
    Q_OBJECT

  private slots:
    void inflatesToWhatWentIn_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("threads");
        QTest::newRow("nothing") << 0 << 2;
        QTest::newRow("less than a block") << 100 << 2;
        QTest::newRow("exactly two blocks") << 2 * 40000 << 2;
        QTest::newRow("many blocks, one thread") << 1000000 << 1;
        QTest::newRow("many blocks, three threads") << 1000001 << 3;
    }
    void inflatesToWhatWentIn() {
        QFETCH(int, size);
        QFETCH(int, threads);
        const QByteArray data = sampleData(size);
        BlockDeflater deflater(fillFrom(data, 5000), 6, threads, 40000);
        const QByteArray deflated = readAll(deflater);
        bool ok = false;
        QCOMPARE(inflateRaw(deflated, ok), data);
        QVERIFY(ok);
        QCOMPARE(deflater.length(), std::uint64_t(size));
        QCOMPARE(deflater.crc(),
                 std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.constData()),
                                     uInt(data.size()))));
        QCOMPARE(deflater.read(nullptr, 0), std::size_t(0));
    }

    // 20 KB of noise over and over, in blocks of 40,000 bytes: primed with the 32 KB before it,
    // every block after the first finds its bytes there and costs next to nothing.
    void blocksArePrimedWithTheDataBefore() {
        QByteArray noise(20000, Qt::Uninitialized);
        QRandomGenerator random(7);
        for (char& c : noise) c = char(random.bounded(256));
        const QByteArray data = noise.repeated(20);
        BlockDeflater deflater(fillFrom(data, 1 << 20), 6, 2, 40000);
        const QByteArray deflated = readAll(deflater);
        bool ok = false;
        QCOMPARE(inflateRaw(deflated, ok), data);
        QVERIFY(ok);
        QVERIFY2(deflated.size() < 25000, QByteArray::number(deflated.size()).constData());
    }

    void aFailureToGetTheDataComesOut() {
        const QByteArray data = sampleData(300000);
        BlockDeflater deflater(
            [inner = fillFrom(data, 10000), given = std::size_t(0)](char* out,
                                                                    std::size_t size) mutable {
                if (given >= 150000) throw std::runtime_error("The part went away.");
                const std::size_t n = inner(out, size);
                given += n;
                return n;
            },
            6, 2, 40000);
        QString error;
        try {
            readAll(deflater);
        } catch (const std::runtime_error& e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error, QStringLiteral("The part went away."));
    }
};

QTEST_GUILESS_MAIN(TestBlockDeflater)
#include "tst_blockdeflater.moc"
