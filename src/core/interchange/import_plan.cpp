// Planning an import, record by record in file order.

#include "core/interchange/import_plan.h"

#include <cstring>

#include "core/common/codepage.h"
#include "core/common/text.h"

namespace kestrel {

using import_detail::DuplicateKey;
using import_detail::LatestVariant;

DuplicateKey::DuplicateKey(const QsoRecord& q) {
    for (const std::string_view part :
         {q.call.View(), q.datum.View(), q.startTime.View(), q.band.View(), q.mode.View()}) {
        std::memcpy(bytes_.data() + size_, part.data(), part.size());
        size_ += part.size();
        bytes_[size_++] = '\x1F';
    }
}

namespace {

// How often the planning reports its progress, in records.
constexpr std::size_t kProgressStep = 256;

// The four values the main window compares before it asks about the master data.
bool SameMasterData(const MasterRecord& a, const MasterRecord& b) {
    return SameBytes(a.name.View(), b.name.View()) && SameBytes(a.qth.View(), b.qth.View()) &&
           SameBytes(a.dok.View(), b.dok.View()) && a.yl.Get() == b.yl.Get();
}

}  // namespace

ImportPlanner::ImportPlanner(std::span<const QsoRecord> existingQsos,
                             std::span<const MasterRecord> existingMasters,
                             const StationSettings& station, std::size_t records,
                             ImportProgress progress, std::size_t total)
    : progress_(std::move(progress)),
      total_(total),
      existingMasters_(existingMasters),
      station_(station) {
    // Room for all at once: a whole log's QSOs copied again and again as they grow would
    // cost more than planning them.
    plan_.qsos.reserve(records);
    seen_.reserve(existingQsos.size() + records);
    latest_.reserve(existingMasters.size() + records / 4);
    for (const QsoRecord& q : existingQsos) {
        seen_.insert(DuplicateKey(q));
        latest_[std::string(MasterCallOf(q.call.View()))] = {q.masterIndex.Get(),
                                                             q.masterVariant};
    }
}

bool ImportPlanner::Add(const AdifRecord& record) {
    if (progress_ && taken_ % kProgressStep == 0 && !progress_(done_, total_)) {
        cancelled_ = true;
        return false;
    }
    Plan(record);
    ++taken_;
    done_ = record.end;
    return true;
}

void ImportPlanner::Plan(const AdifRecord& r) {
    ImportSummary& s = plan_.summary;
    // The QSO is made where it is kept; a record that does not become one takes it back.
    QsoRecord& q = plan_.qsos.emplace_back();
    master_ = MasterRecord{};
    mappedFrom_.clear();
    if (!ConvertAdifRecord(r, station_, {q, master_, mappedFrom_}, why_)) {
        plan_.qsos.pop_back();
        s.refused.push_back(
            {r.number, std::string(TrimAscii(r.Get("CALL"))), Cp1252FromUtf8(why_)});
        return;
    }
    if (!seen_.insert(DuplicateKey(q)).second) {
        plan_.qsos.pop_back();
        ++s.duplicates;
        return;
    }
    const auto [found, isNew] = latest_.try_emplace(std::string(master_.call.View()));
    LatestVariant& latest = found->second;
    const MasterRecord* previous = isNew ? nullptr : MasterAt(latest.masterIndex);
    if (previous == nullptr || !SameMasterData(*previous, master_)) {
        if (latest.variant == 255) {
            seen_.erase(DuplicateKey(q));
            s.refused.push_back({r.number, q.call.Str(),
                                 Cp1252FromUtf8("die Station hat schon 255 Stammdaten-"
                                                "Varianten, mehr fasst der Datensatz nicht")});
            plan_.qsos.pop_back();
            return;
        }
        latest.variant = static_cast<std::uint8_t>(latest.variant + 1);
        latest.masterIndex =
            static_cast<std::int32_t>(existingMasters_.size() + plan_.masters.size());
        master_.variant = latest.variant;
        plan_.masters.push_back(master_);
    }
    q.masterIndex = latest.masterIndex;
    q.masterVariant = latest.variant;
    for (const AdifChangedText& c : r.changed) {
        if (IsStoredText(r, c.name)) {
            s.changedTexts.push_back(
                {r.number, q.call.Str(), c.name, c.original, std::string(r.Get(c.name))});
        }
    }
    if (!mappedFrom_.empty()) {
        ++s.mappedModes[mappedFrom_];
    }
}

ImportPlan ImportPlanner::Finish(std::vector<std::string> problems) {
    if (cancelled_) {
        ImportPlan cancelled;
        cancelled.summary.records = taken_;
        cancelled.summary.cancelled = true;
        return cancelled;
    }
    if (progress_) {
        progress_(total_, total_);
    }
    ImportSummary& s = plan_.summary;
    s.records = taken_;
    s.readProblems = std::move(problems);
    s.imported = plan_.qsos.size();
    s.newMasters = plan_.masters.size();
    return std::move(plan_);
}

const MasterRecord* ImportPlanner::MasterAt(std::int32_t index) const {
    if (index < 0) {
        return nullptr;
    }
    const auto i = static_cast<std::size_t>(index);
    if (i < existingMasters_.size()) {
        return &existingMasters_[i];
    }
    const std::size_t k = i - existingMasters_.size();
    return k < plan_.masters.size() ? &plan_.masters[k] : nullptr;
}


ImportPlan PlanAdifImport(const AdifDocument& doc, std::span<const QsoRecord> existingQsos,
                          std::span<const MasterRecord> existingMasters,
                          const StationSettings& station, const ImportProgress& progress) {
    ImportPlanner planner(existingQsos, existingMasters, station, doc.records.size(), progress,
                          doc.text ? doc.text->source.size() : 0);
    for (const AdifRecord& record : doc.records) {
        if (!planner.Add(record)) {
            break;
        }
    }
    return planner.Finish(doc.problems);
}

}  // namespace kestrel
