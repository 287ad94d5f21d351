// The file module every reader and writer goes through: whole writes through short ones and
// signals, atomic replaces that leave the old file on any failure, whole-file reads that
// refuse what is too big or no file.

#include "core/common/file_io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/common/fault_injection.h"
#include "support/power_cut.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return bytes;
}

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void OnAlarm(int /*signal*/) {}

// A pipe drained slowly while a timer keeps interrupting the writer: its write calls come back
// with part of the bytes taken, or with EINTR before any. All bytes must still arrive, in order.
TEST(FileWrite, AllBytesArriveThroughSignalsAndShortWrites) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string sent = Pattern(2 * 1024 * 1024);
    std::string received;
    // The reader keeps the signal off its thread, so it lands on the writer.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &alarm, nullptr), 0);
    std::thread reader([&] {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            received.append(buf, static_cast<std::size_t>(n));
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        ::close(fds[0]);
    });
    ASSERT_EQ(::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr), 0);
    struct sigaction action {};
    action.sa_handler = OnAlarm;  // no SA_RESTART: the write returns early
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    const itimerval every{{0, 500}, {0, 500}};
    ASSERT_EQ(::setitimer(ITIMER_REAL, &every, nullptr), 0);

    std::string failure;
    try {
        File pipe(fds[1], "pipe");
        pipe.Write(sent);
    } catch (const IoError& e) {
        failure = Cp1252ToUtf8(e.what());
    }
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    reader.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
}

// A write that crosses the file size limit takes the bytes up to it and comes back short; the
// next one fails. Reporting that failure, not stopping silently at the short write, is what
// keeps a cut-off file from passing for a whole one.
TEST(FileWrite, AWriteCutShortByTheSizeLimitIsAnError) {
    const TempDir dir;
    const std::string data = Pattern(10'000);
    constexpr rlim_t kLimit = 4'096;
    struct Case {
        const char* name;
        void (*write)(File&, const std::string&);
    };
    const Case cases[] = {
        {"Write", [](File& f, const std::string& d) { f.Write(d); }},
        {"WriteAt", [](File& f, const std::string& d) { f.WriteAt(0, d.data(), d.size()); }},
    };
    // Past the limit the kernel also sends SIGXFSZ, which would end the test program.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    for (const Case& c : cases) {
        const std::string path = (dir.Path() / c.name).string();
        bool created = false;
        File file = OpenOrCreateFile(path, created);
        rlimit limited = old;
        limited.rlim_cur = kLimit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        int err = 0;
        try {
            c.write(file, data);
        } catch (const IoError& e) {
            err = e.ErrorNumber();
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(err, EFBIG) << c.name;
        EXPECT_EQ(ReadBytes(path), data.substr(0, kLimit)) << c.name;
    }
    std::signal(SIGXFSZ, oldHandler);
}

TEST(ReadWholeFile, GivesTheBytesUpToTheLimitAndRefusesWhatIsNoFile) {
    const TempDir dir;
    const std::string bytes = Pattern(1'000);
    WriteBytes(dir.Path() / "list.txt", bytes);
    WriteBytes(dir.Path() / "empty.txt", "");
    fs::create_directory(dir.Path() / "folder");
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::size_t limit;
        int err;  // 0: read
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"list.txt", 1'000, 0, bytes},
        {"list.txt", 999, EFBIG, {}},
        {"empty.txt", 0, 0, ""},
        {"missing.txt", 1'000, 0, std::nullopt},
        {"folder", 1'000, EISDIR, {}},
        {"pipe", 1'000, EINVAL, {}},  // refused at once, not waiting for a writer
    };
    for (const Case& c : cases) {
        const std::string path = (dir.Path() / c.name).string();
        try {
            const std::optional<std::string> read = ReadWholeFile(path, c.limit);
            EXPECT_EQ(c.err, 0) << c.name << " read";
            EXPECT_EQ(read, c.expected) << c.name;
        } catch (const IoError& e) {
            EXPECT_EQ(e.ErrorNumber(), c.err) << c.name;
            EXPECT_EQ(e.Path(), path);
        }
    }
}

// Which calls the replace makes, in which order, with which file.
struct Step {
    IoCall call;
    std::string file;
    bool operator==(const Step&) const = default;
};

TEST(AtomicReplace, FlushesTheBytesBeforeTheRenameAndTheFolderAfterIt) {
    const TempDir dir;
    const std::string path = (dir.Path() / "Kestrel.ini").string();
    WriteBytes(path, "old\n");
    std::vector<Step> steps;
    const IoObserver was = SetIoObserver([&](IoCall call, const std::string& file) {
        const std::string name = fs::path(file).filename().string();
        steps.push_back({call, name == "Kestrel.ini" ? name : name.substr(0, 15)});
    });
    ReplaceFile(path, "new\n");
    SetIoObserver(was);
    const std::vector<Step> expected = {{IoCall::Write, "Kestrel.ini.tmp"},
                                        {IoCall::Sync, "Kestrel.ini.tmp"},
                                        {IoCall::Rename, "Kestrel.ini"},
                                        {IoCall::SyncFolder, "Kestrel.ini"}};
    EXPECT_TRUE(steps == expected);
    EXPECT_EQ(ReadBytes(path), "new\n");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"Kestrel.ini"});
}

// A power cut anywhere in the replace leaves the old file or the new one, whole.
TEST(AtomicReplace, APowerCutLeavesTheOldOrTheNewFile) {
    const TempDir dir;
    const fs::path path = dir.Path() / "Kestrel.dxcc";
    const std::string old = Pattern(3'000);
    const std::string now = Pattern(5'000).substr(1'000);
    WriteBytes(path, old);
    const auto watched = [](const std::string& name) { return name.starts_with("Kestrel.dxcc"); };
    const test::PowerCutRecorder cuts =
        test::RecordPowerCuts(dir.Path(), watched, [&] { ReplaceFile(path.string(), now); });
    ASSERT_EQ(ReadBytes(path), now);
    for (const test::FolderState& state : cuts.States()) {
        const auto it = state.find("Kestrel.dxcc");
        ASSERT_NE(it, state.end());
        EXPECT_TRUE(it->second == old || it->second == now) << it->second.size();
    }
}

// A failure at any step before the rename leaves the old file as it was and no temporary file
// behind; one at the folder flush comes after the rename and is reported all the same.
TEST(AtomicReplace, AFailureLeavesTheOldFileAndNoTemporaryFile) {
    const std::pair<IoCall, bool> cases[] = {{IoCall::Write, false},
                                             {IoCall::Sync, false},
                                             {IoCall::Rename, false},
                                             {IoCall::SyncFolder, true}};
    for (const auto& c : cases) {
        const IoCall failing = c.first;
        const bool replaced = c.second;
        const TempDir dir;
        const std::string path = (dir.Path() / "export.adi").string();
        WriteBytes(path, "old");
        const IoHook was = SetIoHook([&](IoCall call) { return call == failing ? EIO : 0; });
        int err = 0;
        try {
            AtomicReplace file(path);
            file.Write("new, ");
            file.Write("longer");
            file.Commit();
        } catch (const IoError& e) {
            err = e.ErrorNumber();
        }
        SetIoHook(was);
        EXPECT_EQ(err, EIO) << static_cast<int>(failing);
        EXPECT_EQ(ReadBytes(path), replaced ? "new, longer" : "old") << static_cast<int>(failing);
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"export.adi"})
            << static_cast<int>(failing);
    }
}

// Abandoned before Commit (an export that failed half-way): nothing changes.
TEST(AtomicReplace, WithoutCommitNothingChanges) {
    const TempDir dir;
    const std::string path = (dir.Path() / "export.adi").string();
    {
        AtomicReplace file(path);
        file.Write("half");
    }
    EXPECT_TRUE(FolderNames(dir.Path()).empty());
}

// The new version is the operator's file as before: same rights, and a link to it stays a link.
TEST(AtomicReplace, KeepsTheModeAndASymbolicLink) {
    const TempDir dir;
    const fs::path real = dir.Path() / "real.ini";
    const fs::path link = dir.Path() / "Kestrel.ini";
    WriteBytes(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink("real.ini", link);
    ReplaceFile(link.string(), "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ReplaceFile((dir.Path() / "fresh.adi").string(), "x");
    ASSERT_EQ(::stat((dir.Path() / "fresh.adi").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// What a journal writer needs: a file that must not exist yet, writes at offsets, a cut, and
// its removal.
TEST(File, CreatesExclusivelyWritesAtOffsetsAndTruncates) {
    const TempDir dir;
    const std::string path = (dir.Path() / "DL1ABC.JNL").string();
    {
        File file = CreateNewFile(path);
        file.WriteAt(4, "5678", 4);
        file.WriteAt(0, "1234", 4);
        file.Truncate(6);
        file.Flush();
        EXPECT_EQ(file.Size(), 6);
        char back[3] = {};
        file.ReadAt(3, back, 3);
        EXPECT_EQ(std::string(back, 3), "456");
        EXPECT_THROW(file.ReadAt(4, back, 3), IoError);  // past the end
        file.Close();
    }
    EXPECT_EQ(ReadBytes(path), "123456");
    try {
        (void)CreateNewFile(path);
        ADD_FAILURE() << "a second journal replaced the first";
    } catch (const IoError& e) {
        EXPECT_EQ(e.ErrorNumber(), EEXIST);
    }
    bool created = true;
    (void)OpenOrCreateFile(path, created);
    EXPECT_FALSE(created);
    (void)OpenOrCreateFile((dir.Path() / "DL1ABC.LOG").string(), created);
    EXPECT_TRUE(created);
    // Removed after the change; a journal already gone is no failure.
    RemoveFile(path);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_NO_THROW(RemoveFile(path));
}

// The lock a log's writer holds: a second open of the file, even in the same program, is kept
// out until the first one closes.
TEST(File, ALockKeepsEveryOtherOpenOutUntilItsFileCloses) {
    const TempDir dir;
    const std::string path = (dir.Path() / "DL1ABC.LCK").string();
    bool created = false;
    File first = OpenOrCreateFile(path, created);
    File second = OpenOrCreateFile(path, created);
    ASSERT_TRUE(first.TryLock(0, 1));
    EXPECT_FALSE(second.TryLock(0, 0));
    EXPECT_TRUE(second.TryLock(1, 1)) << "a range of its own was kept out";
    {
        File third = OpenOrCreateFile(path, created);  // opened and closed beside the lock
    }
    EXPECT_FALSE(second.TryLock(0, 1));
    first.Close();
    EXPECT_TRUE(second.TryLock(0, 1));
}

}  // namespace
}  // namespace kestrel
