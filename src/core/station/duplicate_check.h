#pragma once
// A contact that would count twice: the same call on the same band in the same contest, or on
// the same day when no contest remark is given.

#include <cstdint>
#include <optional>
#include <string>

#include "core/store/log_paths.h"
#include "core/store/records.h"

namespace kestrel {

// The contact about to be saved, as the duplicate rule sees it.
struct ContactKey {
    std::string call;
    std::string band;
    std::string remark;  // the remark of the contact; a contest remark starts "Contest: "
    std::string datum;   // "dd.MM.yyyy"
};

struct EarlierContact {
    QsoRecord qso{};
    std::uint32_t number = 0;  // 1-based QSO number
};

// True for a remark that the input line made from a "#" entry.
[[nodiscard]] bool IsContestRemark(const std::string& remark);

// The latest earlier contact of the log that makes the contact a duplicate; nullopt when
// there is none or the call is empty.
std::optional<EarlierContact> FindDuplicate(const LogPaths& log, const ContactKey& contact);

}  // namespace kestrel
