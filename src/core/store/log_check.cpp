#include "core/store/log_check.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/common/codepage.h"
#include "core/store/log_transaction.h"
#include "core/store/qso_file.h"

namespace kestrel {
namespace {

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
    [[nodiscard]] std::int64_t Size(LogFile file) const override {
        struct stat st {};
        if (::stat(PathOf(log, file).c_str(), &st) != 0) {
            if (errno == ENOENT) {
                return -1;
            }
            throw IoError(errno, PathOf(log, file));
        }
        return static_cast<std::int64_t>(st.st_size);
    }
    void Read(LogFile file, std::int64_t offset, void* data, std::size_t size) const override {
        auto f = RecordFile::OpenExisting(PathOf(log, file), false);
        if (!f) {
            throw IoError(ENOENT, PathOf(log, file));
        }
        f->ReadAt(offset, data, size);
        f->Close();
    }
    const LogPaths& log;
};

std::string Text(const std::string& utf8) { return Cp1252FromUtf8(utf8); }

LogCheckReport Check(const Reader& r, CheckDepth depth) {
    LogCheckReport report;
    std::array<std::int64_t, kLogFileCount> sizes{};
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        sizes[f] = std::max<std::int64_t>(r.Size(static_cast<LogFile>(f)), 0);
        report.partialBytes[f] = sizes[f] % kRecordSize[f];
    }
    report.qsoCount = static_cast<std::int32_t>(sizes[0] / kRecordSize[0]);
    report.indexCount = static_cast<std::int32_t>(sizes[1] / kRecordSize[1]);
    report.masterCount = static_cast<std::int32_t>(sizes[2] / kRecordSize[2]);

    const auto checkEntry = [&](std::int32_t k, const LogIndexRecord& e) {
        if (e.recordNumber.Get() < 0 || e.recordNumber.Get() >= report.qsoCount) {
            report.unrepairable.push_back(Text(
                "Indexeintrag " + std::to_string(k + 1) + " verweist auf QSO " +
                std::to_string(static_cast<std::int64_t>(e.recordNumber.Get()) + 1) +
                ", das Log hat nur " + std::to_string(report.qsoCount) + " QSOs."));
        }
    };
    const auto checkQso = [&](std::int32_t k, const QsoRecord& q) {
        if (q.masterIndex.Get() < 0 || q.masterIndex.Get() >= report.masterCount) {
            report.unrepairable.push_back(Text(
                "QSO " + std::to_string(k + 1) + " (" + Cp1252ToUtf8(q.call.Str()) +
                ") verweist auf Stammsatz " +
                std::to_string(static_cast<std::int64_t>(q.masterIndex.Get()) + 1) +
                ", die Stammdaten-Datei hat nur " + std::to_string(report.masterCount) + "."));
        }
    };

    // The index normally ends with the entry of the last QSO; entries after the last indexed
    // QSO are what a save cut short between its two writes leaves missing.
    std::int32_t lastIndexed = -1;
    if (report.indexCount > 0) {
        LogIndexRecord last;
        r.Read(LogFile::Index, (report.indexCount - 1) * kRecordSize[1], &last, sizeof last);
        lastIndexed = last.recordNumber.Get();
        if (depth == CheckDepth::Quick) {
            checkEntry(report.indexCount - 1, last);
        }
    }
    if (lastIndexed >= -1 && lastIndexed < report.qsoCount - 1) {
        report.firstUnindexed = lastIndexed + 1;
        report.unindexed = report.qsoCount - report.firstUnindexed;
    }
    if (depth == CheckDepth::Quick) {
        if (report.qsoCount > 0) {
            QsoRecord q;
            r.Read(LogFile::Qso, (report.qsoCount - 1) * kRecordSize[0], &q, sizeof q);
            checkQso(report.qsoCount - 1, q);
        }
        return report;
    }
    constexpr std::int32_t kBlock = 2'048;
    std::vector<LogIndexRecord> entries(kBlock);
    for (std::int32_t first = 0; first < report.indexCount; first += kBlock) {
        const std::int32_t n = std::min(kBlock, report.indexCount - first);
        r.Read(LogFile::Index, first * kRecordSize[1], entries.data(),
               static_cast<std::size_t>(n) * sizeof(LogIndexRecord));
        for (std::int32_t i = 0; i < n; ++i) {
            checkEntry(first + i, entries[static_cast<std::size_t>(i)]);
        }
    }
    std::vector<QsoRecord> qsos(kBlock);
    for (std::int32_t first = 0; first < report.qsoCount; first += kBlock) {
        const std::int32_t n = std::min(kBlock, report.qsoCount - first);
        r.Read(LogFile::Qso, first * kRecordSize[0], qsos.data(),
               static_cast<std::size_t>(n) * sizeof(QsoRecord));
        for (std::int32_t i = 0; i < n; ++i) {
            checkQso(first + i, qsos[static_cast<std::size_t>(i)]);
        }
    }
    return report;
}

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

bool LogCheckReport::Repairable() const {
    for (const auto bytes : partialBytes) {
        if (bytes != 0) {
            return true;
        }
    }
    return unindexed > 0;
}

std::vector<std::string> LogCheckReport::Lines(const LogPaths& log) const {
    std::vector<std::string> lines;
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        if (partialBytes[f] != 0) {
            lines.push_back(FileName(PathOf(log, static_cast<LogFile>(f))) +
                            Text(" endet mit einem unvollständigen Datensatz (" +
                                 std::to_string(partialBytes[f]) + " Bytes)."));
        }
    }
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
    return Check(FileReader(log), depth);
}

LogCheckReport RepairLog(const LogPaths& log) {
    LogTransaction change(log);
    const LogCheckReport report = Check(TransactionReader(change), CheckDepth::Quick);
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        if (report.partialBytes[f] != 0) {
            change.CutPartialRecord(static_cast<LogFile>(f));
        }
    }
    for (std::int32_t k = report.firstUnindexed; k < report.firstUnindexed + report.unindexed; ++k) {
        QsoRecord q;
        if (change.ReadQso(k, q)) {
            change.AppendIndexEntry(MakeLogIndexRecord(static_cast<std::uint16_t>(k), q));
        }
    }
    change.Commit();
    return report;
}

}  // namespace kestrel
