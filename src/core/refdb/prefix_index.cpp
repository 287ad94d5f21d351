#include "core/refdb/prefix_index.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/common/file_io.h"

namespace kestrel {
namespace {

bool KeyBefore(std::string_view a, std::string_view b) {
    const int order = a.compare(b);
    return order < 0 || (order == 0 && a.data() < b.data());
}

// What tells one version of a file from the next without reading it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    explicit FileStamp(const struct stat& st)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim) {}

    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// A file system stamps a change with a clock that runs behind the real one (by a clock tick,
// by whole seconds on some), so a file changed again within that time after it was read can
// keep its stamp, size and inode. An index of a file younger than this when it was read is
// not trusted: every look-up reads such a file again until it has aged.
constexpr std::int64_t kStampSlackNs = 2'000'000'000;

std::int64_t Nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct CacheEntry {
    std::string path;
    std::size_t keyColumn = 0;
    FileStamp stamp;
    bool settled = false;  // the file was old enough when read for its stamp to be trusted
    std::shared_ptr<const PrefixIndex> index;
    std::uint64_t lastUse = 0;
};

// A few databases are in use at a time (DXCC and DOK of one base folder); the least recently
// used index goes when a new one would make more.
constexpr std::size_t kCachedFiles = 8;

// The DXCC database is under a megabyte; one of many megabytes is not a database of ours,
// and reading it at every key press would stall the input line.
constexpr std::size_t kMaxDatabaseSize = 64 * 1024 * 1024;

// Reads the file as it is now; nullopt when it does not exist. Bytes the file gains while it
// is read are not taken.
std::optional<CacheEntry> ReadEntry(const std::string& path, std::size_t keyColumn) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::optional<File> file = OpenExistingFile(path, O_RDONLY);
    if (!file) {
        return std::nullopt;
    }
    const struct stat st = file->Stat();
    std::string text = ReadWholeFile(*file, kMaxDatabaseSize);
    CacheEntry entry{path, keyColumn, FileStamp(st), false, nullptr, 0};
    entry.settled = Nanoseconds(st.st_mtim) < Nanoseconds(now) - kStampSlackNs;
    entry.index = std::make_shared<const PrefixIndex>(std::move(text), keyColumn);
    return entry;
}

}  // namespace

PrefixIndex::PrefixIndex(std::string text, std::size_t keyColumn)
    : text_(std::move(text)), keyColumn_(keyColumn) {
    const std::string_view all(text_);
    std::size_t start = 0;
    while (start < all.size()) {
        const void* lf = std::memchr(all.data() + start, '\n', all.size() - start);
        const std::size_t next =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - all.data())
                          : all.size();
        std::size_t end = next;
        if (end > start && all[end - 1] == '\r') {
            --end;
        }
        if (end - start > keyColumn_) {
            keys_.push_back(all.substr(start + keyColumn_, end - start - keyColumn_));
        }
        start = next + 1;
    }
    std::sort(keys_.begin(), keys_.end(), KeyBefore);
}

std::optional<std::string_view> PrefixIndex::LastLineKeyedByPrefixOf(std::string_view text) const {
    // The keys that begin with the text's first n bytes stand together and shrink as n grows.
    // Those of step n already share the first n - 1 bytes, so one byte decides each step, and
    // a key of exactly n bytes, if any, leads them, its last line at the end of the equals.
    const std::string_view* best = nullptr;
    auto from = keys_.begin();
    auto to = keys_.end();
    for (std::size_t n = 1; n <= text.size() && from != to; ++n) {
        const auto byte = static_cast<unsigned char>(text[n - 1]);
        from = std::partition_point(from, to, [n, byte](std::string_view key) {
            return key.size() < n || static_cast<unsigned char>(key[n - 1]) < byte;
        });
        to = std::partition_point(from, to, [n, byte](std::string_view key) {
            return static_cast<unsigned char>(key[n - 1]) == byte;
        });
        if (from != to && from->size() == n) {
            const auto equalEnd = std::partition_point(
                from, to, [n](std::string_view key) { return key.size() == n; });
            const std::string_view* last = &*(equalEnd - 1);
            if (best == nullptr || last->data() > best->data()) {
                best = last;
            }
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return std::string_view(best->data() - keyColumn_, keyColumn_ + best->size());
}

std::optional<std::string_view> PrefixIndex::LastLineWhoseKeyStartsWith(
    std::string_view text) const {
    if (text.empty()) {
        return std::nullopt;
    }
    auto at = std::lower_bound(keys_.begin(), keys_.end(), text,
                               [](std::string_view key, std::string_view t) { return key < t; });
    const std::string_view* best = nullptr;
    for (; at != keys_.end() && at->starts_with(text); ++at) {
        if (best == nullptr || at->data() > best->data()) {
            best = &*at;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return std::string_view(best->data() - keyColumn_, keyColumn_ + best->size());
}

std::shared_ptr<const PrefixIndex> CachedPrefixIndex(const std::string& path,
                                                     std::size_t keyColumn) {
    static std::mutex mutex;
    static std::vector<CacheEntry> cache;
    static std::uint64_t uses = 0;
    const std::lock_guard lock(mutex);
    const auto cached = std::find_if(cache.begin(), cache.end(), [&](const CacheEntry& e) {
        return e.keyColumn == keyColumn && e.path == path;
    });
    struct stat st {};
    if (cached != cache.end() && cached->settled && ::stat(path.c_str(), &st) == 0 &&
        cached->stamp == FileStamp(st)) {
        cached->lastUse = ++uses;
        return cached->index;
    }
    // Changed, new, gone or not a file: opening it says which, with the usual messages.
    if (cached != cache.end()) {
        cache.erase(cached);
    }
    std::optional<CacheEntry> entry = ReadEntry(path, keyColumn);
    if (!entry) {
        return nullptr;
    }
    if (cache.size() >= kCachedFiles) {
        cache.erase(std::min_element(
            cache.begin(), cache.end(),
            [](const CacheEntry& a, const CacheEntry& b) { return a.lastUse < b.lastUse; }));
    }
    entry->lastUse = ++uses;
    cache.push_back(std::move(*entry));
    return cache.back().index;
}

}  // namespace kestrel
