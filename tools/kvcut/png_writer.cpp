#include "png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

namespace kvcut {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr unsigned char kIdat[4] = {'I', 'D', 'A', 'T'};
// A zlib stream header: deflate with a 32 KB window, fastest level, no
// dictionary (0x7801 is a multiple of 31, as the header's check asks).
constexpr unsigned char kZlibHeader[2] = {0x78, 0x01};
constexpr unsigned char kSubFilter = 1;
constexpr int kColourTypeGrey = 0, kColourTypeRgba = 6;
// Thinner strips restart the run-length matching too often to pay for their
// thread; larger ones could outgrow a chunk's 2^31 - 1 bytes of data.
constexpr int kFewestRowsPerStrip = 64;
constexpr size_t kLargestStripBytes = size_t(1) << 29;
// A stream ended with a sync flush instead of Z_FINISH may pass zlib's bound
// by its empty stored block.
constexpr size_t kFlushMargin = 64;

void put32(unsigned char* at, uint32_t v) {
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

void appendChunk(std::vector<unsigned char>& png, const char* type, const unsigned char* data, uint32_t size) {
    unsigned char word[4];
    put32(word, size);
    png.insert(png.end(), word, word + 4);
    const size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data, data + size);
    put32(word, uint32_t(crc32(0, png.data() + typeAt, uInt(size + 4))));
    png.insert(png.end(), word, word + 4);
}

// A row as PNG stores it: the filter byte, then each byte less the same
// channel of the pixel to its left; blue-green-red-alpha becomes RGBA.
void subFilteredRow(const unsigned char* in, int width, int channels, unsigned char* out) {
    out[0] = kSubFilter;
    ++out;
    if (channels == 1) {
        unsigned char left = 0;
        for (int x = 0; x < width; ++x) {
            out[x] = uint8_t(in[x] - left);
            left = in[x];
        }
        return;
    }
    unsigned char r = 0, g = 0, b = 0, a = 0;
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
        out[0] = uint8_t(in[2] - r);
        out[1] = uint8_t(in[1] - g);
        out[2] = uint8_t(in[0] - b);
        out[3] = uint8_t(in[3] - a);
        b = in[0];
        g = in[1];
        r = in[2];
        a = in[3];
    }
}

// One strip as a whole IDAT chunk but for its length and CRC fields: "IDAT",
// the zlib header on the first strip, then raw deflate ended on a byte
// boundary (a sync flush), or the stream's final block on the last strip.
struct Strip {
    std::unique_ptr<unsigned char[]> chunk;  // left uninitialised: only the written part is touched
    size_t capacity = 0;                     // bytes allocated for `chunk`
    size_t size = 0;                         // bytes in `chunk`, "IDAT" included
    uint32_t crc = 0;                        // over `chunk`
    uint32_t adler = 1;                      // of the filtered rows
    size_t filteredBytes = 0;
    bool ok = false;
};

bool deflateStrip(const cv::Mat& picture, int firstRow, int endRow, bool first, bool last, Strip& strip) {
    const size_t rowBytes = size_t(picture.cols) * size_t(picture.channels()) + 1;
    strip.filteredBytes = rowBytes * size_t(endRow - firstRow);
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_RLE) != Z_OK) return false;
    const size_t capacity =
        sizeof kIdat + sizeof kZlibHeader + deflateBound(&z, uLong(strip.filteredBytes)) + kFlushMargin;
    strip.chunk.reset(new unsigned char[capacity]);
    strip.capacity = capacity;
    unsigned char* out = strip.chunk.get();
    std::memcpy(out, kIdat, sizeof kIdat);
    size_t used = sizeof kIdat;
    if (first) {
        std::memcpy(out + used, kZlibHeader, sizeof kZlibHeader);
        used += sizeof kZlibHeader;
    }
    z.next_out = out + used;
    z.avail_out = uInt(capacity - used);
    std::vector<unsigned char> row(rowBytes);
    bool ok = true;
    for (int y = firstRow; y < endRow && ok; ++y) {
        subFilteredRow(picture.ptr<unsigned char>(y), picture.cols, picture.channels(), row.data());
        strip.adler = uint32_t(adler32(strip.adler, row.data(), uInt(rowBytes)));
        z.next_in = row.data();
        z.avail_in = uInt(rowBytes);
        ok = deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
    }
    if (ok) {
        const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        ok = last ? result == Z_STREAM_END : result == Z_OK && z.avail_out > 0;
    }
    strip.size = size_t(z.next_out - out);
    deflateEnd(&z);
    if (!ok) return false;
    strip.crc = uint32_t(crc32(0, out, uInt(strip.size)));
    return true;
}

// Every strip deflated, on as many threads as there are strips and
// processors; the calling thread takes strips too, so a thread that cannot
// be started only costs time.
void deflateStrips(const cv::Mat& picture, std::vector<Strip>& strips) {
    const int count = int(strips.size());
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < count; i = next++) {
            const int firstRow = int(int64_t(picture.rows) * i / count);
            const int endRow = int(int64_t(picture.rows) * (i + 1) / count);
            // A strip that cannot get its memory fails the file, not the
            // program (an exception would end a helper thread's process).
            try {
                strips[size_t(i)].ok =
                    deflateStrip(picture, firstRow, endRow, i == 0, i == count - 1, strips[size_t(i)]);
            } catch (const std::bad_alloc&) {
                strips[size_t(i)].ok = false;
            }
        }
    };
    const int helpers = std::min(count, int(std::max(1u, std::thread::hardware_concurrency()))) - 1;
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& t : threads) t.join();
}

}  // namespace

int pngStripCount(int rows, size_t bytes) {
    const int processors = int(std::max(1u, std::thread::hardware_concurrency()));
    const int forProcessors = std::max(1, std::min(processors, rows / kFewestRowsPerStrip));
    const int forSize = int(std::min<size_t>(size_t(rows), (bytes + kLargestStripBytes - 1) / kLargestStripBytes));
    return std::max(forProcessors, forSize);
}

bool encodePng(const cv::Mat& picture, int strips, std::vector<unsigned char>& png) {
    png.clear();
    if (picture.depth() != CV_8U || (picture.channels() != 1 && picture.channels() != 4) || picture.empty())
        return false;
    std::vector<Strip> pieces(size_t(std::max(1, std::min(strips, picture.rows))));
    deflateStrips(picture, pieces);
    uint32_t adler = 1;
    size_t total = sizeof kSignature + 25 + 12;
    for (const Strip& s : pieces) {
        if (!s.ok) return false;
        adler = uint32_t(adler32_combine(adler, s.adler, z_off_t(s.filteredBytes)));
        total += s.size + 8;
    }
    // The stream's check value ends the last strip's chunk, so that chunk's
    // CRC runs on over it.
    Strip& last = pieces.back();
    unsigned char check[4];
    if (last.size + sizeof check > last.capacity) return false;
    put32(check, adler);
    std::memcpy(last.chunk.get() + last.size, check, sizeof check);
    last.crc = uint32_t(crc32(last.crc, check, sizeof check));
    last.size += sizeof check;
    total += sizeof check;

    png.reserve(total);
    png.insert(png.end(), kSignature, kSignature + sizeof kSignature);
    unsigned char header[13];
    put32(header, uint32_t(picture.cols));
    put32(header + 4, uint32_t(picture.rows));
    header[8] = 8;  // bits per sample
    header[9] = picture.channels() == 1 ? kColourTypeGrey : kColourTypeRgba;
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, no interlace
    appendChunk(png, "IHDR", header, sizeof header);
    for (const Strip& s : pieces) {
        unsigned char word[4];
        put32(word, uint32_t(s.size - sizeof kIdat));
        png.insert(png.end(), word, word + 4);
        png.insert(png.end(), s.chunk.get(), s.chunk.get() + s.size);
        put32(word, s.crc);
        png.insert(png.end(), word, word + 4);
    }
    appendChunk(png, "IEND", nullptr, 0);
    return true;
}

}  // namespace kvcut
