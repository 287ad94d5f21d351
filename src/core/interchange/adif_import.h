#pragma once
// ADIF import into the current log. Each QSO is filed as a save from the main window would
// file it: its master record reused when name, QTH, DOK and YL agree with the call's latest
// variant, a new variant otherwise; the QSO and its index entry appended. All or nothing: the
// import is one change to the log, checked against the limits of the files before it is
// complete, and a failure, a refusal or a cancel puts the files back as they were.

#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/station_settings.h"
#include "core/interchange/adif_reader.h"
#include "core/store/log_paths.h"
#include "core/store/records.h"

namespace kestrel {

struct ImportRefusal {
    std::size_t recordNumber = 0;  // 1-based position in the file
    std::string call;              // Windows-1252
    std::string reason;            // German, Windows-1252
};

// A text of an imported QSO that Windows-1252, the log's character set, could not hold:
// its characters outside it were stored as "?".
struct ImportTextChange {
    std::size_t recordNumber = 0;  // 1-based position in the file
    std::string call;              // Windows-1252
    std::string field;             // the ADIF field it came from
    std::string original;          // UTF-8, as the file has it
    std::string stored;            // Windows-1252, as the log has it
};

struct ImportSummary {
    std::size_t records = 0;     // records read from the file
    std::size_t imported = 0;    // QSOs appended to the log
    std::size_t duplicates = 0;  // skipped: same call, date, time, band and mode already there
    std::size_t newMasters = 0;  // master records appended
    std::vector<ImportRefusal> refused;
    std::vector<ImportTextChange> changedTexts;  // of the QSOs imported, in file order
    // ADIF modes filed as a Kestrel mode they are not called by, with their counts
    // ("FT8" -> 12 means twelve FT8 QSOs were filed as "Digi").
    std::map<std::string, std::size_t> mappedModes;
    std::vector<std::string> readProblems;  // what the reader could not read
    bool cancelled = false;                 // the progress callback stopped it; nothing written
};

// Called while the import is planned with the bytes of the file dealt with and the file's
// size; returning false cancels the import, and nothing of it stays in the log.
using ImportProgress = std::function<bool(std::size_t done, std::size_t total)>;

// The log's state the planning needs, and what it adds to it.
struct ImportPlan {
    ImportSummary summary;
    std::vector<QsoRecord> qsos;        // to append, masterIndex already final
    std::vector<MasterRecord> masters;  // to append, in this order
};

// Plans the import of doc against a log holding existingQsos and existingMasters. Own
// locator for QSOs without MY_GRIDSQUARE: the station's.
ImportPlan PlanAdifImport(const AdifDocument& doc, std::span<const QsoRecord> existingQsos,
                          std::span<const MasterRecord> existingMasters,
                          const StationSettings& station, const ImportProgress& progress = {});

// Appends the plan to the log in one change: refuses with LimitError before writing when a file
// would pass 65,536 records; writes masters, QSOs and index entries in one go and flushes each
// file once. On any failure the three files get back their exact former bytes, and the error
// propagates.
void CommitImport(const LogPaths& log, const ImportPlan& plan);

// Reads the file whole, parses it once, plans the import and commits it in one change. Throws
// IoError when the file cannot be read, or is larger than any exchange file of a whole log
// (over 1 GiB, refused before it is read).
ImportSummary ImportAdifFile(const LogPaths& log, const StationSettings& station,
                             const std::string& path, const ImportProgress& progress = {});
// The same for content already in memory.
ImportSummary ImportAdif(const LogPaths& log, const StationSettings& station,
                         std::string_view content, const ImportProgress& progress = {});

// The summary as German lines for the operator (Windows-1252).
std::vector<std::string> FormatImportSummary(const ImportSummary& summary);

}  // namespace kestrel
