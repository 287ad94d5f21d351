#pragma once
// Every file the program reads or writes goes through here: one owned descriptor, one way to
// open a file without blocking on a pipe or device in its place, one loop over short reads
// and writes, one atomic replace. This is the only place that retries a call a signal
// interrupted, and every write, flush, truncation and rename passes the fault seam
// (fault_injection.h) first, so the crash and power-cut tests see each one.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrel {

// An open file, closed when it goes out of scope. Failures raise IoError naming the path.
class File {
  public:
    File() = default;
    File(int fd, std::string path) noexcept : fd_(fd), path_(std::move(path)) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
    [[nodiscard]] int Descriptor() const { return fd_; }
    [[nodiscard]] const std::string& Path() const { return path_; }

    [[nodiscard]] struct stat Stat() const;
    [[nodiscard]] std::int64_t Size() const;

    // Up to size bytes at offset; fewer only where the file ends.
    [[nodiscard]] std::size_t ReadUpTo(std::int64_t offset, void* data, std::size_t size) const;
    // Exactly size bytes at offset; a file that ends before is an IoError.
    void ReadAt(std::int64_t offset, void* data, std::size_t size) const;
    // All bytes at the file position (a file opened with O_APPEND: at its end).
    void Write(std::string_view bytes);
    // All bytes at offset, the file position unchanged.
    void WriteAt(std::int64_t offset, const void* data, std::size_t size);
    // Waits until the file's bytes are on stable storage (not its name: SyncDirectoryOf).
    void Flush();
    void Truncate(std::int64_t size);
    // Takes a write lock on length bytes from start (length 0: up to any end the file may
    // reach) that belongs to this open file: any other open of the file, in this process or
    // another, is kept out, and closing another descriptor of the file does not drop it.
    // False when someone else holds a lock there.
    [[nodiscard]] bool TryLock(std::int64_t start, std::int64_t length);
    // Starts writing the changed pages without waiting, so a Flush soon after waits for less.
    // A hint only.
    void StartWriteback();

    // Closes and reports a failed close; the destructor closes silently otherwise.
    void Close();
    // Gives the descriptor up to the caller, who closes it.
    [[nodiscard]] int Release();

  private:
    int fd_ = -1;
    std::string path_;
};

// Opens an existing regular file with the open(2) flags (O_CLOEXEC added, O_CREAT not
// allowed); nothing when it does not exist. A pipe or device in its place is refused at once,
// without waiting for a writer: a folder as EISDIR, anything else as EINVAL. Other failures
// raise IoError.
std::optional<File> OpenExistingFile(const std::string& path, int flags);

// Opens path for reading and writing, creating it empty (mode 0644) when it does not exist.
// created tells whether this call made it: its folder entry then still has to be flushed.
File OpenOrCreateFile(const std::string& path, bool& created);

// Creates a file that must not exist yet (O_EXCL): EEXIST when it does. For files whose mere
// presence means something, such as a journal.
File CreateNewFile(const std::string& path, unsigned mode = 0644);

// The whole file; nothing when it does not exist. A file larger than limit bytes is refused
// with EFBIG before it is read, as is anything but a regular file (see OpenExistingFile).
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit);
// The same for a file already open, from its first byte to the size it has now.
std::string ReadWholeFile(const File& file, std::size_t limit);

// Writes a new version of a file so that a crash or power cut at any moment leaves either the
// old version or the new one under its name, never a mix: the bytes go into a temporary file
// of a name of its own in the same folder, which is flushed and renamed over the target, and
// then the folder is flushed so the rename itself survives. A symbolic link at path keeps
// pointing at the file, which is replaced. The new file takes the mode (and, where the rights
// allow, the owner) of the one it replaces; a new one gets 0644. Destroyed without Commit,
// the temporary file is removed and the target stays as it was.
class AtomicReplace {
  public:
    explicit AtomicReplace(const std::string& path);
    ~AtomicReplace();
    AtomicReplace(const AtomicReplace&) = delete;
    AtomicReplace& operator=(const AtomicReplace&) = delete;

    void Write(std::string_view bytes) { temp_.Write(bytes); }
    // Flushes the temporary file, renames it over the target and flushes the folder.
    void Commit();

  private:
    std::string target_;
    std::string tempPath_;
    File temp_;
};

// The whole content at once through AtomicReplace.
void ReplaceFile(const std::string& path, std::string_view content);

// Flushes the folder path lies in, so that a file created, renamed or removed there survives
// a power cut. A file system that cannot flush a folder is taken as having nothing to flush.
void SyncDirectoryOf(const std::string& path);

// Renames a file within its folder; the folder is not flushed (SyncDirectoryOf, once after
// several renames).
void RenameFile(const std::string& from, const std::string& to);

// Removes a file; one that is not there is no failure.
void RemoveFile(const std::string& path);

// Raises the IoError for a failed operation on path: EINVAL names a pipe, device or socket.
[[noreturn]] void ThrowIoError(int errorNumber, const std::string& path);

}  // namespace kestrel
