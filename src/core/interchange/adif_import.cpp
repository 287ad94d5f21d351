// The import as one change: the file read whole and parsed once, the import planned against
// the log as it is under its lock, and committed in one transaction.

#include "core/interchange/adif_import.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/common/file_io.h"
#include "core/interchange/import_plan.h"
#include "core/interchange/log_snapshot.h"
#include "core/store/log_limits.h"
#include "core/store/log_transaction.h"

namespace kestrel {
namespace {

// An exchange file of a whole log of 65,536 QSOs stays far below this; a bigger file is
// refused before it is read.
constexpr std::int64_t kMaxAdifFileSize = std::int64_t{1} << 30;

std::string ReadAdifFile(const std::string& path) {
    std::optional<std::string> bytes =
        ReadWholeFile(path, static_cast<std::size_t>(kMaxAdifFileSize));
    if (!bytes) {
        throw IoError(ENOENT, path);
    }
    return std::move(*bytes);
}

// Whether qsos QSOs and masters master records fit into a log holding qsoCount and
// masterCount; the error that says why not.
std::optional<LimitError> LimitPassed(std::int64_t qsoCount, std::int64_t masterCount,
                                      std::size_t qsos, std::size_t masters) {
    if (qsoCount + static_cast<std::int64_t>(qsos) > kMaxRecordsPerFile) {
        return LimitError(Cp1252FromUtf8(
            "Der Import passt nicht ins Log: es fasst höchstens 65536 QSOs, enthält " +
            std::to_string(qsoCount) + " und es kämen " + std::to_string(qsos) +
            " hinzu. Es wurde nichts importiert."));
    }
    if (masterCount + static_cast<std::int64_t>(masters) > kMaxRecordsPerFile) {
        return LimitError(Cp1252FromUtf8(
            "Der Import passt nicht ins Log: die Stammdaten fassen höchstens 65536 Datensätze, "
            "enthalten " +
            std::to_string(masterCount) + " und es kämen " + std::to_string(masters) +
            " hinzu. Es wurde nichts importiert."));
    }
    return std::nullopt;
}

// Appends the plan inside a change that holds the log's lock.
void CommitPlan(LogTransaction& change, const ImportPlan& plan) {
    if (plan.qsos.empty()) {
        return;
    }
    const std::int64_t qsoCount = change.QsoCount();
    const std::int64_t masterCount = change.MasterCount();
    if (auto limit = LimitPassed(qsoCount, masterCount, plan.qsos.size(), plan.masters.size())) {
        throw std::move(*limit);
    }
    // The plan numbered its new master records from the count it was given; a log that
    // changed since would get QSOs pointing at the wrong stations.
    for (const QsoRecord& q : plan.qsos) {
        if (q.masterIndex.Get() >= masterCount + static_cast<std::int64_t>(plan.masters.size())) {
            throw LimitError(Cp1252FromUtf8(
                "Das Log hat sich seit dem Lesen geändert. Es wurde nichts importiert."));
        }
    }
    // One change: after a failure, a killed process or a power cut the log holds all of the
    // import or none of it.
    change.AppendMasters(plan.masters);
    change.AppendQsos(plan.qsos);
    change.Commit();
}

// bytes: a whole file's.
ImportSummary ImportBytes(const LogPaths& log, const StationSettings& station, std::string bytes,
                          const ImportProgress& progress) {
    RefuseWithoutOwnCall(station.myCall);
    // The lock is held from reading the log to the last write, so the duplicates and master
    // variants are judged against what another station logged up to this moment.
    LogTransaction change(log);
    const std::vector<QsoRecord> qsos = ReadAllQsos(log);
    const std::vector<MasterRecord> masters = ReadAllMasters(log);
    // A record takes a hundred bytes of a file at the very least, and no log holds more QSOs
    // than a file may hold records.
    ImportPlanner planner(qsos, masters, station,
                          std::min<std::size_t>(bytes.size() / 100 + 1, kMaxRecordsPerFile),
                          progress, bytes.size());
    // Each record is planned as soon as it is read.
    AdifDocument doc = ReadAdifRecords(
        std::move(bytes), [&planner](const AdifRecord& record) { return planner.Add(record); });
    const ImportPlan plan = planner.Finish(std::move(doc.problems));
    CommitPlan(change, plan);
    return plan.summary;
}

}  // namespace

void CommitImport(const LogPaths& log, const ImportPlan& plan) {
    if (plan.qsos.empty()) {
        return;
    }
    LogTransaction change(log);
    CommitPlan(change, plan);
}

ImportSummary ImportAdif(const LogPaths& log, const StationSettings& station,
                         std::string_view content, const ImportProgress& progress) {
    return ImportBytes(log, station, std::string(content), progress);
}

ImportSummary ImportAdifFile(const LogPaths& log, const StationSettings& station,
                             const std::string& path, const ImportProgress& progress) {
    return ImportBytes(log, station, ReadAdifFile(path), progress);
}

}  // namespace kestrel
