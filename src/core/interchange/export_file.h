#pragma once
// Writing an export file: into a temporary file beside the target, flushed, then renamed over
// it, so an interrupted export never leaves half a file under the name the operator chose
// (and an older file of that name survives a failure).

#include <string>
#include <string_view>

namespace kestrel {

// An export file written piece by piece: a large export passes through a small buffer
// instead of being held whole in memory. Every failure throws IoError; the temporary file is
// removed when the writer is destroyed without Commit.
class ExportFileWriter {
  public:
    explicit ExportFileWriter(const std::string& path);
    ~ExportFileWriter();
    ExportFileWriter(const ExportFileWriter&) = delete;
    ExportFileWriter& operator=(const ExportFileWriter&) = delete;

    void Write(std::string_view bytes);
    // Flushes the file and puts it in place under its name.
    void Commit();

  private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

// The whole text at once.
void WriteExportFile(const std::string& path, std::string_view content);

}  // namespace kestrel
