#pragma once
// One open record file for the length of one operation. Every record operation opens its file,
// does one thing and closes it, so switching logs needs no closing step and nothing is left
// open between two user actions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/common/file_io.h"

namespace kestrel {

// Whether a write waits until the bytes are on stable storage.
enum class Durability { Synced, Unsynced };

class RecordFile {
public:
    // Opens an existing file; nothing when it does not exist. Other failures raise IoError.
    static std::optional<RecordFile> OpenExisting(const std::string& path, bool writable);
    // Opens the file for reading and writing, creating it empty when it does not exist.
    static RecordFile OpenOrCreate(const std::string& path);

    [[nodiscard]] std::int64_t Size() const { return file_.Size(); }
    // Whole records only: a trailing partial record is not counted.
    [[nodiscard]] std::int64_t Count(std::size_t recordSize) const {
        return Size() / static_cast<std::int64_t>(recordSize);
    }
    void ReadAt(std::int64_t offset, void* data, std::size_t size) const {
        file_.ReadAt(offset, data, size);
    }
    // Reads up to size bytes at offset and returns how many there were: fewer only where the
    // file ends. Spares a caller that reads a range the size query before it.
    [[nodiscard]] std::size_t ReadUpTo(std::int64_t offset, void* data, std::size_t size) const {
        return file_.ReadUpTo(offset, data, size);
    }
    void WriteAt(std::int64_t offset, const void* data, std::size_t size) {
        file_.WriteAt(offset, data, size);
    }
    void Truncate(std::int64_t size) { file_.Truncate(size); }
    // Flushes the file, and its folder entry when the file was created by this open.
    void Sync();
    // Flushes the file only. True when this open created it: its folder entry is then still
    // to be flushed (SyncDirectoryOf), which the caller takes over, once for several files.
    [[nodiscard]] bool SyncContents();
    [[nodiscard]] const std::string& Path() const { return file_.Path(); }
    // Starts writing the file's changed pages to the disk without waiting; a Sync soon after
    // then waits for less, and several files flushed one after the other are written at once.
    // A hint only: Sync alone makes the file durable.
    void StartWriteback() { file_.StartWriteback(); }
    // Closes and reports a failed close; the destructor closes silently otherwise.
    void Close() { file_.Close(); }

private:
    RecordFile(File file, bool created) : file_(std::move(file)), created_(created) {}

    File file_;
    bool created_ = false;
};

}  // namespace kestrel
