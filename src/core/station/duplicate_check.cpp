#include "core/station/duplicate_check.h"

#include "core/store/qso_file.h"

namespace kestrel {

namespace {

constexpr std::string_view kContestPrefix = "Contest: ";

bool Counts(const QsoRecord& earlier, const ContactKey& contact) {
    if (earlier.call.View() != contact.call || earlier.band.View() != contact.band) {
        return false;
    }
    const std::string earlierRemark = earlier.bemerkung.Str();
    if (IsContestRemark(contact.remark)) {
        return earlierRemark == contact.remark;
    }
    // Outside a contest a station counts once a day; a contact made in a contest that day
    // belongs to that contest and does not make an everyday contact a duplicate.
    return !IsContestRemark(earlierRemark) && earlier.datum.View() == contact.datum;
}

}  // namespace

bool IsContestRemark(const std::string& remark) {
    return remark.starts_with(kContestPrefix);
}

std::optional<EarlierContact> FindDuplicate(const LogPaths& log, const ContactKey& contact) {
    if (contact.call.empty()) {
        return std::nullopt;
    }
    // The index holds the first ten characters of each call: it rules out all other calls,
    // and the QSO record decides for the rest.
    const std::string indexed =
        contact.call.substr(0, decltype(LogIndexRecord::call)::kCapacity);
    std::optional<EarlierContact> found;
    ScanLogIndex(log, [&](std::span<const LogIndexRecord> entries) {
        for (const LogIndexRecord& entry : entries) {
            if (entry.call.View() != indexed) {
                continue;
            }
            const std::int32_t recordNumber = entry.recordNumber.Get();
            QsoRecord q{};
            ReadQso(log, static_cast<std::uint16_t>(recordNumber), q);
            if (Counts(q, contact)) {
                found = EarlierContact{q, static_cast<std::uint32_t>(recordNumber) + 1};
            }
        }
    });
    return found;
}

}  // namespace kestrel
