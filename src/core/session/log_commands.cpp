#include "core/session/log_commands.h"

#include "core/store/master_file.h"
#include "core/store/qso_file.h"

namespace kestrel {

EditTarget EditTargetOf(MainWindow& window) {
    return EditTarget{window.Paths(), window.state.currentQso, window.state.currentMaster,
                      window.state.editIndex};
}

LogList LogBearbeiten1Click(MainWindow& window, QsoEditor& editor) {
    return LogList::WholeLog(EditTargetOf(window), editor);
}

std::optional<LogList> WorkLog1Click(MainWindow& window, QsoEditor& editor) {
    if (!window.state.foundAny) {
        return std::nullopt;
    }
    return LogList::FoundQsos(EditTargetOf(window), editor, window.state.foundList);
}

bool LastContestEdit1Click(MainWindow& window) {
    // What currentQso holds depends on what ran last (a list click, a lookup, a log with one
    // QSO), so the last QSO is read afresh: the dialog always shows the record it rewrites.
    const LogPaths& paths = window.Paths();
    const std::int32_t count = CountQsos(paths);
    if (count == 0) {
        return false;
    }
    QsoRecord last{};
    ReadQso(paths, static_cast<std::uint16_t>(count - 1), last);
    MasterRecord master{};
    ReadMaster(paths, static_cast<std::uint16_t>(last.masterIndex.Get()), master);
    window.state.currentQso = last;
    window.state.currentMaster = master;
    // The number, not 0 for "the last": when another station saves meanwhile, the dialog
    // still rewrites the QSO it shows.
    window.state.editIndex = count;
    return true;
}

}  // namespace kestrel
