#pragma once
// The scan under the reference look-ups. A look-up runs on every key press and reads its whole
// database each time, so the file is read in blocks into a buffer the thread keeps, each block
// scanned right after its read, and the lines that can match are found by comparing 64 bytes
// at a time: every byte is looked at once, no line is copied, and only the few candidate
// lines are looked at closely.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// The whole file, for a pass that needs every line at once. nullopt when the file does not
// exist; any other failure to open it, anything but a regular file in its place and a read
// error throw IoError naming the path. Bytes the file gains while it is read are not taken.
std::optional<std::string> ReadDatabase(const std::string& path);

// Which bytes make a line a candidate: the byte in the line's column `column` (0-based) is
// `first`, and, when `checkNext` is set, the byte after it is one of `next` or the file ends
// there. The test ignores line ends inside the first `column` bytes: a short line can be a
// candidate for a byte that stands in the line after it, so callers look at each one.
struct CandidateTest {
    std::size_t column = 0;
    char first = '\0';
    bool checkNext = false;
    char next[3] = {};
};

// Appends to starts, in file order, the start of every line of text that passes the test.
// A line starts at the beginning of the text and after every LF.
void FindCandidateLines(std::string_view text, const CandidateTest& test,
                        std::vector<std::size_t>& starts);

// Reads the file block by block and calls onCandidate for every line that passes the test,
// in file order, with the line as LineAt gives it (valid during the call only). False when the
// file does not exist; the failures of ReadDatabase throw the same IoError. Each block is
// scanned right after its read, while it is still in the processor's cache.
bool ScanDatabase(const std::string& path, const CandidateTest& test,
                  const std::function<void(std::string_view line)>& onCandidate);

// The ways of comparing many bytes at once, widest first; the widest the processor has is the
// one FindCandidateLines takes. All give the same candidates.
enum class ScanKernel { Avx512, Avx2, Sse2, Scalar };
// Those this processor runs, widest first; Scalar is always there.
std::vector<ScanKernel> SupportedScanKernels();
// FindCandidateLines with the given kernel, which must be supported.
void FindCandidateLinesWith(ScanKernel kernel, std::string_view text, const CandidateTest& test,
                            std::vector<std::size_t>& starts);

// The line that starts at start, without its line end: up to the next LF or the end of the
// text, less a CR before it (so a last line without line end is a line too).
std::string_view LineAt(std::string_view text, std::size_t start);

// Calls onLine(line, start) for every line of text in file order, as LineAt gives it.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine&& onLine) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::string_view line = LineAt(text, start);
        onLine(line, start);
        const std::size_t lf = text.find('\n', start + line.size());
        if (lf == std::string_view::npos) {
            break;
        }
        start = lf + 1;
    }
}

}  // namespace kestrel
