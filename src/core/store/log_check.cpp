/*
 * Compares the three record files of a log with one another, reports what does not agree, and
 * mends what can be worked out again from the QSOs. One check runs over an abstract reader:
 * CheckLog feeds it from the files without the lock, RepairLog from inside a transaction. The
 * record counts come first, because the later steps size their tables and judge every reference by
 * them; then the QSOs are scanned, then the index entries are held against them. Findings gather
 * in one report, where only partial records and missing index entries count as repairable.
 * RepairLog repeats the check under its transaction, sets partial bytes aside, cuts them, appends
 * the missing entries and commits.
 */
#include "core/store/log_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "core/common/codepage.h"
#include "core/store/log_limits.h"
#include "core/store/log_transaction.h"
#include "core/store/qso_file.h"

namespace kestrel {
namespace {

// Indexed by the numeric value of LogFile, so the order must stay QSO, index, master. The 64-bit
// type also makes every record number times record size a 64-bit product.
constexpr std::int64_t kRecordSize[kLogFileCount] = {sizeof(QsoRecord), sizeof(LogIndexRecord),
                                                     sizeof(MasterRecord)};

std::string FileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the check needs to read; the transaction reads under the lock, the plain check without.
struct Reader {
    virtual ~Reader() = default;
    [[nodiscard]] virtual std::int64_t Size(LogFile file) const = 0;
    virtual void Read(LogFile file, std::int64_t offset, void* data, std::size_t size) const = 0;
};

struct FileReader final : Reader {
    explicit FileReader(const LogPaths& l) : log(l) {}
    // Gives -1 for a file that does not exist, which CountRecords then treats as empty; any other
    // failure of stat is thrown, so an unreadable file is not taken for an empty log.
    [[nodiscard]] std::int64_t Size(LogFile file) const override {
        struct stat st {};
        if (::stat(PathOf(log, file).c_str(), &st) != 0) {
            if (errno == ENOENT) {
                return -1;
            }
            throw IoError(errno, PathOf(log, file));
        }
        // (4) While a change is in progress, its records are not part of the log yet.
        const auto size = static_cast<std::int64_t>(st.st_size);
        // The division drops a partial record. With 12 whole records of which 10 are committed,
        // the size given is exactly 10 records, so a half-written append of a running change is
        // not reported as damage.
        const std::int64_t records = size / kRecordSize[static_cast<std::size_t>(file)];
        const std::int64_t committed = CommittedCount(log, file, records);
        return committed < records ? committed * kRecordSize[static_cast<std::size_t>(file)]
                                   : size;
    }
    // Opens and closes the file for each call and holds no handle in between; the callers read in
    // blocks, which keeps the number of opens small.
    void Read(LogFile file, std::int64_t offset, void* data, std::size_t size) const override {
        auto f = RecordFile::OpenExisting(PathOf(log, file), false);
        if (!f) {
            throw IoError(ENOENT, PathOf(log, file));
        }
        f->ReadAt(offset, data, size);
        f->Close();
    }
    // A reference only: the paths must outlive the reader.
    const LogPaths& log;
};

// Messages are built in UTF-8 and kept in CP1252. Calls taken from records are already CP1252, so
// they are turned into UTF-8 before they join a sentence that passes through here; file names are
// joined on outside, unconverted.
std::string Text(const std::string& utf8) { return Cp1252FromUtf8(utf8); }

// Master numbers count from 0: with 5 master records, 0 to 4 are present, and -1 or 5 is missing.
bool MasterMissing(const LogCheckReport& report, std::int32_t master) {
    return master < 0 || master >= report.masterCount;
}

// The record counts, the partial bytes at each file's end, and an index longer than the log.
void CountRecords(const Reader& r, const LogPaths& log, LogCheckReport& report) {
    std::array<std::int64_t, kLogFileCount> sizes{};
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        sizes[f] = std::max<std::int64_t>(r.Size(static_cast<LogFile>(f)), 0);
        // With records of 100 bytes, a file of 1050 bytes has 10 records and 50 partial bytes.
        report.partialBytes[f] = sizes[f] % kRecordSize[f];
        // A file of more records than the 16-bit numbers reach is no log of ours (a sparse
        // file of gigabytes, say): refused before a byte of it is scanned.
        RefuseOversizedFile(PathOf(log, static_cast<LogFile>(f)), sizes[f] / kRecordSize[f],
                            f == static_cast<std::size_t>(LogFile::Master));
    }
    report.qsoCount = static_cast<std::int32_t>(sizes[0] / kRecordSize[0]);
    report.indexCount = static_cast<std::int32_t>(sizes[1] / kRecordSize[1]);
    report.masterCount = static_cast<std::int32_t>(sizes[2] / kRecordSize[2]);
    if (report.indexCount > report.qsoCount) {
        report.unrepairable.push_back(
            Text("Der Index (") + FileName(log.lidPath) +
            Text(") hat " + std::to_string(report.indexCount) + " Einträge, das Log nur " +
                 std::to_string(report.qsoCount) + " QSOs."));
    }
}

// Messages count from 1, so a reference to master 7 is shown as 8. The number is widened before 1
// is added, since a damaged record can hold the largest 32-bit value.
void CheckQsoMaster(LogCheckReport& report, std::int32_t k, const QsoRecord& q) {
    if (MasterMissing(report, q.masterIndex.Get())) {
        report.unrepairable.push_back(
            Text("QSO " + std::to_string(k + 1) + " (" + Cp1252ToUtf8(q.call.Str()) +
                 ") verweist auf Stammsatz " +
                 std::to_string(static_cast<std::int64_t>(q.masterIndex.Get()) + 1) +
                 ", die Stammdaten-Datei hat nur " + std::to_string(report.masterCount) + "."));
    }
}

// What of each QSO an index entry must agree with.
struct Seen {
    // The call as an index entry made from this QSO would hold it, so that it compares equal with
    // a sound entry.
    std::string call;
    std::int32_t dateKey = 0;
    std::int32_t master = 0;
};

// Records per read, which bounds the memory used: 5000 QSOs are read as 2048, 2048 and 904.
constexpr std::int32_t kBlock = 2'048;

// Checks the master reference of every QSO (full) or of the last one (quick), and gathers what
// the index entries are compared with, in one pass over the QSOs.
std::vector<Seen> ScanQsos(const Reader& r, bool full, LogCheckReport& report) {
    std::vector<Seen> seen;
    // The empty result tells CheckIndexEntry that there is nothing to compare entries with. A full
    // check of a log without QSOs also gives an empty one, but there every entry already fails the
    // range test.
    if (!full) {
        if (report.qsoCount > 0) {
            QsoRecord q;
            r.Read(LogFile::Qso, (report.qsoCount - 1) * kRecordSize[0], &q, sizeof q);
            CheckQsoMaster(report, report.qsoCount - 1, q);
        }
        return seen;
    }
    seen.resize(static_cast<std::size_t>(report.qsoCount));
    std::vector<QsoRecord> qsos(kBlock);
    for (std::int32_t first = 0; first < report.qsoCount; first += kBlock) {
        const std::int32_t n = std::min(kBlock, report.qsoCount - first);
        r.Read(LogFile::Qso, first * kRecordSize[0], qsos.data(),
               static_cast<std::size_t>(n) * sizeof(QsoRecord));
        for (std::int32_t i = 0; i < n; ++i) {
            const QsoRecord& q = qsos[static_cast<std::size_t>(i)];
            CheckQsoMaster(report, first + i, q);
            // Made by the same function that builds real entries, so call and date take the same
            // form on both sides. The record number 0 is a filler; only the call and the date key
            // are used.
            const LogIndexRecord made = MakeLogIndexRecord(0, q);
            seen[static_cast<std::size_t>(first + i)] = {std::string(made.call.View()),
                                                          made.dateKey.Get(), q.masterIndex.Get()};
        }
    }
    return seen;
}

// One index entry against the QSO it names; marks that QSO as indexed.
void CheckIndexEntry(std::int32_t position, const LogIndexRecord& e, bool wholeIndex,
                     const std::vector<Seen>& seen, std::vector<bool>& indexed,
                     LogCheckReport& report) {
    const std::string entry = "Indexeintrag " + std::to_string(position + 1) + " (" +
                              Cp1252ToUtf8(std::string(e.call.View())) + ")";
    const std::int32_t number = e.recordNumber.Get();
    // Must come before anything else, as the number indexes both tables below.
    if (number < 0 || number >= report.qsoCount) {
        report.unrepairable.push_back(
            Text(entry + " verweist auf QSO " +
                 std::to_string(static_cast<std::int64_t>(number) + 1) + ", das Log hat nur " +
                 std::to_string(report.qsoCount) + " QSOs."));
        return;
    }
    const auto at = static_cast<std::size_t>(number);
    // Two entries for one QSO can only be noticed when the whole index is read.
    if (indexed[at] && wholeIndex) {
        report.unrepairable.push_back(Text(entry + " verweist auf QSO " +
                                           std::to_string(number + 1) +
                                           ", das schon einen Eintrag hat."));
    }
    indexed[at] = true;
    if (seen.empty()) {
        return;  // a quick check: the QSOs were not read
    }
    const Seen& q = seen[at];
    // An edit of a QSO leaves its entry as saved, so a changed call or a changed date alone
    // is no damage; both changed is an entry of another QSO.
    if (q.call != e.call.View() && q.dateKey != e.dateKey.Get()) {
        report.unrepairable.push_back(Text(entry + " passt nicht zu QSO " +
                                           std::to_string(number + 1) + " (" +
                                           Cp1252ToUtf8(q.call) +
                                           "): Rufzeichen und Datum sind andere."));
    }
    // An entry may name another master than its QSO does, as long as that master exists. When both
    // name the same missing one, the QSO has already been reported for it.
    if (e.masterIndex.Get() != q.master && MasterMissing(report, e.masterIndex.Get())) {
        report.unrepairable.push_back(Text(
            entry + " verweist auf Stammsatz " +
            std::to_string(static_cast<std::int64_t>(e.masterIndex.Get()) + 1) +
            ", die Stammdaten-Datei hat nur " + std::to_string(report.masterCount) + "."));
    }
}

LogCheckReport Check(const Reader& r, const LogPaths& log, CheckDepth depth) {
    LogCheckReport report;
    CountRecords(r, log, report);
    const bool full = depth == CheckDepth::Full;
    const std::vector<Seen> seen = ScanQsos(r, full, report);

    // Every entry when it matters; at an opening of a log whose index has an entry for each
    // QSO, the last one only, which is cheap.
    const bool wholeIndex = full || report.indexCount < report.qsoCount;
    // With 10 QSOs and 10 entries a quick check starts at entry 9, the last. With only 8 entries
    // it starts at 0, since the QSOs left out can be anywhere. An empty index also gives 0, and
    // the loop does not run.
    const std::int32_t firstEntry = wholeIndex ? 0 : std::max(report.indexCount - 1, 0);
    std::vector<bool> indexed(static_cast<std::size_t>(report.qsoCount), false);
    std::vector<LogIndexRecord> entries(kBlock);
    for (std::int32_t first = firstEntry; first < report.indexCount; first += kBlock) {
        const std::int32_t n = std::min(kBlock, report.indexCount - first);
        r.Read(LogFile::Index, first * kRecordSize[1], entries.data(),
               static_cast<std::size_t>(n) * sizeof(LogIndexRecord));
        for (std::int32_t i = 0; i < n; ++i) {
            CheckIndexEntry(first + i, entries[static_cast<std::size_t>(i)], wholeIndex, seen,
                            indexed, report);
        }
    }
    // Which QSOs lack an entry is known only after the whole index was read; otherwise these
    // fields keep their defaults. A first number of 0 can also mean that none is missing, so look
    // at the count first.
    if (wholeIndex) {
        for (std::int32_t k = 0; k < report.qsoCount; ++k) {
            if (!indexed[static_cast<std::size_t>(k)]) {
                report.unindexedQsos.push_back(k);
            }
        }
        report.unindexed = static_cast<std::int32_t>(report.unindexedQsos.size());
        report.firstUnindexed = report.unindexedQsos.empty() ? 0 : report.unindexedQsos.front();
    }
    return report;
}

// Takes the sizes from the transaction but the bytes from the file itself. RepairLog finishes its
// check before it makes its first change, so the two describe the same state.
struct TransactionReader final : Reader {
    explicit TransactionReader(const LogTransaction& t) : tx(t) {}
    [[nodiscard]] std::int64_t Size(LogFile file) const override { return tx.FileSize(file); }
    void Read(LogFile file, std::int64_t offset, void* data, std::size_t size) const override {
        auto f = RecordFile::OpenExisting(PathOf(tx.Paths(), file), false);
        if (!f) {
            throw IoError(ENOENT, PathOf(tx.Paths(), file));
        }
        f->ReadAt(offset, data, size);
        f->Close();
    }
    const LogTransaction& tx;
};

}  // namespace

// True only for partial records and missing index entries; the findings in unrepairable have no
// say here. While a change is in progress nothing may be repaired, whatever else was found.
bool LogCheckReport::Repairable() const {
    if (changeInProgress) {
        return false;
    }
    for (const auto bytes : partialBytes) {
        if (bytes != 0) {
            return true;
        }
    }
    return unindexed > 0;
}

std::vector<std::string> LogCheckReport::Lines(const LogPaths& log) const {
    std::vector<std::string> lines;
    if (changeInProgress) {
        lines.push_back(Text("Eine Änderung am Log ist im Gange (") +
                        FileName(JournalPathOf(log)) +
                        Text("); geprüft wurde der Stand davor, repariert wird jetzt nichts."));
    }
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        if (partialBytes[f] != 0) {
            lines.push_back(FileName(PathOf(log, static_cast<LogFile>(f))) +
                            Text(" endet mit einem unvollständigen Datensatz (" +
                                 std::to_string(partialBytes[f]) + " Bytes)."));
        }
    }
    // With 3 entries missing and the first at number 4, the line speaks of 3 QSOs from QSO 5 on.
    if (unindexed > 0) {
        lines.push_back(
            Text("Im Index (") + FileName(log.lidPath) +
            Text(unindexed == 1 ? ") fehlt der Eintrag von QSO " + std::to_string(firstUnindexed + 1)
                                : ") fehlen die Einträge von " + std::to_string(unindexed) +
                                      " QSOs ab QSO " + std::to_string(firstUnindexed + 1)) +
            Text("; die Rufzeichensuche findet sie nicht."));
    }
    lines.insert(lines.end(), unrepairable.begin(), unrepairable.end());
    return lines;
}

LogCheckReport CheckLog(const LogPaths& log, CheckDepth depth) {
    LogCheckReport report = Check(FileReader(log), log, depth);
    // Set here and not in the shared check, so a report from RepairLog does not carry it from
    // there.
    report.changeInProgress = ChangePending(log);
    return report;
}

std::string KeptAsidePath(const LogPaths& log, LogFile file) {
    return PathOf(log, file) + ".REST";
}

namespace {

// The partial record at the end of a file, kept in a file of its own before it is cut off:
// it may hold the beginning of a contact that someone can still read.
void KeepAside(const LogPaths& log, LogFile file, std::int64_t from, std::int64_t to) {
    const std::string& path = PathOf(log, file);
    // The range is half-open: from is the end of the last whole record, to the end of the file.
    std::string bytes(static_cast<std::size_t>(to - from), '\0');
    if (auto f = RecordFile::OpenExisting(path, false)) {
        f->ReadAt(from, bytes.data(), bytes.size());
        f->Close();
    }
    const std::string aside = KeptAsidePath(log, file);
    RecordFile out = RecordFile::OpenOrCreate(aside);
    // A rest kept by an earlier repair stays; this one follows it.
    out.WriteAt(out.Size(), bytes.data(), bytes.size());
    // Flushed before the caller cuts the original; the other way round, a power cut could lose the
    // bytes in both places.
    out.Sync();
    out.Close();
}

}  // namespace

// Describes the repair from the counts of this report and changes nothing. The closing sentence is
// added in every case, so the plan is not empty even when there is nothing to mend.
std::vector<std::string> LogCheckReport::RepairPlan(const LogPaths& log) const {
    std::vector<std::string> plan;
    if (unindexed > 0) {
        plan.push_back(Text(unindexed == 1
                                ? "Der fehlende Indexeintrag wird aus seinem QSO ergänzt."
                                : "Die " + std::to_string(unindexed) +
                                      " fehlenden Indexeinträge werden aus ihren QSOs ergänzt."));
    }
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        if (partialBytes[f] != 0) {
            const auto file = static_cast<LogFile>(f);
            plan.push_back(Text("Die unvollständigen " + std::to_string(partialBytes[f]) +
                                " Bytes am Ende von ") +
                           FileName(PathOf(log, file)) + Text(" werden in ") +
                           FileName(KeptAsidePath(log, file)) +
                           Text(" aufbewahrt und dann dort abgeschnitten."));
        }
    }
    plan.push_back(Text("Sonst wird nichts geändert, kein QSO und kein Byte eines QSOs geht "
                        "verloren."));
    return plan;
}

// The report returned describes the log as it was before the repair, with the paths of the files
// that received partial bytes added.
LogCheckReport RepairLog(const LogPaths& log) {
    LogTransaction change(log);
    LogCheckReport report = Check(TransactionReader(change), log, CheckDepth::Quick);
    // Cutting comes before appending: an index of 10 entries and 7 stray bytes must first be back
    // at 10 whole entries, so that the next one starts on a record boundary.
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        if (report.partialBytes[f] != 0) {
            const auto file = static_cast<LogFile>(f);
            const std::int64_t size = change.FileSize(file);
            KeepAside(log, file, size - report.partialBytes[f], size);
            report.keptAside.push_back(KeptAsidePath(log, file));
            change.CutPartialRecord(file);
        }
    }
    for (const std::int32_t k : report.unindexedQsos) {
        QsoRecord q;
        if (change.ReadQso(k, q)) {
            // The narrowing loses nothing, because the check has already refused files with more
            // records than 16-bit numbers reach.
            change.AppendIndexEntry(MakeLogIndexRecord(static_cast<std::uint16_t>(k), q));
        }
    }
    change.Commit();
    return report;
}

}  // namespace kestrel
