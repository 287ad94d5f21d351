#include "core/store/qso_page.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "core/store/journal.h"
#include "core/store/record_file.h"

namespace kestrel {

std::size_t ReadQsoPage(const LogPaths& log, std::span<const std::int32_t> recordNumbers,
                        std::span<QsoRecord> slots) {
    assert(recordNumbers.size() == slots.size());
    constexpr std::size_t kSize = sizeof(QsoRecord);
    const auto blank = [&](std::size_t from, std::size_t to) {
        if (from < to) {
            std::memset(static_cast<void*>(&slots[from]), 0, (to - from) * kSize);
        }
    };
    std::optional<RecordFile> file = RecordFile::OpenExisting(log.logPath, false);
    if (!file) {
        blank(0, slots.size());
        return 0;
    }
    std::size_t read = 0;
    std::vector<bool> wasRead(recordNumbers.size(), false);
    std::size_t i = 0;
    while (i < recordNumbers.size()) {
        if (recordNumbers[i] < 0) {
            blank(i, i + 1);
            ++i;
            continue;
        }
        // Consecutive numbers are one read straight into their consecutive slots. Where the
        // file ends is told by the read itself, which spares asking for its size: the bytes
        // it returns hold the records that exist, and a torn record at the end is none.
        std::size_t end = i + 1;
        while (end < recordNumbers.size() && recordNumbers[end] == recordNumbers[end - 1] + 1) {
            ++end;
        }
        const std::int64_t offset =
            static_cast<std::int64_t>(recordNumbers[i]) * static_cast<std::int64_t>(kSize);
        const std::size_t got = file->ReadUpTo(offset, &slots[i], (end - i) * kSize);
        const std::size_t whole = got / kSize;
        blank(i + whole, end);
        std::fill_n(wasRead.begin() + static_cast<std::ptrdiff_t>(i), whole, true);
        read += whole;
        i = end;
    }
    file->Close();
    // Records a change in progress may yet take back are not shown; looked for after the
    // read, so that a change committed in between has its records counted.
    const std::int64_t committed =
        CommittedCount(log, LogFile::Qso, std::numeric_limits<std::int64_t>::max());
    for (std::size_t k = 0; k < recordNumbers.size(); ++k) {
        if (wasRead[k] && recordNumbers[k] >= committed) {
            blank(k, k + 1);
            --read;
        }
    }
    return read;
}

}  // namespace kestrel
