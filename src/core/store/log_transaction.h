#pragma once
// One change to a log, all or nothing, and one writer at a time. The transaction takes the
// log's lock, rolls back a change left unfinished, and reads the counts afresh, so every
// number it hands out (QSO number, master record number) is what the files hold now, also
// when another station logged in between. Writes are collected and done by Commit: journal
// first, then the record files, each flushed once, then the journal removed. A transaction
// destroyed without Commit leaves the files as they were.
//
// The rules every change keeps; each line that enforces one carries its number:
//  (1) The lock is taken before any count is read, and counts are read afresh under it.
//  (2) A journal left behind is rolled back (or the change refused) before a change begins;
//      a new journal never replaces one that is there.
//  (3) Every file a change writes is opened before its journal is written: a file that cannot
//      be written refuses the change before anything is touched.
//  (4) The journal is written and flushed before the first byte of a record file is written,
//      and removed only after the last flush of them; readers without the lock stop at the
//      sizes it records while it exists.
//  (5) A journal is rolled back only by the holder of the lock, and only onto the files it
//      was written for.
//  (6) No journal is needed only for a change of one write to one file that overwrites at
//      most one existing byte: a torn append is a partial record that no count includes and
//      the next write replaces, and a single byte cannot tear.
//  (7) Masters, then QSOs, then index entries: a reader without the lock never meets an index
//      entry whose QSO or master record is not written yet.
//  (8) The lock is checked to be still this writer's before the journal is written and before
//      the commit; a writer that lost it undoes its own change and stops.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/journal.h"
#include "core/store/log_paths.h"
#include "core/store/record_file.h"
#include "core/store/records.h"

namespace kestrel {

class LogTransaction {
public:
    // Waits for the lock as LogLock::Acquire does (LogBusyError when it cannot be had).
    explicit LogTransaction(const LogPaths& log, Durability durability = Durability::Synced);

    [[nodiscard]] const LogPaths& Paths() const { return log_; }
    // What opening found: a change left unfinished by a station that died is rolled back first.
    [[nodiscard]] Recovery RecoveryDone() const { return recovery_; }

    // Whole records, pending appends included.
    [[nodiscard]] std::int32_t QsoCount() const;
    [[nodiscard]] std::int32_t IndexCount() const;
    [[nodiscard]] std::int32_t MasterCount() const;
    // Length in bytes, pending changes included; -1 for a file that does not exist.
    [[nodiscard]] std::int64_t FileSize(LogFile file) const;

    // Reads a record as the files hold it under the lock (pending writes not included); false
    // when it is not there.
    bool ReadQso(std::int32_t index, QsoRecord& rec) const;
    bool ReadMaster(std::int32_t index, MasterRecord& rec) const;
    bool ReadIndexEntry(std::int32_t index, LogIndexRecord& rec) const;

    // Appends after the last whole record (a trailing partial record is overwritten). Throw
    // LimitError when the file is full, before anything is written.
    std::int32_t AppendMaster(const MasterRecord& rec);
    // Appends the QSO and its index entry; returns its 0-based record number.
    std::uint16_t AppendQso(const QsoRecord& rec);
    void AppendIndexEntry(const LogIndexRecord& entry);
    // Many records at once, written from where they are: they must stay unchanged until
    // Commit (an import of a whole log is not copied once more).
    void AppendQsos(std::span<const QsoRecord> recs);
    void AppendMasters(std::span<const MasterRecord> recs);

    // Overwrite an existing record (0-based); false, and nothing planned, when it is not there.
    bool RewriteQso(std::int32_t index, const QsoRecord& rec);
    bool RewriteMaster(std::int32_t index, const MasterRecord& rec);

    // Cuts a trailing partial record off.
    void CutPartialRecord(LogFile file);

    // Does the writes. On failure the files are put back before the error leaves, and a line
    // below its message says so; when even that fails, the journal stays, the line says the
    // next opening puts them back, and it does.
    void Commit();

    ~LogTransaction();
    LogTransaction(const LogTransaction&) = delete;
    LogTransaction& operator=(const LogTransaction&) = delete;

private:
    struct Write {
        std::int64_t offset = 0;
        std::string owned;
        // Records of the caller's, written where they are, instead of owned.
        const char* borrowed = nullptr;
        std::size_t borrowedSize = 0;

        [[nodiscard]] std::string_view Bytes() const {
            return borrowed != nullptr ? std::string_view(borrowed, borrowedSize)
                                       : std::string_view(owned);
        }
    };
    struct FileState {
        std::int64_t oldSize = -1;  // -1: did not exist
        std::int64_t newSize = -1;
        std::vector<Write> writes;
        bool truncated = false;
    };

    template <typename Rec>
    bool ReadRecord(LogFile file, std::int32_t index, Rec& rec) const;
    void Plan(LogFile file, std::int64_t offset, const void* data, std::size_t size,
              bool borrow = false);
    std::int64_t AppendRecords(LogFile file, const void* data, std::size_t recordSize,
                               std::size_t count, bool borrow = false);
    [[nodiscard]] bool NeedsJournal() const;
    JournalImage BuildJournal() const;
    void StartJournal();
    // Opens every file the planned writes go to, and takes the QSO file's lock if this change
    // creates it; on failure removes what it created and leaves the files as they were.
    void OpenPlannedFiles();
    // Writes the planned writes to their files, opened once for the change, and forgets them.
    void WritePlanned();
    void Apply();
    // Puts the files back from the journal and removes it; false when that failed.
    bool Undo() noexcept;

    LogPaths log_;
    Durability durability_;
    LogLock lock_;
    Recovery recovery_ = Recovery::Nothing;
    FileState files_[kLogFileCount];
    // The files written so far, in the order first written.
    std::vector<RecordFile> open_;
    JournalImage journal_;
    bool journalWritten_ = false;  // by this change, and not yet removed
};

}  // namespace kestrel
