#include "core/refdb/database_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KESTREL_SCAN_X86 1
#include <immintrin.h>
#endif

#include "core/common/errors.h"
#include "core/store/record_file.h"

namespace kestrel {
namespace {

// Closes the descriptor on every way out.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int Get() const { return fd_; }

  private:
    int fd_;
};

// The candidate test for position i of the compared byte (i >= column): the line starts at
// i - column, so the byte before that is an LF or the text begins there.
bool IsCandidate(const char* data, std::size_t size, std::size_t i, const CandidateTest& test) {
    if (data[i] != test.first) {
        return false;
    }
    if (i > test.column && data[i - test.column - 1] != '\n') {
        return false;
    }
    if (test.checkNext && i + 1 < size) {
        const char n = data[i + 1];
        return n == test.next[0] || n == test.next[1] || n == test.next[2];
    }
    return true;
}

// Every kernel below handles the positions i in [from, to) with to + 1 <= size and
// from > column, so that the bytes at i - column - 1 and at i + 1 are inside the text, and
// returns where it stopped; the scalar loop does the rest.
using Kernel = std::size_t (*)(const char* data, std::size_t from, std::size_t to,
                               const CandidateTest& test, std::vector<std::size_t>& starts);

#if KESTREL_SCAN_X86

// Positions of set mask bits, as line starts.
inline void AppendStarts(std::uint64_t mask, std::size_t base, std::size_t column,
                         std::vector<std::size_t>& starts) {
    while (mask != 0) {
        starts.push_back(base + static_cast<std::size_t>(std::countr_zero(mask)) - column);
        mask &= mask - 1;
    }
}

// Per 64 bytes: the byte's block XOR the byte, ORed in one instruction with the block that
// lies column + 1 bytes earlier XOR LF, is zero exactly at the candidates; one test turns
// that into the mask. The first of the two loads is aligned, since a load across two cache
// lines costs twice.
__attribute__((target("avx512f,avx512bw"))) std::size_t Avx512Kernel(
    const char* data, std::size_t from, std::size_t to, const CandidateTest& test,
    std::vector<std::size_t>& starts) {
    const std::size_t back = test.column + 1;
    const std::size_t size = to + 1;
    std::size_t i = from;
    for (; i < to && (reinterpret_cast<std::uintptr_t>(data + i) & 63) != 0; ++i) {
        if (IsCandidate(data, size, i, test)) {
            starts.push_back(i - test.column);
        }
    }
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i first = _mm512_set1_epi8(test.first);
    constexpr int kAOrBXorC = 0xF6;  // the truth table of a | (b ^ c)
    for (; i + 64 <= to; i += 64) {
        const __m512i here = _mm512_xor_si512(_mm512_load_si512(data + i), first);
        const __m512i both =
            _mm512_ternarylogic_epi32(here, _mm512_loadu_si512(data + i - back), lf, kAOrBXorC);
        __mmask64 m = _mm512_testn_epi8_mask(both, both);
        if (m == 0) {
            continue;
        }
        if (test.checkNext) {
            const __m512i next = _mm512_loadu_si512(data + i + 1);
            m = _mm512_mask_cmpeq_epi8_mask(m, next, _mm512_set1_epi8(test.next[0])) |
                _mm512_mask_cmpeq_epi8_mask(m, next, _mm512_set1_epi8(test.next[1])) |
                _mm512_mask_cmpeq_epi8_mask(m, next, _mm512_set1_epi8(test.next[2]));
        }
        AppendStarts(m, i, test.column, starts);
    }
    return i;
}

__attribute__((target("avx2"))) inline __m256i Load32(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2"))) std::size_t Avx2Kernel(const char* data, std::size_t from,
                                                       std::size_t to, const CandidateTest& test,
                                                       std::vector<std::size_t>& starts) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i first = _mm256_set1_epi8(test.first);
    const __m256i n0 = _mm256_set1_epi8(test.next[0]);
    const __m256i n1 = _mm256_set1_epi8(test.next[1]);
    const __m256i n2 = _mm256_set1_epi8(test.next[2]);
    const std::size_t back = test.column + 1;
    std::size_t i = from;
    for (; i + 32 <= to; i += 32) {
        __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(Load32(data + i), first),
                                       _mm256_cmpeq_epi8(Load32(data + i - back), lf));
        if (_mm256_testz_si256(hit, hit) != 0) {
            continue;
        }
        if (test.checkNext) {
            const __m256i next = Load32(data + i + 1);
            hit = _mm256_and_si256(hit,
                                   _mm256_or_si256(_mm256_cmpeq_epi8(next, n0),
                                                   _mm256_or_si256(_mm256_cmpeq_epi8(next, n1),
                                                                   _mm256_cmpeq_epi8(next, n2))));
        }
        AppendStarts(static_cast<std::uint32_t>(_mm256_movemask_epi8(hit)), i, test.column, starts);
    }
    return i;
}

inline __m128i Load16(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// SSE2 belongs to every x86-64 processor.
std::size_t Sse2Kernel(const char* data, std::size_t from, std::size_t to,
                       const CandidateTest& test, std::vector<std::size_t>& starts) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i first = _mm_set1_epi8(test.first);
    const __m128i n0 = _mm_set1_epi8(test.next[0]);
    const __m128i n1 = _mm_set1_epi8(test.next[1]);
    const __m128i n2 = _mm_set1_epi8(test.next[2]);
    const std::size_t back = test.column + 1;
    std::size_t i = from;
    for (; i + 16 <= to; i += 16) {
        __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(Load16(data + i), first),
                                    _mm_cmpeq_epi8(Load16(data + i - back), lf));
        if (_mm_movemask_epi8(hit) == 0) {
            continue;
        }
        if (test.checkNext) {
            const __m128i next = Load16(data + i + 1);
            hit = _mm_and_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(next, n0),
                                                  _mm_or_si128(_mm_cmpeq_epi8(next, n1),
                                                               _mm_cmpeq_epi8(next, n2))));
        }
        AppendStarts(static_cast<std::uint32_t>(_mm_movemask_epi8(hit)), i, test.column, starts);
    }
    return i;
}

#endif

// The scalar loop after the kernel does all of it.
std::size_t ScalarKernel(const char*, std::size_t from, std::size_t, const CandidateTest&,
                         std::vector<std::size_t>&) {
    return from;
}

Kernel KernelOf(ScanKernel kind) {
    switch (kind) {
#if KESTREL_SCAN_X86
        case ScanKernel::Avx512:
            return Avx512Kernel;
        case ScanKernel::Avx2:
            return Avx2Kernel;
        case ScanKernel::Sse2:
            return Sse2Kernel;
#endif
        default:
            return ScalarKernel;
    }
}

// The candidates of the whole text: the first position on its own (its line starts where the
// text does), the kernel's steps as far as the byte after each position is inside the text,
// and the rest one by one.
void FindWith(Kernel kernel, std::string_view text, const CandidateTest& test,
              std::vector<std::size_t>& starts) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t i = test.column;
    if (i >= size) {
        return;
    }
    if (IsCandidate(data, size, i, test)) {
        starts.push_back(0);
    }
    ++i;
    if (i + 1 < size) {
        i = kernel(data, i, size - 1, test, starts);
    }
    for (; i < size; ++i) {
        if (IsCandidate(data, size, i, test)) {
            starts.push_back(i - test.column);
        }
    }
}

Kernel BestKernel() {
    static const Kernel best = KernelOf(SupportedScanKernels().front());
    return best;
}

// Kept from one look-up to the next, one for all databases: fresh memory would cost a page
// fault for every 4 KiB on each key press.
std::vector<char>& ThreadBuffer() {
    thread_local std::vector<char> buffer;
    return buffer;
}

}  // namespace

std::optional<std::string> ReadDatabase(const std::string& path) {
    std::int64_t fileSize = 0;
    const Descriptor file(OpenRegularFile(path, O_RDONLY, 0, &fileSize));
    if (file.Get() < 0) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(fileSize), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n =
            ::pread(file.Get(), text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError(errno, path);
        }
        if (n == 0) {
            break;  // the file shrank since it was opened
        }
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return text;
}

bool ScanDatabase(const std::string& path, const CandidateTest& test,
                  const std::function<void(std::string_view line)>& onCandidate) {
    std::int64_t fileSize = 0;
    const Descriptor file(OpenRegularFile(path, O_RDONLY, 0, &fileSize));
    if (file.Get() < 0) {
        return false;
    }
    // Every block goes into the same few cache-warm bytes and is scanned at once; only the
    // unfinished line at its end moves to the front for the next block. A line longer than
    // the buffer makes it grow.
    constexpr std::size_t kBlock = 64 * 1024;
    std::vector<char>& buffer = ThreadBuffer();
    if (buffer.size() < kBlock) {
        buffer.resize(kBlock);
    }
    thread_local std::vector<std::size_t> starts;
    // The lines of text, which starts at a line start.
    const auto scan = [&](std::string_view text) {
        starts.clear();
        FindCandidateLines(text, test, starts);
        for (const std::size_t start : starts) {
            onCandidate(LineAt(text, start));
        }
    };
    std::size_t carry = 0;  // bytes of the unfinished line at the front of the buffer
    std::int64_t offset = 0;
    while (offset < fileSize) {
        if (carry == buffer.size()) {
            buffer.resize(2 * buffer.size());
        }
        const std::size_t want =
            std::min({buffer.size() - carry, kBlock, static_cast<std::size_t>(fileSize - offset)});
        const ssize_t n =
            ::pread(file.Get(), buffer.data() + carry, want, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError(errno, path);
        }
        if (n == 0) {
            break;  // the file shrank since it was opened
        }
        offset += n;
        const std::size_t available = carry + static_cast<std::size_t>(n);
        const void* lf = ::memrchr(buffer.data() + carry, '\n', static_cast<std::size_t>(n));
        if (lf == nullptr) {
            carry = available;
            continue;
        }
        const auto complete =
            static_cast<std::size_t>(static_cast<const char*>(lf) - buffer.data()) + 1;
        scan(std::string_view(buffer.data(), complete));
        std::memmove(buffer.data(), buffer.data() + complete, available - complete);
        carry = available - complete;
    }
    scan(std::string_view(buffer.data(), carry));
    return true;
}

std::vector<ScanKernel> SupportedScanKernels() {
    std::vector<ScanKernel> kernels;
#if KESTREL_SCAN_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") != 0) {
        kernels.push_back(ScanKernel::Avx512);
    }
    if (__builtin_cpu_supports("avx2") != 0) {
        kernels.push_back(ScanKernel::Avx2);
    }
    kernels.push_back(ScanKernel::Sse2);
#endif
    kernels.push_back(ScanKernel::Scalar);
    return kernels;
}

void FindCandidateLines(std::string_view text, const CandidateTest& test,
                        std::vector<std::size_t>& starts) {
    FindWith(BestKernel(), text, test, starts);
}

void FindCandidateLinesWith(ScanKernel kernel, std::string_view text, const CandidateTest& test,
                            std::vector<std::size_t>& starts) {
    FindWith(KernelOf(kernel), text, test, starts);
}

std::string_view LineAt(std::string_view text, std::size_t start) {
    const void* lf = std::memchr(text.data() + start, '\n', text.size() - start);
    std::size_t end = lf != nullptr
                          ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data())
                          : text.size();
    if (end > start && text[end - 1] == '\r') {
        --end;
    }
    return text.substr(start, end - start);
}

}  // namespace kestrel
