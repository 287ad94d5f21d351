#pragma once
// Line-by-line reading of the reference databases: single-byte text with CRLF or LF line
// ends, read in blocks so that a look-up over the whole file allocates almost nothing. The
// line handler is a template parameter: a look-up runs on every key press and calls it for
// tens of thousands of lines.

#include <array>
#include <bit>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel {

// Reads a file block by block; closes it on every way out.
class BlockReader {
public:
    explicit BlockReader(const std::string& path);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // False when the file does not exist; any other failure to open, and anything but a
    // regular file in its place, throws IoError.
    [[nodiscard]] bool Exists() const { return fd_ >= 0; }
    // The next block of the file; empty at its end. Throws IoError on a read error.
    std::string_view Next();

private:
    int fd_ = -1;
    std::string path_;
    std::array<char, 64 * 1024> block_;  // only the bytes read are looked at
};

inline std::string_view WithoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// Calls onLine for every line in file order, without its line end (a CR before the LF is
// dropped; a last line without line end counts too). Returns false without calling onLine
// when the file does not exist; throws IoError when it cannot be opened or read.
// Calls onLine(begin, end) for every LF in data[from, size) with the line before it, and
// returns where the unfinished last line starts. A look-up runs this over its whole database
// on every key press: the LFs are found sixteen bytes at a time, so each byte is looked at
// once and no line is copied.
template <typename OnLine>
std::size_t SplitLines(const char* data, std::size_t size, OnLine&& onLine) {
    std::size_t start = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), lf)));
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
            onLine(start, at);
            start = at + 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == '\n') {
            onLine(start, i);
            start = i + 1;
        }
    }
    return start;
}

// Calls onLine for every line in file order, without its line end (a CR before the LF is
// dropped; a last line without line end counts too). Returns false without calling onLine
// when the file does not exist; throws IoError when it cannot be opened or read.
template <typename OnLine>
bool ForEachLine(const std::string& path, OnLine&& onLine) {
    BlockReader reader(path);
    if (!reader.Exists()) {
        return false;
    }
    std::string carry;  // the start of a line that runs over the block's end
    for (std::string_view block = reader.Next(); !block.empty(); block = reader.Next()) {
        const char* data = block.data();
        const std::size_t rest = SplitLines(data, block.size(), [&](std::size_t begin, std::size_t end) {
            const std::string_view line(data + begin, end - begin);
            if (carry.empty()) {
                onLine(WithoutCr(line));
            } else {
                carry.append(line);
                onLine(WithoutCr(carry));
                carry.clear();
            }
        });
        carry.append(data + rest, block.size() - rest);
    }
    if (!carry.empty()) {
        onLine(WithoutCr(carry));
    }
    return true;
}

}  // namespace kestrel
