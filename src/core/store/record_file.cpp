#include "core/store/record_file.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace kestrel {

std::optional<RecordFile> RecordFile::OpenExisting(const std::string& path, bool writable) {
    std::optional<File> file = OpenExistingFile(path, writable ? O_RDWR : O_RDONLY);
    if (!file) {
        return std::nullopt;
    }
    return RecordFile(std::move(*file), false);
}

RecordFile RecordFile::OpenOrCreate(const std::string& path) {
    bool created = false;
    File file = OpenOrCreateFile(path, created);
    return RecordFile(std::move(file), created);
}

void RecordFile::Sync() {
    file_.Flush();
    if (created_) {
        SyncDirectoryOf(file_.Path());
        created_ = false;
    }
}

bool RecordFile::SyncContents() {
    file_.Flush();
    return std::exchange(created_, false);
}

}  // namespace kestrel
