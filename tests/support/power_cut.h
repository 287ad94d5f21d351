#pragma once
// What a power cut leaves of a folder's files, at every step of a change. The change reports
// each write, flush, truncation, rename and removal before it happens (the fault seam's
// observer); at each step the recorder reads the files as they are and keeps apart what has
// been flushed: a file's bytes become safe with its own flush, its name (created, renamed,
// removed) with a flush of the folder. A cut leaves every name either as flushed or as it is
// now, and every file's bytes as flushed, as they are now, or part of the way between: the
// writes since its last flush done up to one of them, which is torn half-way or not done at
// all. Both extremes and the mixtures of them across files are tried.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/common/fault_injection.h"
#include "support/log_state.h"
#include "support/temp_dir.h"

namespace kestrel::test {

// The watched files of the folder by name; a name missing is a file that is not there.
using FolderState = std::map<std::string, std::string>;

class PowerCutRecorder {
  public:
    PowerCutRecorder(std::filesystem::path folder, std::function<bool(const std::string&)> watched)
        : folder_(std::filesystem::weakly_canonical(folder)), watched_(std::move(watched)) {
        Reconcile();
        for (Node& n : nodes_) {
            n.durable = n.current;
        }
        durableNames_ = names_;
    }

    // One step of the change, before it happens.
    void Step(IoCall call, const std::string& path) {
        Reconcile();
        Cut();
        ++steps_;
        const std::filesystem::path p = std::filesystem::weakly_canonical(path);
        if (p.parent_path() != folder_) {
            return;
        }
        if (call == IoCall::SyncFolder) {
            durableNames_ = names_;
            return;
        }
        const auto it = names_.find(p.filename().string());
        if (it == names_.end()) {
            return;
        }
        Node& n = nodes_[static_cast<std::size_t>(it->second)];
        if (call == IoCall::Sync) {
            n.durable = n.current;
            n.partial.clear();
        } else if (call == IoCall::Write) {
            pendingWrite_ = {it->second, n.current};
        }
    }

    // After the change: a cut once it is over must leave the new state or the old.
    void Finish() {
        Reconcile();
        Cut();
    }

    [[nodiscard]] const std::set<FolderState>& States() const { return states_; }
    [[nodiscard]] int Steps() const { return steps_; }

    // Puts the folder's watched files as state holds them; a file there already is written
    // over in place, so it keeps its inode (a journal may name the file by it).
    void Apply(const FolderState& state) const {
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (watched_(name) && state.count(name) == 0) {
                std::filesystem::remove(entry.path());
            }
        }
        for (const auto& [name, bytes] : state) {
            WriteBytes(folder_ / name, bytes);
        }
    }

  private:
    struct Node {
        std::string current;
        std::optional<std::string> durable;  // none: never flushed, empty after a cut
        // Between the two: the writes since the flush done up to one that is torn or not
        // done; a few of them (the first and the last ones) are enough to show a missing flush.
        std::vector<std::string> partial;
    };

    void Reconcile() {
        std::map<std::string, int> names;
        std::map<ino_t, int> inodes;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            struct stat st {};
            if (!watched_(name) || ::stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                continue;
            }
            const auto known = inodes_.find(st.st_ino);
            int id = 0;
            if (known != inodes_.end()) {
                id = known->second;
            } else {
                id = static_cast<int>(nodes_.size());
                nodes_.emplace_back();
            }
            nodes_[static_cast<std::size_t>(id)].current = ReadBytes(entry.path());
            names[name] = id;
            inodes[st.st_ino] = id;
        }
        names_ = std::move(names);
        inodes_ = std::move(inodes);
        if (pendingWrite_) {
            const auto& [id, old] = *pendingWrite_;
            Node& n = nodes_[static_cast<std::size_t>(id)];
            n.partial.push_back(old);
            if (auto torn = Torn(old, n.current)) {
                n.partial.push_back(std::move(*torn));
            }
            constexpr std::size_t kKept = 8;
            if (n.partial.size() > kKept) {
                n.partial.erase(n.partial.begin() + kKept / 2, n.partial.end() - kKept / 2);
            }
            pendingWrite_.reset();
        }
    }

    // The first half of the bytes a write changed reached the disk, the rest did not.
    static std::optional<std::string> Torn(const std::string& old, const std::string& now) {
        std::size_t first = 0;
        const std::size_t common = std::min(old.size(), now.size());
        while (first < common && old[first] == now[first]) {
            ++first;
        }
        std::size_t end = std::max(old.size(), now.size());
        while (end > first && end <= common && old[end - 1] == now[end - 1]) {
            --end;
        }
        if (end - first < 2 || now.size() < end) {
            return std::nullopt;
        }
        const std::size_t half = first + (end - first) / 2;
        std::string torn = old;
        if (torn.size() < half) {
            torn.resize(half, '\0');
        }
        std::copy(now.begin() + static_cast<std::ptrdiff_t>(first),
                  now.begin() + static_cast<std::ptrdiff_t>(half),
                  torn.begin() + static_cast<std::ptrdiff_t>(first));
        return torn;
    }

    // Every mixture of flushed and present names, and of flushed, present and torn bytes.
    void Cut() {
        std::set<std::string> all;
        for (const auto& m : {names_, durableNames_}) {
            for (const auto& [name, id] : m) {
                all.insert(name);
            }
        }
        // Per name: the nodes it may show after the cut (-1: absent).
        std::vector<std::pair<std::string, std::vector<int>>> choices;
        for (const std::string& name : all) {
            std::vector<int> ids;
            for (const auto& m : {durableNames_, names_}) {
                const auto it = m.find(name);
                const int id = it == m.end() ? -1 : it->second;
                if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
                    ids.push_back(id);
                }
            }
            choices.emplace_back(name, std::move(ids));
        }
        FolderState state;
        Enumerate(choices, 0, state);
    }

    void Enumerate(const std::vector<std::pair<std::string, std::vector<int>>>& choices,
                   std::size_t k, FolderState& state) {
        if (k == choices.size()) {
            states_.insert(state);
            return;
        }
        const auto& [name, ids] = choices[k];
        for (const int id : ids) {
            if (id < 0) {
                Enumerate(choices, k + 1, state);
                continue;
            }
            const Node& n = nodes_[static_cast<std::size_t>(id)];
            std::vector<std::string> contents{n.durable.value_or(std::string()), n.current};
            contents.insert(contents.end(), n.partial.begin(), n.partial.end());
            std::sort(contents.begin(), contents.end());
            contents.erase(std::unique(contents.begin(), contents.end()), contents.end());
            for (const std::string& bytes : contents) {
                state[name] = bytes;
                Enumerate(choices, k + 1, state);
            }
            state.erase(name);
        }
    }

    std::filesystem::path folder_;
    std::function<bool(const std::string&)> watched_;
    std::vector<Node> nodes_;
    std::map<std::string, int> names_;
    std::map<std::string, int> durableNames_;
    std::map<ino_t, int> inodes_;
    std::optional<std::pair<int, std::string>> pendingWrite_;
    std::set<FolderState> states_;
    int steps_ = 0;
};

// Records the power-cut states of op through the fault seam; atEachStep, when given, looks at
// the files as they are before each step.
inline PowerCutRecorder RecordPowerCuts(const std::filesystem::path& folder,
                                        std::function<bool(const std::string&)> watched,
                                        const std::function<void()>& op,
                                        const std::function<void()>& atEachStep = {}) {
    PowerCutRecorder recorder(folder, std::move(watched));
    const IoObserver was = SetIoObserver([&](IoCall call, const std::string& path) {
        if (atEachStep) {
            atEachStep();
        }
        recorder.Step(call, path);
    });
    try {
        op();
    } catch (...) {
        SetIoObserver(was);
        throw;
    }
    SetIoObserver(was);
    recorder.Finish();
    return recorder;
}

// A power cut at any step of op, then open (what the program does when it opens the log
// next): the log must hold exactly what it held before op or exactly what op made of it, and
// no journal. Meanwhile a station reading without the lock, at any step, finds every index
// entry's QSO and master record written. The log is left as op made it. Returns the number of
// steps seen.
inline int ExpectPowerCutsLeaveOldOrNew(const LogPaths& p, const std::function<void()>& op,
                                        const std::function<void()>& open) {
    const std::filesystem::path folder = std::filesystem::path(p.logPath).parent_path();
    std::set<std::string> names;
    for (const std::string& path : {p.logPath, p.lidPath, p.stdPath, JournalPathOf(p)}) {
        names.insert(std::filesystem::path(path).filename().string());
    }
    const LogFiles before = SnapshotLog(p);
    int step = 0;
    const auto reader = [&] {
        ++step;
        const std::int32_t qsos = CountQsos(p);
        const std::int32_t masters = CountMasters(p);
        for (const LogIndexRecord& e : ReadLogIndex(p)) {
            EXPECT_LT(e.recordNumber.Get(), qsos) << "an index entry before its QSO, step " << step;
            EXPECT_LT(e.masterIndex.Get(), masters)
                << "an index entry before its master record, step " << step;
        }
    };
    const PowerCutRecorder cuts = RecordPowerCuts(
        folder, [&](const std::string& name) { return names.count(name) > 0; }, op, reader);
    const LogFiles after = SnapshotLog(p);
    EXPECT_NE(before, after);
    int k = 0;
    for (const FolderState& state : cuts.States()) {
        ++k;
        cuts.Apply(state);
        open();
        const LogFiles now = SnapshotLog(p);
        EXPECT_TRUE(now == before || now == after) << "power cut state " << k << " of "
                                                     << cuts.States().size();
        EXPECT_FALSE(std::filesystem::exists(JournalPathOf(p))) << "power cut state " << k;
    }
    RestoreLog(p, after);
    return cuts.Steps();
}

}  // namespace kestrel::test
