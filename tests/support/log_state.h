#pragma once
// The three record files of a log as bytes, to compare a log with what it was before or after
// a change, and the check that every index entry points at its QSO and that QSO's master record.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/store/journal.h"
#include "core/store/log_check.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "support/temp_dir.h"

namespace kestrel::test {

struct LogFiles {
    std::optional<std::string> log, lid, std;
    bool operator==(const LogFiles&) const = default;
};

inline LogFiles SnapshotLog(const LogPaths& p) {
    const auto read = [](const std::string& path) -> std::optional<std::string> {
        if (!std::filesystem::exists(path)) {
            return std::nullopt;
        }
        return ReadBytes(path);
    };
    return {read(p.logPath), read(p.lidPath), read(p.stdPath)};
}

// Puts the files back as snapshot holds them, without any journal.
inline void RestoreLog(const LogPaths& p, const LogFiles& files) {
    const auto put = [](const std::string& path, const std::optional<std::string>& bytes) {
        if (bytes) {
            WriteBytes(path, *bytes);
        } else {
            std::filesystem::remove(path);
        }
    };
    put(p.logPath, files.log);
    put(p.lidPath, files.lid);
    put(p.stdPath, files.std);
    std::filesystem::remove(JournalPathOf(p));
}

inline void ExpectConsistentLog(const LogPaths& p) {
    const LogCheckReport report = CheckLog(p, CheckDepth::Full);
    EXPECT_TRUE(report.Clean()) << (report.Lines(p).empty() ? "" : report.Lines(p).front());
    const std::vector<LogIndexRecord> index = ReadLogIndex(p);
    EXPECT_EQ(static_cast<std::int32_t>(index.size()), CountQsos(p));
    for (std::size_t k = 0; k < index.size(); ++k) {
        const LogIndexRecord& e = index[k];
        QsoRecord q{};
        ReadQso(p, static_cast<std::uint16_t>(e.recordNumber.Get()), q);
        EXPECT_EQ(e.call.View(), q.call.View().substr(0, 10)) << "index entry " << k;
        // An edit may give the QSO another master record; the entry keeps the one it was
        // saved with, which must still exist.
        EXPECT_LT(e.masterIndex.Get(), CountMasters(p)) << "index entry " << k;
        MasterRecord m{};
        ReadMaster(p, static_cast<std::uint16_t>(q.masterIndex.Get()), m);
        EXPECT_EQ(m.call.View(), q.call.View().substr(0, q.call.View().find('/')))
            << "QSO " << e.recordNumber.Get() + 1;
        EXPECT_EQ(m.variant, q.masterVariant) << "QSO " << e.recordNumber.Get() + 1;
    }
}

}  // namespace kestrel::test
