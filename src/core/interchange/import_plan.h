#pragma once
// Planning an import: which records become QSOs, which are in the log already, and which
// master record each QSO points at, before a byte of the log is written.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/config/station_settings.h"
#include "core/interchange/adif_import.h"
#include "core/interchange/adif_reader.h"
#include "core/interchange/import_mapping.h"
#include "core/store/records.h"

namespace kestrel {

namespace import_detail {

// Call, date, start time, band and mode, each followed by a unit separator: two QSOs with the
// same key are the same contact.
class DuplicateKey {
  public:
    explicit DuplicateKey(const QsoRecord& q);
    [[nodiscard]] std::string_view View() const { return {bytes_.data(), size_}; }
    bool operator==(const DuplicateKey& other) const { return View() == other.View(); }

    struct Hash {
        std::size_t operator()(const DuplicateKey& k) const {
            return std::hash<std::string_view>{}(k.View());
        }
    };

  private:
    static constexpr std::size_t kLongest = decltype(QsoRecord::call)::kCapacity +
                                            decltype(QsoRecord::datum)::kCapacity +
                                            decltype(QsoRecord::startTime)::kCapacity +
                                            decltype(QsoRecord::band)::kCapacity +
                                            decltype(QsoRecord::mode)::kCapacity + 5;
    std::array<char, kLongest> bytes_{};
    std::size_t size_ = 0;
};

// A station's latest master record: the one its next QSO points at when the data agree.
struct LatestVariant {
    std::int32_t masterIndex = 0;
    std::uint8_t variant = 0;
};

}  // namespace import_detail

// Plans the import record by record, in file order.
class ImportPlanner {
  public:
    // records: about how many the file holds. progress hears every few hundred records how
    // many of the file's total bytes are planned.
    ImportPlanner(std::span<const QsoRecord> existingQsos,
                  std::span<const MasterRecord> existingMasters, const StationSettings& station,
                  std::size_t records, ImportProgress progress = {}, std::size_t total = 0);

    // Plans the next record of the file; false when the progress cancelled the import before
    // it, and nothing more is planned.
    bool Add(const AdifRecord& record);

    // The plan after the last record, or a cancelled one; problems: what the reader could not
    // read.
    ImportPlan Finish(std::vector<std::string> problems);

  private:
    void Plan(const AdifRecord& record);
    const MasterRecord* MasterAt(std::int32_t index) const;

    ImportProgress progress_;
    std::size_t total_;
    std::size_t taken_ = 0;  // records planned
    std::size_t done_ = 0;   // bytes of the file planned
    bool cancelled_ = false;

    std::span<const MasterRecord> existingMasters_;
    const StationSettings& station_;
    ImportPlan plan_;
    std::unordered_set<import_detail::DuplicateKey, import_detail::DuplicateKey::Hash> seen_;
    std::unordered_map<std::string, import_detail::LatestVariant> latest_;
    MasterRecord master_{};
    std::string mappedFrom_;
    std::string why_;
};

}  // namespace kestrel
