#include "core/refdb/dxcc_lookup.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/store/record_file.h"

namespace kestrel {
namespace {

constexpr std::size_t kCountryColumns = 26;
constexpr std::size_t kPrefixColumn = 34;  // 1-based; the prefix runs to the line's end

// Bit i of lf set where window[i] is an LF, of hit where it is the byte; 64 bytes.
void MasksOf(const char* window, char byte, std::uint64_t& lf, std::uint64_t& hit) {
    lf = 0;
    hit = 0;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i b = _mm_set1_epi8(byte);
    for (int k = 0; k < 4; ++k) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16 * k));
        const auto shift = static_cast<unsigned>(16 * k);
        lf |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                  _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, newline))))
              << shift;
        hit |= static_cast<std::uint64_t>(
                   static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, b))))
               << shift;
    }
#else
    for (unsigned i = 0; i < 64; ++i) {
        lf |= static_cast<std::uint64_t>(window[i] == '\n') << i;
        hit |= static_cast<std::uint64_t>(window[i] == byte) << i;
    }
#endif
}

}  // namespace

std::string DxccDatabasePath(const std::string& baseDir) {
    return baseDir + kDxccDatabaseRelativePath;
}

std::optional<std::string> LookupDxcc(const std::string& baseDir, std::string_view call) {
    return LookupDxccInFile(DxccDatabasePath(baseDir), call);
}

std::optional<std::string> LookupDxccInFile(const std::string& path, std::string_view call) {
    auto file = RecordFile::OpenExisting(path, false);
    if (!file) {
        return std::nullopt;
    }
    // The database is read a block at a time into one buffer kept for the next key press,
    // and each block is scanned while it is still in the processor's cache.
    thread_local std::vector<char> buffer;
    buffer.resize(static_cast<std::size_t>(file->Size()));
    const char* data = buffer.data();
    std::size_t size = 0;     // bytes read so far
    std::size_t scanned = 0;  // bytes whose 64-byte windows are done
    // A line can only match when its prefix column holds the call's first character. Those
    // places are found 64 bytes at a time, from where the lines start and where that
    // character stands, so every byte is looked at once and only the few candidate lines are
    // looked at closely. Every match overwrites the one before: the database lists a more
    // specific prefix after the shorter one it extends, so the last match is the most
    // specific.
    std::optional<std::string> caption;
    const char first = call.empty() ? '\n' : call.front();
    const auto check = [&](std::size_t at) {  // at: a candidate prefix column
        const std::string_view text(data, size);
        const std::size_t start = at - (kPrefixColumn - 1);
        if (std::memchr(data + start, '\n', kPrefixColumn - 1) != nullptr) {
            return;  // a shorter line; the character stands in the next one
        }
        const void* lf = std::memchr(data + at, '\n', size - at);
        std::size_t end =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
        if (end > at && data[end - 1] == '\r') {
            --end;
        }
        if (end > at && call.starts_with(text.substr(at, end - at))) {
            caption = "Land: " + std::string(text.substr(start, kCountryColumns));
        }
    };
    // Line starts: the first byte of the file and every byte after an LF. Candidates lie
    // kPrefixColumn - 1 bytes after a line start.
    constexpr unsigned kShift = kPrefixColumn - 1;
    std::uint64_t startsBefore = 0;  // line starts of the previous window
    std::uint64_t lfBefore = 0;
    const auto scan = [&](std::size_t base, const char* window, std::size_t valid) {
        std::uint64_t lf = 0;
        std::uint64_t hit = 0;
        MasksOf(window, first, lf, hit);
        const std::uint64_t starts = (lf << 1) | (lfBefore >> 63) | (base == 0 ? 1u : 0u);
        std::uint64_t candidates = ((starts << kShift) | (startsBefore >> (64 - kShift))) & hit;
        if (valid < 64) {
            candidates &= (std::uint64_t{1} << valid) - 1;
        }
        if (!call.empty()) {
            while (candidates != 0) {
                check(base + static_cast<std::size_t>(std::countr_zero(candidates)));
                candidates &= candidates - 1;
            }
        }
        startsBefore = starts;
        lfBefore = lf;
    };
    constexpr std::size_t kBlock = 64 * 1024;
    for (;;) {
        const std::size_t want = std::min(kBlock, buffer.size() - size);
        const std::size_t got = want == 0 ? 0 : file->ReadUpTo(static_cast<std::int64_t>(size),
                                                               buffer.data() + size, want);
        size += got;
        const bool atEnd = got < kBlock || size == buffer.size();
        // Only windows whose candidates' lines end within what is read: up to the last LF.
        std::size_t limit = size;
        if (!atEnd) {
            const std::string_view text(data, size);
            const std::size_t lastLf = text.rfind('\n');
            limit = lastLf == std::string_view::npos || lastLf < scanned ? scanned : lastLf + 1;
        }
        for (; scanned + 64 <= limit; scanned += 64) {
            scan(scanned, data + scanned, 64);
        }
        if (atEnd) {
            if (scanned < size) {
                char padded[64] = {};
                std::memcpy(padded, data + scanned, size - scanned);
                scan(scanned, padded, size - scanned);
            }
            break;
        }
    }
    file->Close();
    return caption;
}

}  // namespace kestrel
