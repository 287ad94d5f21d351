#pragma once
// Every change a log's files undergo, in one list: what each writes, whether it needs the
// journal and why, and where it starts. The rules (1)-(8) are those at the top of
// log_transaction.h. Every change but the sidecar append is one LogTransaction, so (1)-(5),
// (7) and (8) hold for all of them alike: the lock before the counts, the journal flushed
// before the first byte of a record file, masters before QSOs before index entries. What
// sets them apart is the files they write and whether rule (6) spares them the journal.
// A new kind of change goes into this list first, with a case in the test that holds each
// change to its entry (tests/core/session/log_changes_test.cpp).
//
// Save (F12)           MainWindow::CreateLog, session/save_flow.cpp
//   Writes a master record (appended for a new station or a further variant, rewritten in
//   place on "Ändern", none when the data are kept), the QSO appended and its index entry
//   appended. In a contest the sidecar line with the numbers is appended first
//   (ContestDesk::QsoAppended, station/contest_desk.cpp).
//   Journal: always. QSO and index entry are two writes, and a rewritten master overwrites
//   a whole record (6).
//
// Save from WSJT-X     DigitalLogbook::SaveWaiting, station/wsjtx_logbook.cpp
//   Writes a master record appended for a call new to the log (a known call's is never
//   changed), the QSO and its index entry appended, and first the sidecar line with the
//   exact ADIF mode.
//   Journal: always, for the same two writes as a save (6).
//
// Edit                 LogEditScreen::Button1Click, logview/log_edit_screen.cpp
//   Rewrites the QSO in place; when its master data changed, appends a master record
//   ("Neu") or rewrites one in place ("Ändern"). A QSO that keeps sidecar data gets a new
//   sidecar line when its call, date, time or band changed, so the line follows it.
//   Journal: always. A rewrite overwrites a whole record (6).
//
// QSL mark             LogList::ToggleQslAn, logview/log_list.cpp
//   Rewrites one QSO in place with its "QSL an" mark flipped.
//   Journal: always. The record is written whole, so more than one byte is overwritten (6).
//
// Repair               RepairLog, store/log_check.cpp
//   Cuts a trailing partial record off a record file, its bytes appended and flushed first
//   to "<file>.REST" beside it, and appends the index entries of QSOs that have none.
//   Journal: when it cuts, or appends more than one entry (6). A single entry appended to a
//   whole index is one write that overwrites nothing.
//
// Import               ImportAdif, interchange/adif_import.cpp
//   Appends the new master records, then the QSOs with their index entries, in one change.
//   Journal: always, for masters, QSOs and index entries are several writes (6).
//
// Sidecar append       AppendQsoExtras, store/qso_extras.cpp
//   Appends one line to "<CALL>.ZUS" and flushes it, under the lock of the change it belongs
//   to and before that change's commit. No record file is written.
//   Journal: never. A line counts only while the QSO at its record number has the call,
//   date, time and band it names: a line whose change was rolled back matches no QSO, and
//   a line cut short has no line end and is skipped.
//
// Not a change of what the files hold: AdoptLogFileNames (config/log_selection.cpp) renames
// files whose names differ in case only to the log's own names, under the lock, one atomic
// rename each; a run cut short is finished by the next opening.

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace kestrel {

enum class LogChange : std::uint8_t {
    Save,
    SaveFromWsjtx,
    Edit,
    QslMark,
    Repair,
    Import,
    SidecarAppend,
};

// The files of a log as bits of what a change may write.
enum LogFileBit : std::uint8_t {
    kQsoFileBit = 1U << 0U,     // .LOG
    kIndexFileBit = 1U << 1U,   // .LID
    kMasterFileBit = 1U << 2U,  // .STD
    kSidecarBit = 1U << 3U,     // .ZUS
    kKeptAsideBit = 1U << 4U,   // .REST beside a record file
};

enum class JournalUse : std::uint8_t {
    Always,
    // Only for a cut or more than one write; a lone append of one record goes without (6).
    WhenCutOrSeveralWrites,
    Never,
};

struct LogChangeFacts {
    LogChange change;
    std::uint8_t mayWrite;  // LogFileBit
    JournalUse journal;
};

inline constexpr LogChangeFacts kLogChanges[] = {
    {LogChange::Save, kMasterFileBit | kQsoFileBit | kIndexFileBit | kSidecarBit,
     JournalUse::Always},
    {LogChange::SaveFromWsjtx, kMasterFileBit | kQsoFileBit | kIndexFileBit | kSidecarBit,
     JournalUse::Always},
    {LogChange::Edit, kMasterFileBit | kQsoFileBit | kSidecarBit, JournalUse::Always},
    {LogChange::QslMark, kQsoFileBit, JournalUse::Always},
    {LogChange::Repair, kMasterFileBit | kQsoFileBit | kIndexFileBit | kKeptAsideBit,
     JournalUse::WhenCutOrSeveralWrites},
    {LogChange::Import, kMasterFileBit | kQsoFileBit | kIndexFileBit, JournalUse::Always},
    {LogChange::SidecarAppend, kSidecarBit, JournalUse::Never},
};

constexpr const LogChangeFacts& FactsOf(LogChange change) {
    return kLogChanges[static_cast<std::size_t>(change)];
}

static_assert([] {
    for (std::size_t i = 0; i < std::size(kLogChanges); ++i) {
        if (static_cast<std::size_t>(kLogChanges[i].change) != i) {
            return false;
        }
    }
    return true;
}(), "kLogChanges lists the changes in the order of LogChange");

}  // namespace kestrel
