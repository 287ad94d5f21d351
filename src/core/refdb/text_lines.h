#pragma once
// Line-by-line reading of the reference databases: single-byte text with CRLF or LF line
// ends, read in blocks so that a look-up over the whole file allocates almost nothing. The
// line handler is a template parameter: a look-up runs on every key press and calls it for
// tens of thousands of lines.

#include <array>
#include <string>
#include <string_view>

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
    std::array<char, 64 * 1024> block_{};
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
template <typename OnLine>
bool ForEachLine(const std::string& path, OnLine&& onLine) {
    BlockReader reader(path);
    if (!reader.Exists()) {
        return false;
    }
    std::string carry;  // the start of a line that runs over the block's end
    for (std::string_view rest = reader.Next(); !rest.empty(); rest = reader.Next()) {
        for (std::size_t lf = rest.find('\n'); lf != std::string_view::npos; lf = rest.find('\n')) {
            if (carry.empty()) {
                onLine(WithoutCr(rest.substr(0, lf)));
            } else {
                carry.append(rest.substr(0, lf));
                onLine(WithoutCr(carry));
                carry.clear();
            }
            rest.remove_prefix(lf + 1);
        }
        carry.append(rest);
    }
    if (!carry.empty()) {
        onLine(WithoutCr(carry));
    }
    return true;
}

}  // namespace kestrel
