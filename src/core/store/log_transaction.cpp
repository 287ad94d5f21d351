#include "core/store/log_transaction.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/common/codepage.h"
#include "core/common/file_io.h"
#include "core/store/qso_file.h"

namespace kestrel {
namespace {

// Runs step; should it fail, undo puts the files back, and a message says whether it could.
template <typename Step, typename Undo>
void RunOrUndo(const Step& step, const Undo& undo) {
    try {
        step();
    } catch (KestrelError& e) {
        e.AddLine(ChangeOutcomeLine(undo()));
        throw;
    } catch (...) {
        undo();
        throw;
    }
}

constexpr std::size_t kRecordSize[kLogFileCount] = {sizeof(QsoRecord), sizeof(LogIndexRecord),
                                                    sizeof(MasterRecord)};

std::int64_t SizeOnDisk(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return -1;
        }
        throw IoError(errno, path);
    }
    return static_cast<std::int64_t>(st.st_size);
}

LogFile FileAt(std::size_t f) { return static_cast<LogFile>(f); }

}  // namespace

LogTransaction::LogTransaction(const LogPaths& log, Durability durability)
    : log_(log), durability_(durability), lock_(LogLock::Acquire(log)) {  // (1)
    recovery_ = RecoverLogLocked(log_);  // (2)
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        files_[f].oldSize = SizeOnDisk(PathOf(log_, FileAt(f)));
        files_[f].newSize = files_[f].oldSize;
    }
}

std::int64_t LogTransaction::FileSize(LogFile file) const {
    return files_[static_cast<std::size_t>(file)].newSize;
}

std::int32_t LogTransaction::QsoCount() const {
    return static_cast<std::int32_t>(std::max<std::int64_t>(FileSize(LogFile::Qso), 0) /
                                     std::int64_t{sizeof(QsoRecord)});
}

std::int32_t LogTransaction::IndexCount() const {
    return static_cast<std::int32_t>(std::max<std::int64_t>(FileSize(LogFile::Index), 0) /
                                     std::int64_t{sizeof(LogIndexRecord)});
}

std::int32_t LogTransaction::MasterCount() const {
    return static_cast<std::int32_t>(std::max<std::int64_t>(FileSize(LogFile::Master), 0) /
                                     std::int64_t{sizeof(MasterRecord)});
}

template <typename Rec>
bool LogTransaction::ReadRecord(LogFile file, std::int32_t index, Rec& rec) const {
    const std::int64_t oldSize = files_[static_cast<std::size_t>(file)].oldSize;
    const auto offset = static_cast<std::int64_t>(index) * std::int64_t{sizeof(Rec)};
    if (index < 0 || offset + std::int64_t{sizeof(Rec)} > oldSize) {
        return false;
    }
    auto f = RecordFile::OpenExisting(PathOf(log_, file), false);
    if (!f) {
        return false;
    }
    Rec read;
    f->ReadAt(offset, &read, sizeof(Rec));
    f->Close();
    rec = read;
    return true;
}

bool LogTransaction::ReadQso(std::int32_t index, QsoRecord& rec) const {
    return ReadRecord(LogFile::Qso, index, rec);
}
bool LogTransaction::ReadMaster(std::int32_t index, MasterRecord& rec) const {
    return ReadRecord(LogFile::Master, index, rec);
}
bool LogTransaction::ReadIndexEntry(std::int32_t index, LogIndexRecord& rec) const {
    return ReadRecord(LogFile::Index, index, rec);
}

void LogTransaction::Plan(LogFile file, std::int64_t offset, const void* data, std::size_t size,
                          bool borrow) {
    FileState& fs = files_[static_cast<std::size_t>(file)];
    Write& w = fs.writes.emplace_back();
    w.offset = offset;
    if (borrow) {
        w.borrowed = static_cast<const char*>(data);
        w.borrowedSize = size;
    } else {
        w.owned.assign(static_cast<const char*>(data), size);
    }
    fs.newSize = std::max(fs.newSize, offset + static_cast<std::int64_t>(size));
}

std::int64_t LogTransaction::AppendRecords(LogFile file, const void* data, std::size_t recordSize,
                                           std::size_t count, bool borrow) {
    const FileState& fs = files_[static_cast<std::size_t>(file)];
    const std::int64_t first =
        std::max<std::int64_t>(fs.newSize, 0) / static_cast<std::int64_t>(recordSize);
    if (first + static_cast<std::int64_t>(count) > kMaxRecordsPerFile) {
        throw LimitError(Cp1252FromUtf8(
            file == LogFile::Master
                ? "Die Stammdaten-Datei ist voll: sie fasst höchstens 65536 Stammsätze. "
                  "Bitte ein neues Log anlegen."
                : "Das Log ist voll: es fasst höchstens 65536 QSOs. Bitte ein neues Log "
                  "anlegen."));
    }
    if (count > 0) {
        Plan(file, first * static_cast<std::int64_t>(recordSize), data, recordSize * count, borrow);
    }
    return first;
}

std::int32_t LogTransaction::AppendMaster(const MasterRecord& rec) {
    return static_cast<std::int32_t>(AppendRecords(LogFile::Master, &rec, sizeof rec, 1));
}

void LogTransaction::AppendMasters(std::span<const MasterRecord> recs) {
    AppendRecords(LogFile::Master, recs.data(), sizeof(MasterRecord), recs.size(), true);
}

std::uint16_t LogTransaction::AppendQso(const QsoRecord& rec) {
    const auto number = static_cast<std::uint16_t>(AppendRecords(LogFile::Qso, &rec, sizeof rec, 1));
    AppendIndexEntry(MakeLogIndexRecord(number, rec));
    return number;
}

void LogTransaction::AppendQsos(std::span<const QsoRecord> recs) {
    if (recs.empty()) {
        return;
    }
    const std::int64_t first =
        AppendRecords(LogFile::Qso, recs.data(), sizeof(QsoRecord), recs.size(), true);
    // The index entries are made here, straight into the bytes to be written.
    std::string entries(recs.size() * sizeof(LogIndexRecord), '\0');
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const LogIndexRecord entry = MakeLogIndexRecord(
            static_cast<std::uint16_t>(first + static_cast<std::int64_t>(i)), recs[i]);
        std::memcpy(entries.data() + i * sizeof entry, &entry, sizeof entry);
    }
    // The index may hold more entries than the log has QSOs (an index copied from elsewhere);
    // it is not bounded by the QSO count, only by its own appends.
    FileState& fs = files_[static_cast<std::size_t>(LogFile::Index)];
    const std::int64_t at = std::max<std::int64_t>(fs.newSize, 0) / std::int64_t{sizeof(LogIndexRecord)};
    const std::int64_t offset = at * std::int64_t{sizeof(LogIndexRecord)};
    Write& w = fs.writes.emplace_back();
    w.offset = offset;
    w.owned = std::move(entries);
    fs.newSize = std::max(fs.newSize, offset + static_cast<std::int64_t>(w.owned.size()));
}

void LogTransaction::AppendIndexEntry(const LogIndexRecord& entry) {
    const FileState& fs = files_[static_cast<std::size_t>(LogFile::Index)];
    const std::int64_t at = std::max<std::int64_t>(fs.newSize, 0) / std::int64_t{sizeof entry};
    Plan(LogFile::Index, at * std::int64_t{sizeof entry}, &entry, sizeof entry);
}

bool LogTransaction::RewriteQso(std::int32_t index, const QsoRecord& rec) {
    if (index < 0 || index >= QsoCount()) {
        return false;
    }
    Plan(LogFile::Qso, static_cast<std::int64_t>(index) * std::int64_t{sizeof rec}, &rec, sizeof rec);
    return true;
}

bool LogTransaction::RewriteMaster(std::int32_t index, const MasterRecord& rec) {
    if (index < 0 || index >= MasterCount()) {
        return false;
    }
    Plan(LogFile::Master, static_cast<std::int64_t>(index) * std::int64_t{sizeof rec}, &rec,
         sizeof rec);
    return true;
}

void LogTransaction::CutPartialRecord(LogFile file) {
    FileState& fs = files_[static_cast<std::size_t>(file)];
    const auto size = static_cast<std::int64_t>(kRecordSize[static_cast<std::size_t>(file)]);
    if (fs.newSize < 0 || fs.newSize % size == 0) {
        return;
    }
    fs.newSize = fs.newSize / size * size;
    fs.truncated = true;
}

bool LogTransaction::NeedsJournal() const {
    std::size_t writes = 0;
    for (const FileState& fs : files_) {
        if (fs.truncated) {
            return true;
        }
        writes += fs.writes.size();
        for (const Write& w : fs.writes) {
            // (6) Overwriting more than one existing byte can leave a record of mixed bytes.
            const std::int64_t overwritten =
                std::min(fs.oldSize, w.offset + static_cast<std::int64_t>(w.Bytes().size())) -
                w.offset;
            if (overwritten > 1) {
                return true;
            }
        }
    }
    return writes > 1;
}

JournalImage LogTransaction::BuildJournal() const {
    JournalImage image;
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        const FileState& fs = files_[f];
        image.oldSizes[f] = fs.oldSize;
        if (fs.oldSize <= 0) {
            continue;
        }
        // The old bytes of every range that a write or the cut destroys.
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
        for (const Write& w : fs.writes) {
            const std::int64_t end = std::min(fs.oldSize, w.offset + static_cast<std::int64_t>(w.Bytes().size()));
            if (w.offset < end) {
                ranges.emplace_back(w.offset, end);
            }
        }
        if (fs.truncated && fs.newSize < fs.oldSize) {
            ranges.emplace_back(fs.newSize, fs.oldSize);
        }
        if (ranges.empty()) {
            continue;
        }
        auto file = RecordFile::OpenExisting(PathOf(log_, FileAt(f)), false);
        if (!file) {
            continue;
        }
        for (const auto& [from, to] : ranges) {
            JournalImage::Saved s;
            s.file = FileAt(f);
            s.offset = from;
            s.bytes.resize(static_cast<std::size_t>(to - from));
            file->ReadAt(from, s.bytes.data(), s.bytes.size());
            image.saved.push_back(std::move(s));
        }
        file->Close();
    }
    // The first bytes of each file's first append, by which the files are known again.
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        const FileState& fs = files_[f];
        const auto size = static_cast<std::int64_t>(kRecordSize[f]);
        const std::int64_t appendsFrom = std::max<std::int64_t>(fs.oldSize, 0) / size * size;
        for (const Write& w : fs.writes) {
            if (w.offset == appendsFrom) {
                JournalImage::Head h;
                h.file = FileAt(f);
                h.offset = w.offset;
                h.bytes = std::string(w.Bytes().substr(0, static_cast<std::size_t>(size)));
                image.heads.push_back(std::move(h));
                break;
            }
        }
    }
    IdentifyLog(log_, image);
    return image;
}

void LogTransaction::WritePlanned() {
    // (7) Master records first, then QSOs, then their index entries: a station reading
    // without the lock never meets an index entry whose QSO or master record is not written yet.
    constexpr LogFile kOrder[] = {LogFile::Master, LogFile::Qso, LogFile::Index};
    for (const LogFile file : kOrder) {
        FileState& fs = files_[static_cast<std::size_t>(file)];
        if (fs.writes.empty() && !fs.truncated) {
            continue;
        }
        const std::string& path = PathOf(log_, file);
        auto known = std::find_if(open_.begin(), open_.end(),
                                  [&](const RecordFile& f) { return f.Path() == path; });
        if (known == open_.end()) {
            open_.emplace_back(RecordFile::OpenOrCreate(path));
            known = std::prev(open_.end());
            if (file == LogFile::Qso) {
                // Created by this change: from now on the log itself carries the lock.
                lock_.HoldLogFile(log_);
            }
        }
        RecordFile& f = *known;
        for (const Write& w : fs.writes) {
            f.WriteAt(w.offset, w.Bytes().data(), w.Bytes().size());
        }
        if (fs.truncated) {
            f.Truncate(fs.newSize);
        }
        fs.writes.clear();
        fs.truncated = false;
    }
}

void LogTransaction::Apply() {
    WritePlanned();
    std::vector<RecordFile> open = std::move(open_);
    open_.clear();
    if (durability_ == Durability::Synced) {
        for (RecordFile& f : open) {
            f.StartWriteback();
        }
    }
    // Each file flushed, then the folder entry of each file this change created, once per
    // folder: the same guarantee as a folder flush after every file (all of them are durable
    // before the journal goes), with fewer flushes when a change creates a whole log.
    std::vector<std::string> createdIn;  // a file of each such folder
    for (RecordFile& f : open) {
        if (durability_ == Durability::Synced && f.SyncContents()) {
            const std::string& path = f.Path();
            const std::string_view folder(path.data(), path.find_last_of('/') + 1);
            const bool known = std::any_of(createdIn.begin(), createdIn.end(), [&](const std::string& p) {
                return std::string_view(p.data(), p.find_last_of('/') + 1) == folder;
            });
            if (!known) {
                createdIn.push_back(path);
            }
        }
        f.Close();
    }
    for (const std::string& path : createdIn) {
        SyncDirectoryOf(path);
    }
}

void LogTransaction::OpenPlannedFiles() {
    constexpr LogFile kOrder[] = {LogFile::Master, LogFile::Qso, LogFile::Index};
    for (const LogFile file : kOrder) {
        const FileState& fs = files_[static_cast<std::size_t>(file)];
        const std::string& path = PathOf(log_, file);
        // A file this change creates is created after the journal, which removes it again
        // should the change not finish: created here, a kill would leave it empty behind.
        if ((fs.writes.empty() && !fs.truncated) || fs.oldSize < 0 ||
            std::any_of(open_.begin(), open_.end(),
                        [&](const RecordFile& f) { return f.Path() == path; })) {
            continue;
        }
        auto opened = RecordFile::OpenExisting(path, true);
        if (!opened) {
            throw IoError(ENOENT, path);
        }
        open_.push_back(std::move(*opened));
    }
    lock_.Verify(log_);  // (8)
}

void LogTransaction::StartJournal() {
    const std::string journalPath = JournalPathOf(log_);
    try {
        OpenPlannedFiles();  // (3)
    } catch (KestrelError& e) {
        open_.clear();
        e.AddLine(ChangeOutcomeLine(true));
        throw;
    }
    try {
        WriteJournal(journalPath, journal_);  // (4)
    } catch (KestrelError& e) {
        open_.clear();
        // No record file was touched; a torn journal left here is removed by the next opening.
        // One that was there already is not this change's and stays (2).
        const auto* io = dynamic_cast<const IoError*>(&e);
        if (io == nullptr || io->ErrorNumber() != EEXIST) {
            try {
                RemoveJournal(journalPath);
            } catch (const std::exception&) {
            }
        }
        e.AddLine(ChangeOutcomeLine(true));
        throw;
    }
    journalWritten_ = true;
}

bool LogTransaction::Undo() noexcept {
    // Whatever happens, it is tried once: a journal left behind is finished by the next
    // opening of the log.
    journalWritten_ = false;
    open_.clear();
    try {
        RollBack(log_, journal_);
        if (files_[static_cast<std::size_t>(LogFile::Qso)].oldSize < 0) {
            // The QSO file this change created is gone, and the lock held on it with it.
            lock_.ReleaseLogFile();
        }
        RemoveJournal(JournalPathOf(log_));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

LogTransaction::~LogTransaction() {
    if (journalWritten_) {
        Undo();
    }
}

void LogTransaction::Commit() {
    bool any = false;
    for (const FileState& fs : files_) {
        any = any || !fs.writes.empty() || fs.truncated;
    }
    if (!any) {
        return;
    }
    if (!NeedsJournal()) {
        OpenPlannedFiles();  // (3) (8)
        Apply();
        return;
    }
    const std::string journalPath = JournalPathOf(log_);
    journal_ = BuildJournal();
    StartJournal();
    RunOrUndo(
        [&] {
            lock_.Verify(log_);  // (8)
            Apply();
            RemoveFile(journalPath);
        },
        [&] { return Undo(); });
    journalWritten_ = false;
    // The change is complete and visible. Should the folder fail to flush, a power cut could
    // bring the journal back and undo it, but reporting a failure now would make the operator
    // save the same contact twice.
    try {
        SyncDirectoryOf(journalPath);
    } catch (const std::exception&) {
    }
}

}  // namespace kestrel
