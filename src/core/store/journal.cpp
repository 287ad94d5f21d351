#include "core/store/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/common/codepage.h"
#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/store/records.h"

namespace kestrel {
namespace {

constexpr char kMagic[] = "KESTREL-JOURNAL 2\n";
// What the previous version wrote: no name of its log, nothing to know its files by.
constexpr char kOldMagic[] = "KESTREL-JOURNAL 1\n";
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;
// Bytes on either side of a change whose checksums the journal keeps.
constexpr std::int64_t kAnchorBytes = 4'096;
constexpr std::int64_t kRecordSize[kLogFileCount] = {sizeof(QsoRecord), sizeof(LogIndexRecord),
                                                     sizeof(MasterRecord)};
std::string StemOf(const LogPaths& log) {
    const std::string& p = log.logPath;
    const auto slash = p.find_last_of('/');
    const auto dot = p.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        return p.substr(0, dot);
    }
    return p;
}

std::uint64_t Checksum(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const unsigned char c : bytes) {
        h = (h ^ c) * 1099511628211ULL;
    }
    return h;
}

template <typename T>
void Put(std::string& out, T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.append(raw, sizeof(T));
}

template <typename T>
bool Take(const std::string& in, std::size_t& pos, T& value) {
    if (in.size() - pos < sizeof(T)) {
        return false;
    }
    std::memcpy(&value, in.data() + pos, sizeof(T));
    pos += sizeof(T);
    return true;
}

// A journal holds the old bytes of the few records a change overwrites and a few kilobytes
// around them; anything near this size is no journal of ours.
constexpr std::size_t kMaxJournalSize = std::size_t{16} << 20;

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Text(const std::string& utf8) { return Cp1252FromUtf8(utf8); }

// A journal that is complete as written: a torn one is a prefix of it.
struct Parsed {
    bool torn = false;
    std::string refusal;
    std::optional<JournalImage> image;
};

Parsed Parse(const std::string& content) {
    Parsed result;
    const auto refuse = [&](const char* why) {
        result.refusal = Text(why);
        return result;
    };
    if (content.size() < kMagicSize) {
        if (std::string_view(kMagic).starts_with(content)) {
            result.torn = true;
            return result;
        }
        return refuse("es ist kein Journal dieses Programms");
    }
    if (content.compare(0, kMagicSize, kOldMagic) == 0) {
        return refuse("es stammt von einer älteren Programmversion und nennt weder sein Log "
                      "noch dessen Dateien, so dass nicht sicher ist, dass es zu diesem Log gehört");
    }
    if (content.compare(0, kMagicSize, kMagic) != 0) {
        return refuse("es ist kein Journal dieses Programms");
    }
    std::size_t pos = kMagicSize;
    std::uint64_t length = 0;
    if (!Take(content, pos, length) || content.size() < length) {
        // Its writer died while writing it, before any record file was touched.
        result.torn = true;
        return result;
    }
    if (content.size() != length || length < pos + sizeof(std::uint64_t)) {
        return refuse("es ist beschädigt (seine Länge stimmt nicht)");
    }
    const std::size_t bodyEnd = content.size() - sizeof(std::uint64_t);
    std::uint64_t sum = 0;
    std::memcpy(&sum, content.data() + bodyEnd, sizeof sum);
    const std::string body = content.substr(0, bodyEnd);
    if (Checksum(body) != sum) {
        return refuse("es ist beschädigt (seine Prüfsumme stimmt nicht)");
    }
    JournalImage image;
    std::uint16_t nameLength = 0;
    std::uint32_t count = 0;
    bool ok = Take(body, pos, nameLength) && body.size() - pos >= nameLength;
    if (ok) {
        image.logName = body.substr(pos, nameLength);
        pos += nameLength;
    }
    for (auto& size : image.oldSizes) {
        ok = ok && Take(body, pos, size);
    }
    ok = ok && Take(body, pos, count);
    for (std::uint32_t i = 0; ok && i < count; ++i) {
        JournalImage::Anchor a;
        std::uint8_t file = 0;
        ok = Take(body, pos, file) && Take(body, pos, a.offset) && Take(body, pos, a.length) &&
             Take(body, pos, a.sum) && file < kLogFileCount && a.offset >= 0;
        a.file = static_cast<LogFile>(file);
        image.anchors.push_back(a);
    }
    const auto takeBytes = [&](auto& entry) {
        std::uint8_t file = 0;
        std::uint32_t size = 0;
        if (!Take(body, pos, file) || !Take(body, pos, entry.offset) || !Take(body, pos, size) ||
            file >= kLogFileCount || entry.offset < 0 || body.size() - pos < size) {
            return false;
        }
        entry.file = static_cast<LogFile>(file);
        entry.bytes = body.substr(pos, size);
        pos += size;
        return true;
    };
    ok = ok && Take(body, pos, count);
    for (std::uint32_t i = 0; ok && i < count; ++i) {
        ok = takeBytes(image.heads.emplace_back());
    }
    ok = ok && Take(body, pos, count);
    for (std::uint32_t i = 0; ok && i < count; ++i) {
        ok = takeBytes(image.saved.emplace_back());
    }
    if (!ok || pos != body.size()) {
        return refuse("es ist beschädigt (sein Inhalt passt nicht zu seinem Aufbau)");
    }
    result.image = std::move(image);
    return result;
}

// -1 for a file that is not there.
std::int64_t CurrentSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return -1;
        }
        throw IoError(errno, path);
    }
    return static_cast<std::int64_t>(st.st_size);
}

std::string ReadRange(const std::string& path, std::int64_t offset, std::int64_t length) {
    const std::optional<File> f = OpenExistingFile(path, O_RDONLY);
    if (!f) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    bytes.resize(f->ReadUpTo(offset, bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace

const std::string& PathOf(const LogPaths& log, LogFile file) {
    switch (file) {
        case LogFile::Qso:
            return log.logPath;
        case LogFile::Index:
            return log.lidPath;
        case LogFile::Master:
            break;
    }
    return log.stdPath;
}

std::string JournalPathOf(const LogPaths& log) { return StemOf(log) + ".JNL"; }
std::string LockPathOf(const LogPaths& log) { return StemOf(log) + ".LCK"; }

void WriteJournal(const std::string& path, const JournalImage& image) {
    std::string body(kMagic, kMagicSize);
    Put(body, std::uint64_t{0});  // the length, filled in below
    Put(body, static_cast<std::uint16_t>(image.logName.size()));
    body += image.logName;
    for (const auto size : image.oldSizes) {
        Put(body, size);
    }
    Put(body, static_cast<std::uint32_t>(image.anchors.size()));
    for (const auto& a : image.anchors) {
        Put(body, static_cast<std::uint8_t>(a.file));
        Put(body, a.offset);
        Put(body, a.length);
        Put(body, a.sum);
    }
    const auto putBytes = [&](const auto& entry) {
        Put(body, static_cast<std::uint8_t>(entry.file));
        Put(body, entry.offset);
        Put(body, static_cast<std::uint32_t>(entry.bytes.size()));
        body += entry.bytes;
    };
    Put(body, static_cast<std::uint32_t>(image.heads.size()));
    for (const auto& h : image.heads) {
        putBytes(h);
    }
    Put(body, static_cast<std::uint32_t>(image.saved.size()));
    for (const auto& s : image.saved) {
        putBytes(s);
    }
    const std::uint64_t length = body.size() + sizeof(std::uint64_t);
    std::memcpy(body.data() + kMagicSize, &length, sizeof length);
    Put(body, Checksum(body));
    // (2) Exclusive: a journal already there belongs to a change not yet undone, and replacing
    // it would make that change permanent.
    File out = CreateNewFile(path);
    out.Write(body);
    out.Flush();
    out.Close();
    SyncDirectoryOf(path);
}

void IdentifyLog(const LogPaths& log, JournalImage& image) {
    image.logName = FileNameOf(StemOf(log));
    image.anchors.clear();
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        const auto file = static_cast<LogFile>(f);
        const std::int64_t old = image.oldSizes[f];
        if (old <= 0) {
            continue;
        }
        std::int64_t lo = old;
        std::int64_t hi = 0;
        for (const auto& s : image.saved) {
            if (s.file == file) {
                lo = std::min(lo, s.offset);
                hi = std::max(hi, s.offset + static_cast<std::int64_t>(s.bytes.size()));
            }
        }
        for (const auto& h : image.heads) {
            if (h.file == file) {
                lo = std::min(lo, h.offset);
            }
        }
        std::vector<std::pair<std::int64_t, std::int64_t>> stretches;
        if (lo > 0) {
            stretches.emplace_back(std::max<std::int64_t>(0, lo - kAnchorBytes), lo);
        }
        if (hi > 0 && hi < old) {
            stretches.emplace_back(hi, std::min(old, hi + kAnchorBytes));
        }
        for (const auto& [from, to] : stretches) {
            const std::string bytes = ReadRange(PathOf(log, file), from, to - from);
            image.anchors.push_back({file, from, static_cast<std::uint32_t>(bytes.size()),
                                     Checksum(bytes)});
        }
    }
}

std::string MismatchWithLog(const LogPaths& log, const JournalImage& image) {
    const std::string name = FileNameOf(StemOf(log));
    if (!EqualsIgnoreCaseAscii(image.logName, name)) {
        return Text("es gehört zum Log ") + image.logName;
    }
    std::array<std::int64_t, kLogFileCount> sizes{};
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        const std::string& path = PathOf(log, static_cast<LogFile>(f));
        sizes[f] = CurrentSize(path);
        const std::int64_t old = image.oldSizes[f];
        if (old < 0) {
            continue;
        }
        if (sizes[f] < 0) {
            return FileNameOf(path) + Text(" fehlt, war vor der Änderung aber da");
        }
        // A change cuts at most a partial record off the end.
        if (sizes[f] < old - old % kRecordSize[f]) {
            return FileNameOf(path) + Text(" ist mit " + std::to_string(sizes[f]) +
                                           " Bytes kürzer als vor der Änderung (" +
                                           std::to_string(old) + " Bytes)");
        }
    }
    for (const auto& a : image.anchors) {
        const std::string& path = PathOf(log, a.file);
        const auto f = static_cast<std::size_t>(a.file);
        const std::string bytes =
            a.length <= kAnchorBytes && a.offset + a.length <= sizes[f]
                ? ReadRange(path, a.offset, a.length)
                : std::string();
        if (bytes.size() != a.length || Checksum(bytes) != a.sum) {
            return FileNameOf(path) + Text(" enthält ab Byte " + std::to_string(a.offset) +
                                           " andere Daten als vor der Änderung");
        }
    }
    for (const auto& h : image.heads) {
        const auto f = static_cast<std::size_t>(h.file);
        const std::string& path = PathOf(log, h.file);
        // Bytes a rollback cut short already put back are the old ones, not the change's.
        const std::int64_t from = std::max({h.offset, image.oldSizes[f], std::int64_t{0}});
        const std::int64_t to =
            std::min(sizes[f], h.offset + static_cast<std::int64_t>(h.bytes.size()));
        if (from >= to) {
            continue;
        }
        const std::string bytes = ReadRange(path, from, to - from);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            // Zeros are what a power cut leaves of a write that never reached the disk.
            const char wanted = h.bytes[static_cast<std::size_t>(from - h.offset) + k];
            if (bytes[k] != wanted && bytes[k] != '\0') {
                return FileNameOf(path) + Text(" enthält ab Byte " + std::to_string(from) +
                                               " nicht die Daten der Änderung");
            }
        }
    }
    return {};
}

JournalRefusedError::JournalRefusedError(const std::string& journalPath, const std::string& reason)
    : KestrelError(Text("Das Journal \u201e") + journalPath +
                   Text("\u201c wird nicht angewendet: ") + reason + ".") {
    AddLine(Text("Das Log bleibt, wie es ist, und kann erst wieder geändert werden, wenn das "
                 "Journal beiseitegelegt ist."));
}

JournalRead ReadJournal(const std::string& path) {
    JournalRead result;
    std::optional<std::string> content = ReadWholeFile(path, kMaxJournalSize);
    if (!content) {
        return result;
    }
    result.exists = true;
    Parsed parsed = Parse(*content);
    result.image = std::move(parsed.image);
    result.refusal = std::move(parsed.refusal);
    return result;
}

void RollBack(const LogPaths& log, const JournalImage& image) {
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        const auto file = static_cast<LogFile>(f);
        const std::string& path = PathOf(log, file);
        const std::int64_t oldSize = image.oldSizes[f];
        if (oldSize < 0) {
            RemoveFile(path);
            continue;
        }
        bool created = false;
        File out = OpenOrCreateFile(path, created);
        out.Truncate(oldSize);
        for (const auto& s : image.saved) {
            if (s.file == file) {
                out.WriteAt(s.offset, s.bytes.data(), s.bytes.size());
            }
        }
        out.Flush();
        out.Close();
    }
    SyncDirectoryOf(log.logPath);
}

void RemoveJournal(const std::string& path) {
    RemoveFile(path);
    SyncDirectoryOf(path);
}

std::string ChangeOutcomeLine(bool rolledBack) {
    return Cp1252FromUtf8(rolledBack ? "Das Log blieb unverändert."
                                     : "Das Log wird beim nächsten Öffnen auf den Stand vor "
                                       "dieser Änderung zurückgesetzt.");
}

Recovery RecoverLogLocked(const LogPaths& log) {
    const std::string path = JournalPathOf(log);
    const JournalRead journal = ReadJournal(path);
    if (!journal.exists) {
        return Recovery::Nothing;
    }
    if (!journal.refusal.empty()) {
        throw JournalRefusedError(path, journal.refusal);
    }
    if (!journal.image) {
        // Its writer died while writing it, before any record file was touched.
        RemoveJournal(path);
        return Recovery::TornJournalRemoved;
    }
    // (5) Applied only to the files it was written for.
    if (std::string why = MismatchWithLog(log, *journal.image); !why.empty()) {
        throw JournalRefusedError(path, why);
    }
    RollBack(log, *journal.image);
    RemoveJournal(path);
    return Recovery::RolledBack;
}

Recovery RecoverLog(const LogPaths& log) {
    // Readers take no lock, so most openings cost one failed look-up and nothing more.
    if (::access(JournalPathOf(log).c_str(), F_OK) != 0) {
        return Recovery::Nothing;
    }
    // (5) Only the lock's holder rolls back: a journal whose writer lives is its writer's.
    const auto lock = LogLock::TryAcquire(log);
    if (!lock) {
        return Recovery::Busy;
    }
    return RecoverLogLocked(log);
}

namespace {

// The journal beside the log when it fits the files; nothing otherwise. Never throws: a
// reader that cannot tell counts what the files hold, as it always did.
std::optional<JournalImage> FittingJournal(const LogPaths& log, bool* torn = nullptr) {
    const std::string path = JournalPathOf(log);
    if (::access(path.c_str(), F_OK) != 0) {
        return std::nullopt;
    }
    try {
        JournalRead journal = ReadJournal(path);
        if (torn != nullptr) {
            *torn = journal.exists && !journal.image && journal.refusal.empty();
        }
        if (journal.image && MismatchWithLog(log, *journal.image).empty()) {
            return std::move(journal.image);
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

std::int64_t CommittedCount(const LogPaths& log, LogFile file, std::int64_t count) {
    // (4) The file's size is taken before the journal is looked for: a journal gone by now
    // belongs to a change committed before that size was taken.
    const auto journal = FittingJournal(log);
    if (!journal) {
        return count;
    }
    const auto f = static_cast<std::size_t>(file);
    const std::int64_t committed = std::max<std::int64_t>(journal->oldSizes[f], 0) / kRecordSize[f];
    return std::min(count, committed);
}

bool ChangePending(const LogPaths& log) {
    bool torn = false;
    return FittingJournal(log, &torn).has_value() || torn;
}

std::string RecoveryMessage(Recovery recovery) {
    switch (recovery) {
        case Recovery::RolledBack:
            return Cp1252FromUtf8(
                "Eine abgebrochene Änderung am Log wurde zurückgenommen; das Log ist auf dem "
                "Stand davor.");
        case Recovery::TornJournalRemoved:
            return Cp1252FromUtf8(
                "Eine abgebrochene Änderung am Log hatte noch nichts geschrieben; das Log ist "
                "unverändert.");
        case Recovery::Nothing:
        case Recovery::Busy:
            break;
    }
    return {};
}

}  // namespace kestrel
