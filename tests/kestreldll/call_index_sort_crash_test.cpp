// The sort cut short while it writes over the file: by a failing write, and by the process
// dying half-way through. The file's own writes go through pwrite, which this test binary
// takes over to fail or to end the process at the chosen call.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "kestreldll/kestrel_dll.h"
#include "support/temp_dir.h"

namespace {

enum class Fault { None, Fail, Die };
Fault gFault = Fault::None;
int gFaultAt = 0;  // the 1-based pwrite call that goes wrong

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    using Real = ssize_t (*)(int, const void*, size_t, off_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "pwrite"));
    if (gFault != Fault::None && --gFaultAt == 0) {
        // Half the bytes reach the file; then the disk fails, or the process is gone.
        (void)real(fd, data, size / 2, offset);
        if (gFault == Fault::Die) {
            std::_Exit(9);
        }
        errno = EIO;
        return -1;
    }
    return real(fd, data, size, offset);
}

namespace {

using kestrel::test::ReadBytes;
using kestrel::test::TempDir;
using kestrel::test::WriteBytes;

std::string Records(int count, bool descending) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        const int n = descending ? count - i : i + 1;
        std::string key = std::to_string(100000 + n);
        std::string r(20, '\0');
        r[0] = static_cast<char>(key.size());
        r.replace(1, key.size(), key);
        bytes += r;
    }
    return bytes;
}

int SortWithFault(const std::filesystem::path& path, Fault fault, int at) {
    gFault = fault;
    gFaultAt = at;
    errno = 0;
    SortiereCallIndex(path.c_str());
    const int err = errno;
    gFault = Fault::None;
    return err;
}

TEST(CallIndexSortFaults, AFailedWriteGivesTheOldOrderBack) {
    TempDir dir;
    const auto path = dir.Path() / "calls.idx";
    const std::string unsorted = Records(5000, true);
    WriteBytes(path, unsorted);
    EXPECT_EQ(SortWithFault(path, Fault::Fail, 1), EIO);
    EXPECT_EQ(ReadBytes(path), unsorted);
    // Nothing but the file is left in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(SortWithFault(path, Fault::None, 0), 0);
    EXPECT_EQ(ReadBytes(path), Records(5000, false));
}

TEST(CallIndexSortFaults, ASortCutShortByDeathIsUndoneByTheNextCall) {
    TempDir dir;
    const auto path = dir.Path() / "calls.idx";
    const std::string unsorted = Records(5000, true);
    WriteBytes(path, unsorted);
    const pid_t child = ::fork();
    if (child == 0) {
        (void)SortWithFault(path, Fault::Die, 1);
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9);
    // The process died in the middle of the write: the file itself is torn now.
    const std::string torn = ReadBytes(path);
    ASSERT_NE(torn, unsorted);
    ASSERT_NE(torn, Records(5000, false));

    // The next sort of the file first restores the old records from the journal, then sorts
    // them: every record is there exactly once.
    EXPECT_EQ(SortWithFault(path, Fault::None, 0), 0);
    EXPECT_EQ(ReadBytes(path), Records(5000, false));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
