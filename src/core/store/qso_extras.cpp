#include "core/store/qso_extras.h"

#include <charconv>
#include <optional>
#include <stdexcept>

#include "core/common/errors.h"
#include "core/common/file_io.h"
#include "core/store/record_file.h"

namespace kestrel {

namespace {

// A column may hold neither the separator nor a line end; a fingerprint is compared in the
// same cleaned form it was written in.
std::string Clean(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return out;
}

bool Matches(const QsoExtrasTable::Line& line, const QsoRecord& qso) {
    return line.call == Clean(qso.call.View()) && line.datum == Clean(qso.datum.View()) &&
           line.startTime == Clean(qso.startTime.View()) && line.band == Clean(qso.band.View());
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> cols;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        cols.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) {
            return cols;
        }
        start = tab + 1;
    }
}

}  // namespace

std::string QsoExtras::Get(const std::string& key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}

std::string QsoExtrasPath(const LogPaths& log) {
    // Beside the QSO file, with its stem: "Log/DL1ABC.LOG" -> "Log/DL1ABC.ZUS".
    const std::string& p = log.logPath;
    const std::size_t slash = p.find_last_of('/');
    const std::size_t dot = p.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        return p.substr(0, dot) + ".ZUS";
    }
    return p + ".ZUS";
}

void AppendQsoExtras(const LogPaths& log, std::int32_t index, const QsoRecord& qso,
                     const QsoExtras& extras) {
    std::string line = std::to_string(index);
    for (std::string_view col : {qso.call.View(), qso.datum.View(), qso.startTime.View(),
                                 qso.band.View()}) {
        line += '\t';
        line += Clean(col);
    }
    for (const auto& [key, value] : extras.fields) {
        if (key.empty() || key.find('=') != std::string::npos) {
            throw std::invalid_argument("QSO extras key must be non-empty and hold no '='");
        }
        line += '\t';
        line += Clean(key);
        line += '=';
        line += Clean(value);
    }
    line += '\n';

    const std::string path = QsoExtrasPath(log);
    RecordFile file = RecordFile::OpenOrCreate(path);
    const std::int64_t size = file.Size();
    if (size > 0) {
        // A line cut short by a crash stays a line of its own, ignored, instead of swallowing
        // the start of this one.
        char last = '\n';
        file.ReadAt(size - 1, &last, 1);
        if (last != '\n') {
            line.insert(line.begin(), '\n');
        }
    }
    file.WriteAt(size, line.data(), line.size());
    file.Sync();
    file.Close();
}

QsoExtrasTable QsoExtrasTable::Read(const LogPaths& log) {
    // A line per QSO of a log of at most 65,536: far below this unless the file is not ours.
    constexpr std::size_t kMaxExtrasSize = 256 * 1024 * 1024;
    const std::optional<std::string> bytes = ReadWholeFile(QsoExtrasPath(log), kMaxExtrasSize);
    return bytes ? Parse(*bytes) : QsoExtrasTable();
}

QsoExtrasTable QsoExtrasTable::Parse(const std::string& bytes) {
    QsoExtrasTable table;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            break;  // no line end: a line cut short, or nothing left
        }
        std::string_view text(bytes.data() + start, end - start);
        start = end + 1;
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);  // a file edited by hand on another system
        }
        const std::vector<std::string_view> cols = SplitTabs(text);
        if (cols.size() < 5) {
            continue;
        }
        Line line;
        const auto [ptr, ec] =
            std::from_chars(cols[0].data(), cols[0].data() + cols[0].size(), line.index);
        if (ec != std::errc() || ptr != cols[0].data() + cols[0].size() || line.index < 0) {
            continue;
        }
        line.call = cols[1];
        line.datum = cols[2];
        line.startTime = cols[3];
        line.band = cols[4];
        for (std::size_t i = 5; i < cols.size(); ++i) {
            const std::size_t eq = cols[i].find('=');
            if (eq == std::string_view::npos || eq == 0) {
                continue;
            }
            line.extras.fields[std::string(cols[i].substr(0, eq))] =
                std::string(cols[i].substr(eq + 1));
        }
        table.byIndex_.emplace(line.index, table.lines_.size());
        table.lines_.push_back(std::move(line));
    }
    return table;
}

const QsoExtras* QsoExtrasTable::Find(std::int32_t index, const QsoRecord& qso) const {
    const QsoExtras* found = nullptr;
    const auto [first, last] = byIndex_.equal_range(index);
    for (auto it = first; it != last; ++it) {
        const Line& line = lines_[it->second];
        if (Matches(line, qso)) {
            found = &line.extras;  // multimap keeps file order: the last match wins
        }
    }
    return found;
}

}  // namespace kestrel
