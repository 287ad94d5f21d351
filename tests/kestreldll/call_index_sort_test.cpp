#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstring>
#include <random>
#include <vector>

#include "kestreldll/call_index_sort.h"
#include "kestreldll/kestrel_dll.h"
#include "support/temp_dir.h"

namespace kestreldll {
namespace {

using kestrel::test::ReadBytes;
using kestrel::test::TempDir;
using kestrel::test::WriteBytes;

std::string Rec(const std::string& key, const std::string& payload = "") {
    std::string r(20, '\0');
    r[0] = static_cast<char>(key.size());
    r.replace(1, key.size(), key);
    r.replace(1 + key.size(), payload.size(), payload);
    return r;
}

// The sort the library promises, written out plainly: a recursive quicksort with
// Hoare partitioning around a copy of the middle record, over entries 1 to n. It is not
// stable, so records with equal keys come out in the order this exact procedure gives.
bool RefKeyLess(const CallIndexRecord& a, const CallIndexRecord& b) {
    const auto* ka = a.bytes.data() + 1;
    const auto* kb = b.bytes.data() + 1;
    return std::lexicographical_compare(ka, ka + a.bytes[0], kb, kb + b.bytes[0]);
}

void RefQuicksort(std::vector<CallIndexRecord>& t, int lo, int hi) {
    int i = lo;
    int j = hi;
    const CallIndexRecord p = t[static_cast<std::size_t>((lo + hi) / 2)];
    do {
        while (RefKeyLess(t[static_cast<std::size_t>(i)], p)) {
            ++i;
        }
        while (RefKeyLess(p, t[static_cast<std::size_t>(j)])) {
            --j;
        }
        if (i <= j) {
            std::swap(t[static_cast<std::size_t>(i)], t[static_cast<std::size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j) {
        RefQuicksort(t, lo, j);
    }
    if (i < hi) {
        RefQuicksort(t, i, hi);
    }
}

std::vector<CallIndexRecord> RefSorted(const std::vector<CallIndexRecord>& records) {
    std::vector<CallIndexRecord> t(records.size() + 1);  // entry 0 unused
    std::copy(records.begin(), records.end(), t.begin() + 1);
    if (records.size() >= 2) {
        RefQuicksort(t, 1, static_cast<int>(records.size()));
    }
    return {t.begin() + 1, t.end()};
}

std::string Sorted(const std::filesystem::path& path) {
    errno = -1;
    SortiereCallIndex(path.c_str());
    EXPECT_EQ(errno, 0);
    return ReadBytes(path);
}

TEST(CallIndexSort, OrdersByUnsignedBytesAndCarriesThePayload) {
    TempDir dir;
    const auto path = dir.Path() / "calls.idx";
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {Rec("ONE", "p1"), Rec("ONE", "p1")},
        {Rec("B", "pb") + Rec("A", "pa") + Rec("C", "pc"),
         Rec("A", "pa") + Rec("B", "pb") + Rec("C", "pc")},
        // A prefix first; upper case before lower case; bytes above 127 last; empty key first.
        {Rec("AC") + Rec("ABC") + Rec("a") + Rec("Z") + Rec("\xC4") + Rec("AB") + Rec(""),
         Rec("") + Rec("AB") + Rec("ABC") + Rec("AC") + Rec("Z") + Rec("a") + Rec("\xC4")},
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.input);
        EXPECT_EQ(Sorted(path), c.expected);
    }
    // Equal keys both stay, next to each other, each with its payload, in the order the
    // middle-pivot partitioning gives (worked by hand: the pivot AA is exchanged with the
    // first DL1, then the two DL1 records are exchanged with each other).
    WriteBytes(path, Rec("DL1", "x") + Rec("AA") + Rec("DL1", "y"));
    EXPECT_EQ(Sorted(path), Rec("AA") + Rec("DL1", "y") + Rec("DL1", "x"));
}

// Many equal keys with distinct payloads: the file holds exactly the order of the documented
// procedure, not just some sorted order.
TEST(CallIndexSort, EqualKeysEndInTheOrderOfTheMiddlePivotQuicksort) {
    std::mt19937 rng(11);
    std::vector<CallIndexRecord> records(300);
    std::string bytes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string key(1 + rng() % 2, "ABC"[rng() % 3]);
        const std::string r = Rec(key, std::to_string(i));
        std::memcpy(records[i].bytes.data(), r.data(), r.size());
        bytes += r;
    }
    std::string expected;
    for (const CallIndexRecord& r : RefSorted(records)) {
        expected.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    }
    ASSERT_NE(expected, bytes);
    TempDir dir;
    const auto path = dir.Path() / "calls.idx";
    WriteBytes(path, bytes);
    EXPECT_EQ(Sorted(path), expected);
}

TEST(CallIndexSort, MatchesAReferenceSortOnRandomAndAdversarialInput) {
    std::mt19937 rng(7);
    std::vector<CallIndexRecord> records(20'000);
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto& r = records[i];
        r.bytes[0] = static_cast<std::uint8_t>(rng() % 6);
        for (int k = 1; k <= r.bytes[0]; ++k) {
            r.bytes[k] = static_cast<std::uint8_t>("ABCD\xE4"[rng() % 5]);
        }
        r.bytes[19] = static_cast<std::uint8_t>(i);
    }
    // Already sorted, reversed and all-equal inputs too: the middle pivot keeps them fast
    // and the loop keeps the stack shallow whatever the data.
    auto reference = records;
    std::stable_sort(reference.begin(), reference.end(), KeyLess);
    for (auto input : {records, reference, std::vector<CallIndexRecord>(reference.rbegin(), reference.rend()),
                       std::vector<CallIndexRecord>(50'000, records[0])}) {
        Quicksort(input.data(), 0, static_cast<std::int32_t>(input.size()) - 1);
        EXPECT_TRUE(std::is_sorted(input.begin(), input.end(), KeyLess));
    }
    auto shuffled = records;
    Quicksort(shuffled.data(), 0, static_cast<std::int32_t>(shuffled.size()) - 1);
    const auto pinned = RefSorted(records);
    EXPECT_TRUE(std::equal(shuffled.begin(), shuffled.end(), pinned.begin(), pinned.end(),
                           [](const auto& x, const auto& y) { return x.bytes == y.bytes; }));
    // Same multiset: every payload is still with its key.
    auto a = shuffled;
    auto b = reference;
    const auto whole = [](const CallIndexRecord& x, const CallIndexRecord& y) { return x.bytes < y.bytes; };
    std::sort(a.begin(), a.end(), whole);
    std::sort(b.begin(), b.end(), whole);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end(),
                           [](const auto& x, const auto& y) { return x.bytes == y.bytes; }));
}

TEST(CallIndexSort, RefusedFilesStayUnchangedAndErrnoSaysWhy) {
    TempDir dir;
    const auto path = dir.Path() / "calls.idx";
    struct Case {
        const char* what;
        std::string bytes;
        int err;
    };
    const Case cases[] = {
        {"partial record", Rec("B") + Rec("A") + "xyz", EIO},
        {"more than the table", std::string(20 * 100'001, 'Q'), EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.bytes);
        errno = 0;
        SortiereCallIndex(path.c_str());
        EXPECT_EQ(errno, c.err);
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
    errno = 0;
    SortiereCallIndex((dir.Path() / "missing.idx").c_str());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing.idx"));

    // Exactly the table's size is sorted.
    std::string full;
    full.reserve(20 * 100'000);
    for (int i = 100'000; i > 0; --i) {
        full += Rec(std::to_string(i));
    }
    WriteBytes(path, full);
    const std::string out = Sorted(path);
    ASSERT_EQ(out.size(), full.size());
    EXPECT_EQ(out.substr(0, 20), Rec("1"));
    EXPECT_EQ(out.substr(20, 20), Rec("10"));
}

// Runs the sort in a child as an ordinary user (root ignores file rights) and returns the
// errno it left.
int SortAsOrdinaryUser(const std::filesystem::path& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && ::setuid(65534) != 0) {
            std::_Exit(255);
        }
        errno = 0;
        SortiereCallIndex(path.c_str());
        std::_Exit(errno);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The sort writes over the file in place: what makes the file this file (its inode, rights,
// owner, links) stays, and a file that may not be written is not touched at all.
TEST(CallIndexSort, TheFileKeepsItsRightsOwnerAndLinks) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::add);
    const std::string unsorted = Rec("B", "pb") + Rec("A", "pa");
    const std::string sorted = Rec("A", "pa") + Rec("B", "pb");
    struct Case {
        const char* what;
        fs::perms fileMode;
        bool folderReadOnly;
        bool asOrdinaryUser;
        bool hardLink;
        int err;
    };
    const Case cases[] = {
        {"read-only file", fs::perms(0444), false, true, false, EACCES},
        {"writable file in a read-only folder", fs::perms(0666), true, true, false, 0},
        {"group-readable file of another owner", fs::perms(0640), false, false, false, 0},
        {"file with a second name", fs::perms(0644), false, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir.Path() / "f";
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all);
        const fs::path path = folder / "calls.idx";
        const fs::path second = folder / "second.idx";
        WriteBytes(path, unsorted);
        if (c.hardLink) {
            fs::create_hard_link(path, second);
        }
        fs::permissions(path, c.fileMode);
        if (::geteuid() == 0) {
            // Owned by someone else, so a copy made by root would show itself by its owner.
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        if (c.folderReadOnly) {
            fs::permissions(folder, fs::perms(0555));
        }
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        int err = 0;
        if (c.asOrdinaryUser) {
            err = SortAsOrdinaryUser(path);
        } else {
            errno = 0;
            SortiereCallIndex(path.c_str());
            err = errno;
        }
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(ReadBytes(path), c.err == 0 ? sorted : unsorted);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        if (c.hardLink) {
            EXPECT_EQ(ReadBytes(second), sorted);
        }
        fs::permissions(folder, fs::perms::all);
        // No journal or copy is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                  c.hardLink ? 2 : 1);
        fs::remove_all(folder);
    }
}

// What is not a regular file is refused at once: a pipe must not block the caller.
TEST(CallIndexSort, PipesAndFoldersAreRefusedWithoutWaiting) {
    TempDir dir;
    const auto fifo = dir.Path() / "calls.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto folder = dir.Path() / "calls.dir";
    std::filesystem::create_directory(folder);
    const std::pair<std::filesystem::path, int> cases[] = {{fifo, EINVAL}, {folder, EISDIR}};
    for (const auto& [path, expected] : cases) {
        errno = 0;
        SortiereCallIndex(path.c_str());
        EXPECT_EQ(errno, expected) << path;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(CallIndexSort, LinkedFileIsSortedInPlaceOfItsTarget) {
    TempDir dir;
    const auto target = dir.Path() / "real.idx";
    const auto link = dir.Path() / "link.idx";
    WriteBytes(target, Rec("B") + Rec("A"));
    std::filesystem::create_symlink(target, link);
    errno = 0;
    SortiereCallIndex(link.c_str());
    EXPECT_EQ(errno, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), Rec("A") + Rec("B"));
}

}  // namespace
}  // namespace kestreldll
