#include "core/interchange/log_snapshot.h"

#include "core/store/record_file.h"

namespace kestrel {
namespace {

template <typename Record>
std::vector<Record> ReadAll(const std::string& path) {
    std::vector<Record> records;
    auto file = RecordFile::OpenExisting(path, false);
    if (!file) {
        return records;
    }
    records.resize(static_cast<std::size_t>(file->Count(sizeof(Record))));
    if (!records.empty()) {
        file->ReadAt(0, records.data(), records.size() * sizeof(Record));
    }
    file->Close();
    return records;
}

}  // namespace

std::vector<QsoRecord> ReadAllQsos(const LogPaths& log) {
    return ReadAll<QsoRecord>(log.logPath);
}

std::vector<MasterRecord> ReadAllMasters(const LogPaths& log) {
    return ReadAll<MasterRecord>(log.stdPath);
}

}  // namespace kestrel
