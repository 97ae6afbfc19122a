// The OOXML engine on a large sheet that it mostly keeps, against the floor of the work it cannot
// avoid: inflating the sheet, parsing it with expat and deflating it at level 6, one after the
// other on one core, as measured here on the same bytes. The engine parses the sheet once to
// find its block, then copies the rows it keeps whole without parsing them again, and deflates
// in blocks on every core it may use. Targets: on one core at most 1.2 x the floor; on two,
// under it.
//
// The engine runs as the command-line program in a process of its own (with its peak memory),
// once free to use every core and once held to one.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <zip.h>
#include <zlib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <vector>

#include "ChildPeakMemory.h"
#include "StreamedWorkbook.h"

namespace {

constexpr const char* kSheetEntry = "xl/worksheets/sheet1.xml";

struct CoresFixture {
    QTemporaryDir dir;
    QString path;
    std::uint64_t xmlBytes = 0;

    CoresFixture() {
        path = dir.filePath(QStringLiteral("kept.xlsx"));
        // About 200 MB of numbers that all stay, and a few thousand formatted rows that go.
        xmlBytes = writeStreamedWorkbook(path, {290000, 20, 300000, 1});
    }
};

CoresFixture& coresFixture() {
    static CoresFixture f;
    return f;
}

// Seconds to inflate the sheet, parse it (no handlers) and deflate it at level 6, piece by
// piece on this thread; negative when the package cannot be read.
double floorSeconds(const QString& path) {
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip) return -1;
    zip_file_t* file = zip_fopen(zip, kSheetEntry, 0);
    XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
    z_stream deflater{};
    // As libzip deflates: raw, 32 KB window, the largest memory level.
    deflateInit2(&deflater, 6, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::vector<char> in(1 << 16);
    std::vector<unsigned char> out(1 << 17);
    bool ok = file != nullptr;

    QElapsedTimer timer;
    timer.start();
    while (ok) {
        const zip_int64_t n = zip_fread(file, in.data(), in.size());
        if (n < 0) {
            ok = false;
            break;
        }
        const bool last = n == 0;
        ok = XML_Parse(parser, in.data(), int(n), last) == XML_STATUS_OK;
        deflater.next_in = reinterpret_cast<unsigned char*>(in.data());
        deflater.avail_in = unsigned(n);
        int status = Z_OK;
        do {
            deflater.next_out = out.data();
            deflater.avail_out = unsigned(out.size());
            status = deflate(&deflater, last ? Z_FINISH : Z_NO_FLUSH);
        } while (deflater.avail_out == 0 || (last && status == Z_OK));
        if (last) break;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;

    deflateEnd(&deflater);
    XML_ParserFree(parser);
    if (file) zip_fclose(file);
    zip_discard(zip);
    return ok ? seconds : -1;
}

// Wall-clock seconds of one reduction by the command-line program, and its peak memory in KB.
std::optional<std::pair<double, long>> timedReduction(const QString& folder, const QString& source,
                                                      std::optional<int> onlyCpu) {
    QElapsedTimer timer;
    timer.start();
    const auto peak = reduceInChildPeakKb(folder, source, onlyCpu);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!peak) return std::nullopt;
    return std::pair{seconds, *peak};
}

void ooxmlOnOneAndTwoCores(benchmark::State& state) {
    const CoresFixture& f = coresFixture();
    const QString folder = f.dir.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    // The fastest of the runs: other work on the machine only ever adds time.
    constexpr double kNone = std::numeric_limits<double>::max();
    double floor = kNone, two = kNone, one = kNone;
    long peakTwo = 0, peakOne = 0;
    for (auto _ : state) {
        const double floorNow = floorSeconds(f.path);
        const auto twoNow = timedReduction(folder, f.path, std::nullopt);
        const auto oneNow = timedReduction(folder, f.path, firstAllowedCpu());
        if (floorNow < 0 || !twoNow || !oneNow) {
            state.SkipWithError("the floor or a reduction failed");
            return;
        }
        floor = std::min(floor, floorNow);
        two = std::min(two, twoNow->first);
        one = std::min(one, oneNow->first);
        peakTwo = std::max(peakTwo, twoNow->second);
        peakOne = std::max(peakOne, oneNow->second);
        state.SetIterationTime(twoNow->first);
    }
    state.SetBytesProcessed(std::int64_t(f.xmlBytes) * state.iterations());
    state.counters["sheet_xml_MB"] = double(f.xmlBytes) / 1048576.0;
    state.counters["floor_s"] = floor;
    state.counters["two_cores_s"] = two;
    state.counters["one_core_s"] = one;
    state.counters["two_cores_per_floor"] = two / floor;
    state.counters["one_core_per_floor"] = one / floor;
    state.counters["peak_rss_two_cores_MB"] = double(peakTwo) / 1024.0;
    state.counters["peak_rss_one_core_MB"] = double(peakOne) / 1024.0;
}

}  // namespace

BENCHMARK(ooxmlOnOneAndTwoCores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
