/*
 * RecordReader pulls a workbook stream from libgsf into a 1 MiB buffer as each record needs it,
 * and the record pointers it hands out stay valid until the next call to next or seek.
 * RecordWriter gathers bytes and passes them to libgsf in large writes; with no output it only
 * counts them, so a rewrite can be measured before it is written.
 */
#include "reduce/engines/xls/RecordStream.h"

#include <QString>
#include <cstring>

#include "reduce/engines/xls/BiffRecords.h"
#include "reduce/package/PackageErrors.h"
#include "shell/TerminationSignals.h"

namespace xls {

namespace {

// Larger than any record (at most 4 + 65,535 bytes), so fill can always fit a whole record once
// the unread bytes are moved to the front.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

[[noreturn]] void readFailed() {
    throw package::PackageDamaged(
        QStringLiteral("The workbook is damaged: its workbook stream cannot be read."));
}

}  // namespace

RecordReader::RecordReader(GsfInput* stream)
    : stream_(stream), size_(gsf_input_size(stream)), buffer_(kBufferSize) {
    seek(0);
}

void RecordReader::seek(std::int64_t offset) {
    // gsf_input_seek returns true on failure. Clearing record_ keeps next from stepping over a
    // record that belonged to the old place.
    if (offset < 0 || offset > size_ || gsf_input_seek(stream_, offset, G_SEEK_SET)) readFailed();
    begin_ = end_ = 0;
    streamAt_ = offset;
    position_ = offset;
    length_ = 0;
    record_ = nullptr;
}

bool RecordReader::fill(std::size_t n) {
    if (end_ - begin_ >= n) return true;
    // Move the unread bytes to the front so that the whole request fits behind them.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    while (end_ < n) {
        // A program asked to end abandons a long stream here instead of finishing it.
        if (pendingTerminationSignal() != 0) {
            throw AutomationError(
                QStringLiteral("The work was stopped: the program was asked to end."));
        }
        const std::int64_t left = size_ - streamAt_;
        if (left <= 0) return false;
        const std::size_t want = std::size_t(std::min<std::int64_t>(left, buffer_.size() - end_));
        if (!gsf_input_read(stream_, want, buffer_.data() + end_)) readFailed();
        end_ += want;
        streamAt_ += std::int64_t(want);
    }
    return true;
}

bool RecordReader::next() {
    // Step over the record handed out last; after a seek there is none to step over.
    if (record_) {
        begin_ += 4 + length_;
        position_ += 4 + length_;
    }
    record_ = nullptr;
    // One to three stray bytes at the end count as the end of the stream, not as damage.
    if (!fill(kHeaderSize)) {
        length_ = 0;
        return false;
    }
    const std::uint16_t type = readU16(buffer_.data() + begin_);
    const std::uint16_t length = readU16(buffer_.data() + begin_ + 2);
    if (!fill(std::size_t(kHeaderSize) + length)) {
        throw package::PackageDamaged(
            QStringLiteral("The workbook is damaged: a record at byte %1 of its workbook stream "
                           "runs past the stream's end.")
                .arg(position_));
    }
    record_ = buffer_.data() + begin_;
    type_ = type;
    length_ = length;
    return true;
}

RecordWriter::RecordWriter(GsfOutput* output) : output_(output) {
    if (output_) buffer_.reserve(kBufferSize);
}

RecordWriter::~RecordWriter() = default;

void RecordWriter::write(const unsigned char* bytes, std::size_t count) {
    // Counted even without an output, so a measuring pass reports the same positions as the pass
    // that writes.
    position_ += std::int64_t(count);
    if (!output_) return;
    if (buffer_.size() + count > kBufferSize) flush();
    buffer_.insert(buffer_.end(), bytes, bytes + count);
}

void RecordWriter::writeRecord(std::uint16_t type, const unsigned char* data, std::size_t length) {
    unsigned char header[4];
    writeU16(header, type);
    writeU16(header + 2, std::uint16_t(length));
    write(header, 4);
    write(data, length);
}

void RecordWriter::flush() {
    if (!output_ || buffer_.empty()) return;
    // gsf_output_write returns false on failure; its GError, when there is one, gives the message.
    if (!gsf_output_write(output_, buffer_.size(), buffer_.data())) {
        const GError* error = gsf_output_error(output_);
        throw AutomationError(
            QStringLiteral("The reduced workbook could not be written: %1")
                .arg(error ? QString::fromUtf8(error->message) : QStringLiteral("a write failed")));
    }
    buffer_.clear();
}

}  // namespace xls
