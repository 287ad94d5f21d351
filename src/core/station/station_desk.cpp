#include "core/station/station_desk.h"

#include <utility>

#include "core/geo/distance.h"
#include "core/logview/line_format.h"
#include "core/session/main_window.h"
#include "core/station/duplicate_check.h"

namespace kestrel {

bool StationDesk::ConfirmSave(MainWindow& window) {
    if (options_.duplicates == DuplicateRule::Off ||
        (options_.duplicates == DuplicateRule::Contest && !IsContestRemark(window.remarkText))) {
        return true;
    }
    const MainWindowView& v = window.view;
    const auto earlier =
        FindDuplicate(window.Paths(), {v.call, v.qrgBox.Text(), window.remarkText, v.datum});
    if (!earlier) {
        return true;
    }
    // The earlier contact goes into the summary display the way the lookup shows a match, so
    // the operator sees what it collides with while deciding.
    std::string line = ">" + FormatSummaryLine(earlier->qso, earlier->number);
    window.view.allLabel1 = window.view.allLabel2;
    window.view.allLabel2 = line;
    if (prompts_.ConfirmDuplicate(line)) {
        return true;
    }
    // Declined: the contact stays in the fields and the operator types on in the input line.
    window.view.focus = Control::Eingabe;
    return false;
}

void StationDesk::CallLookedUp(MainWindow& window) {
    MainWindowView& v = window.view;
    const HistorySuggestion before = std::exchange(suggested_, {});
    const HistoryEntry given = std::exchange(given_, {});
    if (window.state.foundAny) {
        // The log's own master data have replaced every field the suggestion filled.
        return;
    }
    // Typing a call key by key looks up each beginning of it: what the history said about a
    // shorter call must not stay behind for the longer one.
    if (before.dok && v.dok == given.dok) {
        v.dok.clear();
        v.ovLabel.clear();
    }
    if (before.name && v.name == given.name) {
        v.name.clear();
    }
    if (before.locator && v.locatorBox.text == given.locator) {
        v.locatorBox.text.clear();
        v.qrb.clear();
        v.winkel.clear();
    }
    if (history_ == nullptr) {
        return;
    }
    const HistoryEntry* entry = history_->Find(v.call);
    if (entry == nullptr) {
        // A portable or mobile suffix is the same station.
        entry = history_->Find(std::string_view(v.call).substr(0, v.call.find('/')));
    }
    if (entry == nullptr) {
        return;
    }
    if (v.dok.empty() && !entry->dok.empty()) {
        v.dok = entry->dok;
        window.LookupDok();
        suggested_.dok = true;
    }
    if (v.name.empty() && !entry->name.empty()) {
        v.name = entry->name;
        suggested_.name = true;
    }
    if (v.locatorBox.text.empty() && !entry->locator.empty()) {
        v.locatorBox.text = entry->locator;
        if (entry->locator == window.Settings().myLocator) {
            v.qrb = "0";
            v.winkel = "0";
        } else {
            auto texts = DistanceAndBearingText(window.Settings().myLocator, entry->locator, 0);
            v.qrb = std::move(texts.distance);
            v.winkel = std::move(texts.bearing);
        }
        suggested_.locator = true;
    }
    given_ = *entry;
}

std::string StationDesk::SuggestionText(const MainWindowView& view) const {
    std::string fields;
    const auto add = [&fields](bool standing, const char* name) {
        if (standing) {
            fields += fields.empty() ? name : std::string(", ") + name;
        }
    };
    add(suggested_.dok && view.dok == given_.dok, "DOK");
    add(suggested_.name && view.name == given_.name, "Name");
    add(suggested_.locator && view.locatorBox.text == given_.locator, "Locator");
    return fields.empty() ? std::string() : "Vorschlag: " + fields;
}

}  // namespace kestrel
