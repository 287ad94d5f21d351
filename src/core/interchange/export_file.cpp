#include "core/interchange/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/common/errors.h"
#include "core/store/record_file.h"

namespace kestrel {

ExportFileWriter::ExportFileWriter(const std::string& path)
    : path_(path), temp_(path + ".tmpXXXXXX") {
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
        throw IoError(errno, path_);
    }
}

ExportFileWriter::~ExportFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
}

void ExportFileWriter::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError(errno, path_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ExportFileWriter::Commit() {
    // mkstemp makes the file private; an export is a document like any other.
    if (::fchmod(fd_, 0644) != 0 || ::fsync(fd_) != 0) {
        throw IoError(errno, path_);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        throw IoError(err, path_);
    }
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        throw IoError(err, path_);
    }
    SyncDirectoryOf(path_);
}

void WriteExportFile(const std::string& path, std::string_view content) {
    ExportFileWriter writer(path);
    writer.Write(content);
    writer.Commit();
}

}  // namespace kestrel
