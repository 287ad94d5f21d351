#pragma once
// Call histories: what is known of a station before it is first worked. One line per call,
// columns separated by commas: call, DOK, and in the operator's own file optionally name and
// locator ("DL1ABC,B01,Hans,JO62QM"); "#" starts a comment. This is the layout of the WAG
// call history that Debian's hamradio-files ships (call and DOK only).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrel {

struct HistoryEntry {
    std::string dok;
    std::string name;
    std::string locator;
};

class CallHistory {
  public:
    // Adds the lines of one file; a later file's entry for a call replaces an earlier one.
    // A line that cannot be an entry (no comma, no call, more than four columns, a DOK or
    // locator of impossible shape) is skipped and counted.
    void Parse(std::string_view content);

    [[nodiscard]] const HistoryEntry* Find(std::string_view call) const;
    [[nodiscard]] std::size_t Size() const { return entries_.size(); }
    [[nodiscard]] std::size_t Skipped() const { return skipped_; }

  private:
    std::unordered_map<std::string, HistoryEntry> entries_;
    std::size_t skipped_ = 0;
};

// The suggestions for a call new to the log, put only into fields that are still empty.
struct HistorySuggestion {
    bool dok = false;
    bool name = false;
    bool locator = false;

    [[nodiscard]] bool Any() const { return dok || name || locator; }
};

}  // namespace kestrel
