#pragma once

#include <gsf/gsf.h>

#include <cstdint>
#include <vector>

// Reading and writing a workbook stream record by record, through buffers of bounded size
// whatever the stream claims.
namespace xls {

// Reads the records of a workbook stream in order. A record is at most 4 + 65,535 bytes, so
// the buffer stays small; a record that runs past the stream's end is damage.
class RecordReader {
  public:
    explicit RecordReader(GsfInput* stream);

    // Moves to the record at offset (a record's start, as position() gave it).
    void seek(std::int64_t offset);
    // Reads the next record; false at the end of the stream (fewer than a header's bytes left).
    bool next();

    std::uint16_t type() const { return type_; }
    std::uint16_t length() const { return length_; }
    const unsigned char* data() const { return record_ + 4; }
    // The whole record, header included.
    const unsigned char* raw() const { return record_; }
    int rawSize() const { return 4 + length_; }
    // Where the current record starts in the stream.
    std::int64_t position() const { return position_; }
    // Where the next record starts.
    std::int64_t nextPosition() const { return position_ + 4 + length_; }
    std::int64_t size() const { return size_; }

    // Reads the stream's bytes from offset to its end in pieces, for what lies after the last
    // substream.
    template <class Sink>
    void copyRest(std::int64_t offset, Sink& sink) {
        seek(offset);
        while (fill(1)) {
            const std::size_t n = end_ - begin_;
            sink.write(buffer_.data() + begin_, n);
            begin_ = end_;
        }
    }

  private:
    // Makes at least n bytes available from begin_; false if the stream ends first.
    bool fill(std::size_t n);

    GsfInput* stream_;
    std::int64_t size_;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::int64_t streamAt_ = 0;  // the stream offset of buffer_[end_]
    const unsigned char* record_ = nullptr;
    std::uint16_t type_ = 0;
    std::uint16_t length_ = 0;
    std::int64_t position_ = 0;
};

// Where a rewritten stream goes: a libgsf output, or nowhere when only its size is wanted.
class RecordWriter {
  public:
    explicit RecordWriter(GsfOutput* output = nullptr);
    ~RecordWriter();

    void write(const unsigned char* bytes, std::size_t count);
    void writeRecord(std::uint16_t type, const unsigned char* data, std::size_t length);
    std::int64_t position() const { return position_; }
    // Hands what is buffered to the output.
    void flush();

  private:
    GsfOutput* output_;
    std::vector<unsigned char> buffer_;
    std::int64_t position_ = 0;
};

}  // namespace xls
