/*
 * Turns a cut worksheet into a libzip data source that hands libzip bytes already deflated. libzip
 * drives SourceState through callback: OPEN builds a fresh SheetSplicer and a BlockDeflater that
 * pulls the splicer's output, READ passes deflated blocks on until the deflater returns 0, when
 * the length is checked against any measured size and the checksum and length are kept for STAT,
 * and CLOSE destroys the deflater before the splicer. The state belongs to the source once made
 * and is deleted on FREE; an exception becomes a libzip error, with its description left in
 * *failure.
 */
#include "reduce/engines/ooxml/SplicedSheetSource.h"

#include <memory>

#include "reduce/package/BlockDeflater.h"
#include "reduce/package/PackageErrors.h"

namespace ooxml {

namespace {

struct SourceState {
    SplicedSheet sheet;
    zip_stat_t sourceStat;
    QString* failure;
    std::unique_ptr<SheetSplicer> splicer;
    std::unique_ptr<package::BlockDeflater> deflater;  // after the splicer: gone first
    // Once it has all been read: libzip asks for its checksum after closing it.
    bool finished = false;
    std::uint32_t crc = 0;
    std::uint64_t length = 0;
    zip_error_t zipError;

    void open() {
        // Closing first means a second OPEN restarts the splice from the part's first byte instead
        // of going on from an earlier run.
        close();
        splicer =
            std::make_unique<SheetSplicer>(*sheet.archive, sheet.entry, sheet.bound, sheet.cut,
                                           sheet.keptMerges, sheet.formats, sheet.groups);
        deflater = std::make_unique<package::BlockDeflater>(
            [s = splicer.get()](char* data, std::size_t size) { return s->read(data, size); },
            sheet.level);
        finished = false;
    }

    // The sheet deflated: libzip writes what it is given as it is.
    std::size_t read(char* data, std::size_t size) {
        const std::size_t n = deflater->read(data, size);
        if (n == 0) {
            // libzip was given the measured size before the data, so an output of another length
            // is refused instead of written.
            if (sheet.size && deflater->length() != *sheet.size) {
                throw package::PackageDamaged(
                    QStringLiteral("A worksheet came out at a different length than measured."));
            }
            crc = deflater->crc();
            length = deflater->length();
            finished = true;
        }
        return n;
    }

    // Waits for the blocks being deflated before the splicer goes.
    void close() {
        deflater.reset();
        splicer.reset();
    }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t cmd) {
        auto* self = static_cast<SourceState*>(state);
        try {
            switch (cmd) {
                case ZIP_SOURCE_OPEN:
                    self->open();
                    return 0;
                case ZIP_SOURCE_READ:
                    return zip_int64_t(self->read(static_cast<char*>(data), std::size_t(length)));
                case ZIP_SOURCE_CLOSE:
                    self->close();
                    return 0;
                case ZIP_SOURCE_STAT: {
                    auto* st = static_cast<zip_stat_t*>(data);
                    zip_stat_init(st);
                    st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD;
                    // Until the end libzip gets the measured length or, without one, the source
                    // part's; after it, the real length along with the CRC.
                    st->size = self->finished ? self->length
                                              : self->sheet.size.value_or(self->sourceStat.size);
                    st->comp_method = ZIP_CM_DEFLATE;
                    if (self->finished) {
                        st->valid |= ZIP_STAT_CRC;
                        st->crc = self->crc;
                    }
                    if (self->sourceStat.valid & ZIP_STAT_MTIME) {
                        st->valid |= ZIP_STAT_MTIME;
                        st->mtime = self->sourceStat.mtime;
                    }
                    return sizeof(zip_stat_t);
                }
                case ZIP_SOURCE_ERROR:
                    return zip_error_to_data(&self->zipError, data, length);
                case ZIP_SOURCE_FREE:
                    zip_error_fini(&self->zipError);
                    // FREE is the last command; deleting the state also destroys any splicer and
                    // deflater it still holds.
                    delete self;
                    return 0;
                case ZIP_SOURCE_SUPPORTS:
                    return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                          ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                          ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
                default:
                    // Every command not listed in SUPPORTS lands here.
                    zip_error_set(&self->zipError, ZIP_ER_OPNOTSUPP, 0);
                    return -1;
            }
        } catch (const std::exception& e) {
            // A failed read or open: libzip closes the source, which waits for the blocks in
            // flight.
            *self->failure = describe(e);
            zip_error_set(&self->zipError, ZIP_ER_INTERNAL, 0);
            return -1;
        }
    }
};

}  // namespace

zip_source_t* splicedSheetSource(zip_t* out, const SplicedSheet& sheet, QString* failure) {
    auto state = std::make_unique<SourceState>();
    state->sheet = sheet;
    state->sourceStat = sheet.archive->stat(sheet.entry);
    state->failure = failure;
    zip_error_init(&state->zipError);
    zip_source_t* source = zip_source_function(out, &SourceState::callback, state.get());
    // The unique_ptr still owns the state here and deletes it on return.
    if (!source) {
        zip_error_fini(&state->zipError);
        return nullptr;
    }
    state.release();  // the source owns it now
    return source;
}

}  // namespace ooxml
