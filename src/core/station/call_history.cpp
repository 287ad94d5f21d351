#include "core/station/call_history.h"

#include <algorithm>
#include <vector>

#include "core/station/super_check.h"

namespace kestrel {

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Upper(std::string_view text) {
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(), [](char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return s;
}

bool IsMaidenhead(std::string_view loc) {
    const auto in = [](char c, char lo, char hi) { return c >= lo && c <= hi; };
    return loc.size() == 6 && in(loc[0], 'A', 'R') && in(loc[1], 'A', 'R') &&
           in(loc[2], '0', '9') && in(loc[3], '0', '9') && in(loc[4], 'A', 'X') &&
           in(loc[5], 'A', 'X');
}

// The DOK field holds ten characters; special DOKs of events are letters and digits too.
bool IsDok(std::string_view dok) {
    return dok.size() <= 10 && std::all_of(dok.begin(), dok.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

}  // namespace

void CallHistory::Parse(std::string_view content) {
    while (!content.empty()) {
        const std::size_t lf = content.find('\n');
        const std::string_view line = Trimmed(content.substr(0, lf));
        content.remove_prefix(lf == std::string_view::npos ? content.size() : lf + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::vector<std::string_view> columns;
        for (std::string_view rest = line;;) {
            const std::size_t comma = rest.find(',');
            columns.push_back(Trimmed(rest.substr(0, comma)));
            if (comma == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(comma + 1);
        }
        const std::string call = Upper(columns[0]);
        HistoryEntry entry;
        entry.dok = columns.size() > 1 ? Upper(columns[1]) : std::string();
        entry.name = columns.size() > 2 ? std::string(columns[2]) : std::string();
        entry.locator = columns.size() > 3 ? Upper(columns[3]) : std::string();
        const bool valid = columns.size() >= 2 && columns.size() <= 4 && call.size() >= 3 &&
                           IsCallText(call) && IsDok(entry.dok) && entry.name.size() <= 40 &&
                           (entry.locator.empty() || IsMaidenhead(entry.locator));
        if (!valid) {
            ++skipped_;
            continue;
        }
        entries_[call] = std::move(entry);
    }
}

const HistoryEntry* CallHistory::Find(std::string_view call) const {
    const auto it = entries_.find(std::string(call));
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace kestrel
