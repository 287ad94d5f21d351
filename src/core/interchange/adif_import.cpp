#include "core/interchange/adif_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/common/text.h"
#include "core/geo/distance.h"
#include "core/interchange/adif_fields.h"
#include "core/interchange/log_snapshot.h"
#include "core/store/log_limits.h"
#include "core/store/log_transaction.h"
#include "core/store/qso_file.h"
#include "core/store/record_file.h"

namespace kestrel {
namespace {

constexpr std::size_t kProgressStep = 256;

// Our own fields by their full names, spelt out so that no look-up builds a name.
static_assert(kAppPrefix == "APP_KESTREL_");

// The fields the conversion reads.
enum Known : std::uint8_t {
    kCall,
    kQsoDate,
    kTimeOn,
    kTimeOff,
    kBand,
    kFreq,
    kMode,
    kSubmode,
    kAppMode,
    kRstSent,
    kRstRcvd,
    kAppLocator,
    kGridsquare,
    kAppMyLocator,
    kMyGridsquare,
    kDistance,
    kAppBearing,
    kAppRemark,
    kComment,
    kCommentIntl,
    kAppInfo,
    kSrxString,
    kSrx,
    kAppInfoMark,
    kAppPortable,
    kAppMobile,
    kQslSent,
    kQslRcvd,
    kName,
    kNameIntl,
    kQth,
    kQthIntl,
    kDarcDok,
    kAppYl,
    kKnownCount
};

constexpr std::array<std::string_view, kKnownCount> kKnownNames = {
    "CALL",           "QSO_DATE",         "TIME_ON",
    "TIME_OFF",       "BAND",             "FREQ",
    "MODE",           "SUBMODE",          "APP_KESTREL_MODE",
    "RST_SENT",       "RST_RCVD",         "APP_KESTREL_LOCATOR",
    "GRIDSQUARE",     "APP_KESTREL_MY_LOCATOR", "MY_GRIDSQUARE",
    "DISTANCE",       "APP_KESTREL_BEARING", "APP_KESTREL_REMARK",
    "COMMENT",        "COMMENT_INTL",     "APP_KESTREL_INFO",
    "SRX_STRING",     "SRX",              "APP_KESTREL_INFOMARK",
    "APP_KESTREL_PORTABLE", "APP_KESTREL_MOBILE", "QSL_SENT",
    "QSL_RCVD",       "NAME",             "NAME_INTL",
    "QTH",            "QTH_INTL",         "DARC_DOK",
    "APP_KESTREL_YL"};

// Where a name may stand in the table of known names: the known names fall on different
// places, so that a field name is compared with one of them at most.
constexpr std::size_t KnownSlot(std::string_view name) {
    return (name.size() * 4 + static_cast<unsigned char>(name.back()) +
            static_cast<unsigned char>(name[name.size() - 2]) * 12u +
            static_cast<unsigned char>(name.front())) &
           255u;
}

constexpr std::array<std::uint8_t, 256> kKnownSlots = [] {
    std::array<std::uint8_t, 256> slots{};
    slots.fill(kKnownCount);
    for (std::size_t i = 0; i < kKnownNames.size(); ++i) {
        if (kKnownNames[i].size() < 3 || slots[KnownSlot(kKnownNames[i])] != kKnownCount) {
            throw "two known field names share a slot";  // stops the compilation
        }
        slots[KnownSlot(kKnownNames[i])] = static_cast<std::uint8_t>(i);
    }
    return slots;
}();

// The known field a name stands for; kKnownCount for any other.
Known KnownOf(std::string_view name) {
    if (name.size() < 3) {
        return kKnownCount;
    }
    const std::uint8_t k = kKnownSlots[KnownSlot(name)];
    return k != kKnownCount && SameBytes(kKnownNames[k], name) ? static_cast<Known>(k)
                                                               : kKnownCount;
}

// The first field of each known name in one record, found in one pass over its fields: the
// conversion asks for over thirty names per record.
class RecordFields {
  public:
    explicit RecordFields(const AdifRecord& r) {
        for (const AdifField& f : r.fields) {
            const Known k = KnownOf(f.name);
            if (k != kKnownCount && slots_[k] == nullptr) {
                slots_[k] = &f.value;
            }
        }
    }
    [[nodiscard]] const std::string_view* Find(Known k) const { return slots_[k]; }
    [[nodiscard]] std::string_view Get(Known k) const {
        return slots_[k] != nullptr ? *slots_[k] : std::string_view();
    }
    // The international field when the file has one, else the plain one.
    [[nodiscard]] std::string_view Preferred(Known name, Known intlName) const {
        return slots_[intlName] != nullptr ? *slots_[intlName] : Get(name);
    }

  private:
    std::array<const std::string_view*, kKnownCount> slots_{};
};


bool IsYes(std::string_view value) {
    const std::string_view v = TrimAscii(value);
    return v.size() == 1 && (v[0] == 'Y' || v[0] == 'y');
}

std::optional<double> ParseNumber(std::string_view text) {
    const std::string_view trimmed = TrimAscii(text);
    // Whole numbers of up to nine digits, as distances and bearings are, come out exactly as
    // from_chars would give them.
    if (!trimmed.empty() && trimmed.size() <= 9 &&
        std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int32_t whole = 0;
        for (const char c : trimmed) {
            whole = whole * 10 + (c - '0');
        }
        return static_cast<double>(whole);
    }
    // A decimal comma is read as a point; only then is the text copied.
    std::string withPoint;
    std::string_view t = trimmed;
    if (trimmed.find(',') != std::string_view::npos) {
        withPoint.assign(trimmed);
        std::replace(withPoint.begin(), withPoint.end(), ',', '.');
        t = withPoint;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::uint16_t ClampToUInt16(double value) {
    if (!(value > 0)) {
        return 0;
    }
    return value >= 65535 ? std::uint16_t{65535} : static_cast<std::uint16_t>(std::lround(value));
}

std::uint16_t WholeNumberText(std::string_view text) {
    const auto v = ParseNumber(text);
    return v ? ClampToUInt16(*v) : std::uint16_t{0};
}

std::string_view MasterCallOf(std::string_view call) {
    return call.substr(0, call.find('/'));
}

// Call, date, start time, band and mode, each followed by a unit separator.
class DuplicateKey {
  public:
    explicit DuplicateKey(const QsoRecord& q) {
        for (const std::string_view part :
             {q.call.View(), q.datum.View(), q.startTime.View(), q.band.View(), q.mode.View()}) {
            std::memcpy(bytes_.data() + size_, part.data(), part.size());
            size_ += part.size();
            bytes_[size_++] = '\x1F';
        }
    }
    [[nodiscard]] std::string_view View() const { return {bytes_.data(), size_}; }

    static constexpr std::size_t kLongest = decltype(QsoRecord::call)::kCapacity +
                                            decltype(QsoRecord::datum)::kCapacity +
                                            decltype(QsoRecord::startTime)::kCapacity +
                                            decltype(QsoRecord::band)::kCapacity +
                                            decltype(QsoRecord::mode)::kCapacity + 5;

  private:
    std::array<char, kLongest> bytes_{};
    std::size_t size_ = 0;
};

// A hash table of short texts (at most N bytes) kept inline, with a value each: the planning
// asks it twice per QSO, for a whole log of them.
template <std::size_t N, typename Value>
class ShortTextMap {
  public:
    explicit ShortTextMap(std::size_t expected) {
        entries_.reserve(expected);
        Rehash(std::max<std::size_t>(16, std::bit_ceil(expected * 2)));
    }

    // Starts loading the slot where key begins its search, for a Find a little later; its
    // hash, for that Find.
    std::uint64_t Prefetch(std::string_view key) const {
        const std::uint64_t hash = Hash(key);
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
        return hash;
    }

    // The value of key, or nullptr and in slot where Insert puts it.
    Value* Find(std::string_view key, std::size_t& slot) { return Find(key, Hash(key), slot); }
    Value* Find(std::string_view key, std::uint64_t hash, std::size_t& slot) {
        slot = SlotOf(key, hash);
        const std::uint32_t at = slots_[slot] & kEntryBits;
        return at == 0 ? nullptr : &entries_[at - 1].value;
    }

    // Adds key, which Find did not find, with its slot from there; the table has not changed
    // since.
    void Insert(std::size_t slot, std::string_view key, const Value& value) {
        const std::uint64_t hash = Hash(key);
        if ((entries_.size() + 1) * 2 > slots_.size()) {
            Rehash(slots_.size() * 2);
            slot = SlotOf(key, hash);
        }
        if (entries_.size() + 1 > kEntryBits) {
            throw std::length_error("too many texts for one table");
        }
        Entry& e = entries_.emplace_back();
        std::memcpy(e.bytes.data(), key.data(), key.size());
        e.size = static_cast<std::uint8_t>(key.size());
        e.value = value;
        slots_[slot] = TagOf(hash) | static_cast<std::uint32_t>(entries_.size());
    }

    // Sets the value of key, added when new.
    void Set(std::string_view key, const Value& value) {
        std::size_t slot = 0;
        if (Value* v = Find(key, slot)) {
            *v = value;
        } else {
            Insert(slot, key, value);
        }
    }

  private:
    struct Entry {
        std::array<char, N> bytes{};
        std::uint8_t size = 0;
        Value value{};
        [[nodiscard]] std::string_view Key() const { return {bytes.data(), size}; }
    };

    static std::uint64_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

    // A slot keeps the top bits of its key's hash beside the entry's position, so that the
    // entries of other keys met on the way are seldom looked at.
    static std::uint32_t TagOf(std::uint64_t hash) {
        return static_cast<std::uint32_t>(hash >> 32) & ~kEntryBits;
    }

    // The slot holding key, or the empty one where it would go.
    [[nodiscard]] std::size_t SlotOf(std::string_view key, std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag = TagOf(hash);
        std::size_t slot = hash & mask;
        while (slots_[slot] != 0 && ((slots_[slot] & ~kEntryBits) != tag ||
                                     !SameBytes(entries_[(slots_[slot] & kEntryBits) - 1].Key(), key))) {
            slot = (slot + 1) & mask;
        }
        return slot;
    }

    void Rehash(std::size_t size) {
        slots_.assign(size, 0);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const std::uint64_t hash = Hash(entries_[i].Key());
            slots_[SlotOf(entries_[i].Key(), hash)] = TagOf(hash) | static_cast<std::uint32_t>(i + 1);
        }
    }

    // Small slots, so that the table stays in the processor's cache as long as it can.
    static constexpr std::uint32_t kEntryBits = (1u << 26) - 1;

    // 0: empty; else the tag and the entry's position + 1
    std::vector<std::uint32_t> slots_;
    std::vector<Entry> entries_;
};

// The four values the main window compares before it asks about the master data.
bool SameMasterData(const MasterRecord& a, const MasterRecord& b) {
    return SameBytes(a.name.View(), b.name.View()) && SameBytes(a.qth.View(), b.qth.View()) &&
           SameBytes(a.dok.View(), b.dok.View()) && a.yl.Get() == b.yl.Get();
}

// What the conversion fills in; q and master start empty.
struct Draft {
    QsoRecord& qso;
    MasterRecord& master;  // name, QTH, DOK, YL, locator, date and time; call and variant later
    std::string& mappedFrom;
};

std::string Shown(std::string_view cp1252) {
    // Appended, not literal + temporary: GCC 12 at -O3 takes that for an overlapping copy.
    std::string quoted(1, '\'');
    quoted += Cp1252ToUtf8(cp1252);
    quoted += '\'';
    return quoted;
}

// Sets a text field of a record just made, whose bytes are all zero still, as
// FixedString::Assign does, without zeroing them once more.
template <std::size_t N>
void SetFresh(FixedString<N>& field, std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    if (n > 0) {
        std::memcpy(field.chars.data(), text.data(), n);
    }
    field.length = static_cast<std::uint8_t>(n);
}

// The QSO an ADIF record stands for, or why Kestrel cannot store it (UTF-8 text).
// False with why set when it cannot; d starts empty.
bool ConvertRecord(const RecordFields& f, const StationSettings& station, const Draft& d,
                   std::string& why) {
    QsoRecord& q = d.qso;
    const std::string_view call = TrimAscii(f.Get(kCall));
    if (call.empty()) {
        why = "CALL fehlt";
        return false;
    }
    if (call.size() > decltype(QsoRecord::call)::kCapacity) {
        why = "Rufzeichen " + Shown(call) + " ist länger als 20 Zeichen";
        return false;
    }
    SetFresh(q.call, call);

    const auto datum = DatumOfAdif(f.Get(kQsoDate));
    if (!datum) {
        why = f.Find(kQsoDate)
                  ? "QSO_DATE " + Shown(f.Get(kQsoDate)) + " ist kein gültiges Datum"
                  : "QSO_DATE fehlt";
        return false;
    }
    const auto timeOn = TimeOfAdif(f.Get(kTimeOn));
    if (!timeOn) {
        why = f.Find(kTimeOn)
                  ? "TIME_ON " + Shown(f.Get(kTimeOn)) + " ist keine gültige Uhrzeit"
                  : "TIME_ON fehlt";
        return false;
    }
    SetQsoDate(q, *datum);
    SetQsoStartTime(q, *timeOn);
    if (const auto timeOff = TimeOfAdif(f.Get(kTimeOff))) {
        SetFresh(q.endTime, *timeOff);
    }

    std::optional<KestrelBand> band;
    if (const std::string_view* b = f.Find(kBand); b != nullptr && !TrimAscii(*b).empty()) {
        band = KestrelBandOfAdif(*b);
        if (!band) {
            why = "Band " + Shown(*b) + " kann Kestrel nicht speichern";
            return false;
        }
    } else if (const std::string_view* freq = f.Find(kFreq);
               freq != nullptr && !TrimAscii(*freq).empty()) {
        const auto mhz = ParseNumber(*freq);
        band = mhz ? KestrelBandOfFrequency(*mhz) : std::nullopt;
        if (!band) {
            why = "Frequenz " + Shown(*freq) + " MHz liegt in keinem Band von Kestrel";
            return false;
        }
    } else {
        why = "weder BAND noch FREQ angegeben";
        return false;
    }
    SetFresh(q.band, band->name);
    q.bandIndex = band->index;

    const KestrelModeResult mode =
        KestrelModeOf(f.Get(kMode), f.Get(kSubmode), f.Get(kAppMode));
    if (!mode.storable) {
        std::string shown(TrimAscii(f.Get(kMode)));
        if (!TrimAscii(f.Get(kSubmode)).empty()) {
            shown += "/" + std::string(TrimAscii(f.Get(kSubmode)));
        }
        why = "Betriebsart " + Shown(shown) + " kann Kestrel nicht speichern";
        return false;
    }
    SetFresh(q.mode, mode.name);
    q.modeIndex = mode.index;
    if (mode.mapped) {
        d.mappedFrom = UpperCaseAscii(TrimAscii(f.Get(kMode)));
        const std::string sub = UpperCaseAscii(TrimAscii(f.Get(kSubmode)));
        if (!sub.empty()) {
            d.mappedFrom = d.mappedFrom.empty() ? sub : d.mappedFrom + "/" + sub;
        }
    }

    SetFresh(q.rstSent, TrimAscii(f.Get(kRstSent)));
    SetFresh(q.rstReceived, TrimAscii(f.Get(kRstRcvd)));
    const std::string_view* appLocator = f.Find(kAppLocator);
    SetFresh(q.locator, TrimAscii(appLocator ? std::string_view(*appLocator) : f.Get(kGridsquare)));
    if (const std::string_view* own = f.Find(kAppMyLocator)) {
        SetFresh(q.ownLocator, TrimAscii(*own));
    } else if (const std::string_view* grid = f.Find(kMyGridsquare)) {
        SetFresh(q.ownLocator, TrimAscii(*grid));
    } else {
        SetFresh(q.ownLocator, station.myLocator);
    }

    // Kestrel's own files always carry the bearing, and leave DISTANCE out for 0 km; other
    // files get both from the locators, as the main window would show them.
    const std::string_view* distance = f.Find(kDistance);
    const std::string_view* bearing = f.Find(kAppBearing);
    if (distance == nullptr || bearing == nullptr) {
        const DistanceBearingTexts computed =
            DistanceAndBearingText(q.ownLocator.View(), q.locator.View(), 0);
        if (distance == nullptr && bearing == nullptr) {
            q.qrb = WholeNumberText(computed.distance);
        }
        if (bearing == nullptr) {
            q.winkel = WholeNumberText(computed.bearing);
        }
    }
    if (distance != nullptr) {
        q.qrb = WholeNumberText(*distance);
    }
    if (bearing != nullptr) {
        q.winkel = WholeNumberText(*bearing);
    }

    if (const std::string_view* remark = f.Find(kAppRemark)) {
        SetFresh(q.bemerkung, *remark);
    } else {
        SetFresh(q.bemerkung, f.Preferred(kComment, kCommentIntl));
    }
    if (const std::string_view* info = f.Find(kAppInfo)) {
        SetFresh(q.infoText, *info);
    } else if (const std::string_view* srx = f.Find(kSrxString)) {
        // A contest log's received exchange is what Kestrel's info text holds in a contest.
        SetFresh(q.infoText, TrimAscii(*srx));
    } else {
        SetFresh(q.infoText, TrimAscii(f.Get(kSrx)));
    }
    q.infoMark.Set(IsYes(f.Get(kAppInfoMark)));
    q.portable.Set(IsYes(f.Get(kAppPortable)));
    q.mobile.Set(IsYes(f.Get(kAppMobile)));
    q.qslAn.Set(IsYes(f.Get(kQslSent)));
    const std::string_view rcvd = TrimAscii(f.Get(kQslRcvd));
    q.qslAb.Set(IsYes(rcvd) || EqualsIgnoreCaseAscii(rcvd, "V"));

    MasterRecord& m = d.master;
    SetFresh(m.name, TrimAscii(f.Preferred(kName, kNameIntl)));
    SetFresh(m.qth, TrimAscii(f.Preferred(kQth, kQthIntl)));
    SetFresh(m.dok, TrimAscii(f.Get(kDarcDok)));
    m.yl.Set(IsYes(f.Get(kAppYl)));
    SetFresh(m.locator, q.locator.View());
    SetFresh(m.datum, q.datum.View());
    SetFresh(m.startTime, q.startTime.View());
    SetFresh(m.call, MasterCallOf(q.call.View()));
    return true;
}

// Whether the conversion stores the text of this field: the fields it reads text from, each
// unless a field it prefers is there.
bool IsStoredText(const AdifRecord& r, std::string_view name) {
    static constexpr std::string_view kAlways[] = {
        "CALL",     "RST_SENT",        "RST_RCVD",          "DARC_DOK",
        "NAME_INTL", "QTH_INTL",       "APP_KESTREL_REMARK", "APP_KESTREL_INFO",
        "APP_KESTREL_LOCATOR", "APP_KESTREL_MY_LOCATOR"};
    for (const std::string_view n : kAlways) {
        if (name == n) {
            return true;
        }
    }
    if (name == "NAME" || name == "QTH") {
        return r.Find(name == "NAME" ? "NAME_INTL" : "QTH_INTL") == nullptr;
    }
    if (name == "COMMENT" || name == "COMMENT_INTL") {
        return r.Find("APP_KESTREL_REMARK") == nullptr &&
               (name == "COMMENT_INTL" || r.Find("COMMENT_INTL") == nullptr);
    }
    if (name == "GRIDSQUARE") {
        return r.Find("APP_KESTREL_LOCATOR") == nullptr;
    }
    if (name == "MY_GRIDSQUARE") {
        return r.Find("APP_KESTREL_MY_LOCATOR") == nullptr;
    }
    if (name == "SRX_STRING") {
        return r.Find("APP_KESTREL_INFO") == nullptr;
    }
    if (name == "SRX") {
        return r.Find("APP_KESTREL_INFO") == nullptr && r.Find("SRX_STRING") == nullptr;
    }
    return false;
}

// "U+0142" for each character Windows-1252 has not, so that a line in the log's character
// set can still show the original text exactly.
std::string ShownInCp1252(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = b < 0x80                ? 1
                                   : (b & 0xE0) == 0xC0    ? 2
                                   : (b & 0xF0) == 0xE0    ? 3
                                   : (b & 0xF8) == 0xF0    ? 4
                                                           : 1;
        const std::string_view one = utf8.substr(i, length);
        const bool whole =
            one.size() == length &&
            std::all_of(one.begin() + 1, one.end(),
                        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; });
        if (b >= 0x80 && (length == 1 || !whole)) {
            // Not UTF-8, or a character cut off: the byte itself.
            char code[8];
            std::snprintf(code, sizeof code, "<%02X>", static_cast<unsigned>(b));
            out += code;
            ++i;
            continue;
        }
        const std::string cp1252 = Cp1252FromUtf8(one);
        if (Cp1252ToUtf8(cp1252) == one) {
            out += cp1252;
        } else {
            char32_t cp = length == 1 ? b : b & (0x7F >> length);
            for (std::size_t k = 1; k < one.size(); ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(one[k]) & 0x3F);
            }
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(cp));
            out += code;
        }
        i += length;
    }
    return out;
}

struct LatestVariant {
    std::int32_t masterIndex = 0;
    std::uint8_t variant = 0;
};

// An exchange file of a whole log of 65,536 QSOs stays far below this; a bigger file is
// refused before it is read.
constexpr std::int64_t kMaxAdifFileSize = std::int64_t{1} << 30;

// An exchange file, open for the length of one import and read piece by piece.
class AdifFile : public AdifByteSource {
  public:
    explicit AdifFile(const std::string& path) : path_(path) {
        fd_ = OpenRegularFile(path, O_RDONLY);
        if (fd_ < 0) {
            throw IoError(ENOENT, path);
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || st.st_size > kMaxAdifFileSize) {
            const int err = st.st_size > kMaxAdifFileSize ? EFBIG : errno;
            ::close(fd_);
            throw IoError(err, path);
        }
        size_ = static_cast<std::size_t>(st.st_size);
    }
    AdifFile(const AdifFile&) = delete;
    AdifFile& operator=(const AdifFile&) = delete;
    ~AdifFile() override { ::close(fd_); }

    // Its size when it was opened.
    [[nodiscard]] std::size_t Size() const { return size_; }

    std::size_t ReadAt(std::uint64_t offset, char* data, std::size_t size) override {
        while (true) {
            const ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw IoError(errno, path_);
            }
            // A file that grows meanwhile is read on to its end all the same, up to the limit.
            if (static_cast<std::int64_t>(offset) + n > kMaxAdifFileSize) {
                throw IoError(EFBIG, path_);
            }
            return static_cast<std::size_t>(n);
        }
    }

  private:
    std::string path_;
    int fd_ = -1;
    std::size_t size_ = 0;
};

}  // namespace

namespace {

// Plans the import record by record, in file order.
class Planner {
  public:
    // expectedRecords: about how many records will come; held: how many planned QSOs are held
    // at most before they are handed on (see Pending), 0 for all of them.
    Planner(std::span<const QsoRecord> existingQsos, std::span<const MasterRecord> existingMasters,
            const StationSettings& station, std::size_t expectedRecords, std::size_t held = 0)
        : existingMasters_(existingMasters),
          station_(station),
          seen_(existingQsos.size() + expectedRecords),
          // Stations are far fewer than QSOs; the table grows when a file has more.
          latest_(std::min<std::size_t>(existingQsos.size() + expectedRecords / 8, 1 << 16)) {
        // The planned QSOs and master records for the whole file at once, so that they are
        // not moved while they grow (the room not filled costs nothing).
        plan_.qsos.reserve(held == 0 ? expectedRecords : std::min(expectedRecords, held));
        plan_.masters.reserve(expectedRecords);
        for (const QsoRecord& q : existingQsos) {
            seen_.Set(DuplicateKey(q).View(), true);
            latest_.Set(MasterCallOf(q.call.View()), {q.masterIndex.Get(), q.masterVariant});
        }
    }

    void Add(const AdifRecord& r) {
        ImportSummary& s = plan_.summary;
        const RecordFields fields(r);
        // The QSO is made where it is kept; a record that does not become one takes it back.
        QsoRecord& q = plan_.qsos.emplace_back();
        master_ = MasterRecord{};
        mappedFrom_.clear();
        why_.clear();
        if (!ConvertRecord(fields, station_, Draft{q, master_, mappedFrom_}, why_)) {
            plan_.qsos.pop_back();
            s.refused.push_back(
                {r.number, std::string(TrimAscii(fields.Get(kCall))), Cp1252FromUtf8(why_)});
            return;
        }
        // The duplicate table is large: its slot is on the way while the station's latest
        // master record is looked up (which changes nothing yet).
        const DuplicateKey key(q);
        const std::uint64_t keyHash = seen_.Prefetch(key.View());
        const std::string_view masterCall = master_.call.View();
        std::size_t latestSlot = 0;
        LatestVariant* const found = latest_.Find(masterCall, latestSlot);
        const MasterRecord* previous = found != nullptr ? MasterAt(found->masterIndex) : nullptr;
        const bool sameMaster = previous != nullptr && SameMasterData(*previous, master_);
        std::size_t seenSlot = 0;
        if (seen_.Find(key.View(), keyHash, seenSlot) != nullptr) {
            plan_.qsos.pop_back();
            ++s.duplicates;
            return;
        }
        LatestVariant use;
        if (sameMaster) {
            use = *found;
        } else {
            const std::uint8_t last = found != nullptr ? found->variant : 0;
            if (last == 255) {
                std::string call = q.call.Str();
                plan_.qsos.pop_back();
                s.refused.push_back({r.number, std::move(call),
                                     Cp1252FromUtf8("die Station hat schon 255 Stammdaten-"
                                                    "Varianten, mehr fasst der Datensatz nicht")});
                return;
            }
            use.variant = static_cast<std::uint8_t>(last + 1);
            use.masterIndex =
                static_cast<std::int32_t>(existingMasters_.size() + plan_.masters.size());
            master_.variant = use.variant;
            plan_.masters.push_back(master_);
        }
        seen_.Insert(seenSlot, key.View(), true);
        if (found != nullptr) {
            *found = use;
        } else {
            latest_.Insert(latestSlot, masterCall, use);
        }
        q.masterIndex = use.masterIndex;
        q.masterVariant = use.variant;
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

    // The plan, after the last of these records; problems: what the reader could not read.
    // Its QSOs are those not handed on yet; the summary counts all of them.
    ImportPlan Finish(std::size_t records, std::vector<std::string> problems) {
        ImportSummary& s = plan_.summary;
        s.records = records;
        s.readProblems = std::move(problems);
        s.imported = handedOn_ + plan_.qsos.size();
        s.newMasters = plan_.masters.size();
        return std::move(plan_);
    }

    // The QSOs planned and not handed on yet, and the master records new since the last
    // hand-on; HandedOn forgets the QSOs (the masters stay for comparing).
    [[nodiscard]] std::span<const QsoRecord> Pending() const { return plan_.qsos; }
    [[nodiscard]] std::span<const MasterRecord> NewMasters() const {
        return std::span<const MasterRecord>(plan_.masters).subspan(mastersHandedOn_);
    }
    void HandedOn() {
        handedOn_ += plan_.qsos.size();
        plan_.qsos.clear();
        mastersHandedOn_ = plan_.masters.size();
    }
    // QSOs and master records planned so far.
    [[nodiscard]] std::size_t QsoCount() const { return handedOn_ + plan_.qsos.size(); }
    [[nodiscard]] std::size_t MasterCount() const { return plan_.masters.size(); }

  private:
    const MasterRecord* MasterAt(std::int32_t index) const {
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

    std::span<const MasterRecord> existingMasters_;
    const StationSettings& station_;
    ImportPlan plan_;
    ShortTextMap<DuplicateKey::kLongest, bool> seen_;
    ShortTextMap<decltype(QsoRecord::call)::kCapacity, LatestVariant> latest_;
    MasterRecord master_{};
    std::string mappedFrom_;
    std::string why_;
    std::size_t handedOn_ = 0;
    std::size_t mastersHandedOn_ = 0;
};

ImportPlan Cancelled(std::size_t records) {
    ImportPlan cancelled;
    cancelled.summary.records = records;
    cancelled.summary.cancelled = true;
    return cancelled;
}

}  // namespace

ImportPlan PlanAdifImport(const AdifDocument& doc, std::span<const QsoRecord> existingQsos,
                          std::span<const MasterRecord> existingMasters,
                          const StationSettings& station, const ImportProgress& progress) {
    const std::size_t total = doc.records.size();
    Planner planner(existingQsos, existingMasters, station, total);
    for (std::size_t i = 0; i < total; ++i) {
        if (progress && i % kProgressStep == 0 && !progress(i, total)) {
            return Cancelled(total);
        }
        planner.Add(doc.records[i]);
    }
    ImportPlan plan = planner.Finish(total, doc.problems);
    if (progress) {
        progress(total, total);
    }
    return plan;
}

namespace {

// Whether qsos QSOs and masters master records fit into a log holding qsoCount and
// masterCount; the error that says why not.
std::optional<LimitError> LimitPassed(std::int64_t qsoCount, std::int64_t masterCount,
                                      std::size_t qsos, std::size_t masters) {
    if (qsoCount + static_cast<std::int64_t>(qsos) > kMaxRecordsPerFile) {
        return LimitError(Cp1252FromUtf8(
            "Der Import passt nicht ins Log: es fasst höchstens 65536 QSOs, enthält " +
            std::to_string(qsoCount) + " und es kämen " + std::to_string(qsos) +
            " hinzu. Es wurde nichts importiert."));
    }
    if (masterCount + static_cast<std::int64_t>(masters) > kMaxRecordsPerFile) {
        return LimitError(Cp1252FromUtf8(
            "Der Import passt nicht ins Log: die Stammdaten fassen höchstens 65536 Datensätze, "
            "enthalten " +
            std::to_string(masterCount) + " und es kämen " + std::to_string(masters) +
            " hinzu. Es wurde nichts importiert."));
    }
    return std::nullopt;
}

// Appends the plan inside a change that already holds the log's lock.
void CommitPlan(LogTransaction& change, const ImportPlan& plan) {
    if (plan.qsos.empty()) {
        return;
    }
    const std::int64_t qsoCount = change.QsoCount();
    const std::int64_t masterCount = change.MasterCount();
    if (auto limit = LimitPassed(qsoCount, masterCount, plan.qsos.size(), plan.masters.size())) {
        throw std::move(*limit);
    }
    // The plan numbered its new master records from the count it was given; a log that
    // changed since would get QSOs pointing at the wrong stations.
    for (const QsoRecord& q : plan.qsos) {
        if (q.masterIndex.Get() >= masterCount + static_cast<std::int64_t>(plan.masters.size())) {
            throw LimitError(Cp1252FromUtf8(
                "Das Log hat sich seit dem Lesen geändert. Es wurde nichts importiert."));
        }
    }
    // One change: after a failure, a killed process or a power cut the log holds all of the
    // import or none of it.
    change.AppendMasters(plan.masters);
    change.AppendQsos(plan.qsos);
    change.Commit();
}

}  // namespace

void CommitImport(const LogPaths& log, const ImportPlan& plan) {
    if (plan.qsos.empty()) {
        return;
    }
    LogTransaction change(log);
    CommitPlan(change, plan);
}

namespace {

// Counts the records of a file, for the progress shown while they are planned.
class RecordCounter : public AdifRecordSink {
  public:
    bool Take(const AdifRecord& /*record*/) override {
        ++count;
        return true;
    }
    [[nodiscard]] bool CanStartOver() const override { return true; }
    void StartOver() override { count = 0; }
    std::size_t count = 0;
};

std::size_t& WriteAheadQsos() {
    // A megabyte of QSOs.
    static std::size_t qsos = 2048;
    return qsos;
}

// Plans each record as the reader completes it, so that a whole log's file is never held as
// records: their fields would take more memory than the file itself. The planned QSOs go into
// the log's files whenever a few thousand have come (see WriteAhead), so that neither are
// they all held.
class PlanningSink : public AdifRecordSink {
  public:
    // makePlanner: a planner for the import from its first record on.
    PlanningSink(std::function<Planner()> makePlanner, LogTransaction& change,
                 const ImportProgress& progress, std::size_t total)
        : makePlanner_(std::move(makePlanner)),
          planner_(makePlanner_()),
          change_(change),
          progress_(progress),
          total_(total),
          qsoCount_(change.QsoCount()),
          masterCount_(change.MasterCount()) {}

    bool Take(const AdifRecord& record) override {
        if (progress_ && count % kProgressStep == 0 && !progress_(count, total_)) {
            cancelled = true;
            return false;
        }
        planner_->Add(record);
        ++count;
        if (planner_->Pending().size() >= WriteAheadQsos()) {
            WriteAhead();
        }
        return true;
    }

    [[nodiscard]] bool CanStartOver() const override { return true; }
    void StartOver() override {
        // What was written ahead goes; should that fail, the next opening of the log takes it
        // back, and nothing more may be written before.
        if (!change_.RollBackWrittenAhead()) {
            throw KestrelError(ChangeOutcomeLine(false));
        }
        planner_.emplace(makePlanner_());
        count = 0;
        passed_ = false;
    }

    [[nodiscard]] Planner& Plan() { return *planner_; }
    // The log's counts before the import.
    [[nodiscard]] std::int64_t QsoCount() const { return qsoCount_; }
    [[nodiscard]] std::int64_t MasterCount() const { return masterCount_; }

    std::size_t count = 0;
    bool cancelled = false;

  private:
    // Appends what is planned so far to the log's files, inside the change: all of the import
    // or none of it stays, as when it is written at the end. An import that has passed a limit
    // writes nothing more; it is refused at the end, when its size is known for the message.
    void WriteAhead() {
        if (!passed_ && LimitPassed(qsoCount_, masterCount_, planner_->QsoCount(),
                                    planner_->MasterCount())) {
            passed_ = true;
        }
        if (!passed_) {
            change_.AppendMasters(planner_->NewMasters());
            change_.AppendQsos(planner_->Pending());
            change_.WriteAhead();
        }
        planner_->HandedOn();
    }

    std::function<Planner()> makePlanner_;
    std::optional<Planner> planner_;
    LogTransaction& change_;
    const ImportProgress& progress_;
    std::size_t total_;
    std::int64_t qsoCount_;
    std::int64_t masterCount_;
    bool passed_ = false;
};

// Records of a file, kept so that the reader can go on while they are planned: a reader hands
// on each record's fields for the one call only, so the fields are copied, and their texts too
// but for those in the piece of the file the record was read from (see Add).
class RecordBatch {
  public:
    // Whether the batch is worth handing over: enough records that handing it costs nothing
    // beside them, few enough that the planning starts soon after the reading.
    [[nodiscard]] bool Full() const { return records_.size() >= 512 || bytes_ >= kChunk; }

    // Adds a record whose texts in record.source stay where they are until the batch is done
    // with (see AdifRecordSink::Reusing): only the others are copied.
    void Add(const AdifRecord& r) {
        const std::size_t first = fieldCount_;
        AdifField* const out = FieldRoom(r.fields.size());
        const auto from = reinterpret_cast<std::uintptr_t>(r.source.data());
        const std::size_t size = r.source.size();
        const auto keep = [&](std::string_view text) {
            const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(text.data()) - from;
            return at <= size && text.size() <= size - at ? text : Copy(text);
        };
        for (std::size_t i = 0; i < r.fields.size(); ++i) {
            out[i] = {keep(r.fields[i].name), keep(r.fields[i].value)};
        }
        records_.push_back({r.number, first, r.fields.size(), r.changed});
    }

    // Hands the records to sink in order; false when the sink stopped the reading.
    bool HandTo(AdifRecordSink& sink) {
        for (Entry& e : records_) {
            record_.number = e.number;
            record_.fields = std::span<const AdifField>(fields_.get() + e.first, e.count);
            record_.changed.swap(e.changed);
            if (!sink.Take(record_)) {
                return false;
            }
        }
        return true;
    }

    // Empty again, keeping the room of the texts.
    void Clear() {
        fieldCount_ = 0;
        records_.clear();
        large_.clear();
        chunk_ = 0;
        free_ = chunks_.empty() ? nullptr : chunks_.front().get();
        left_ = chunks_.empty() ? 0 : kChunk;
        bytes_ = 0;
        startOverAfter = false;
        last = false;
    }

    // The sink starts over after these records (see AdifRecordSink::StartOver).
    bool startOverAfter = false;
    // No records follow these.
    bool last = false;

  private:
    static constexpr std::size_t kChunk = std::size_t{256} << 10;

    struct Entry {
        std::size_t number;
        std::size_t first;  // in fields_
        std::size_t count;
        std::vector<AdifChangedText> changed;
    };

    std::string_view Copy(std::string_view text) {
        if (text.empty()) {
            return {};
        }
        char* to = Room(text.size());
        std::memcpy(to, text.data(), text.size());
        return {to, text.size()};
    }

    // Room for count more fields.
    AdifField* FieldRoom(std::size_t count) {
        if (fieldCount_ + count > fieldRoom_) {
            const std::size_t room = std::max(fieldRoom_ * 2, fieldCount_ + count + 4096);
            auto more = std::make_unique_for_overwrite<AdifField[]>(room);
            std::copy(fields_.get(), fields_.get() + fieldCount_, more.get());
            fields_ = std::move(more);
            fieldRoom_ = room;
        }
        AdifField* const at = fields_.get() + fieldCount_;
        fieldCount_ += count;
        return at;
    }

    char* Room(std::size_t size) {
        bytes_ += size;
        if (size > kChunk / 4) {
            return large_.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
        }
        if (size > left_) {
            if (free_ != nullptr) {
                ++chunk_;
            }
            if (chunk_ == chunks_.size()) {
                chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
            }
            free_ = chunks_[chunk_].get();
            left_ = kChunk;
        }
        char* at = free_;
        free_ += size;
        left_ -= size;
        return at;
    }

    std::vector<std::unique_ptr<char[]>> chunks_;  // of kChunk bytes
    std::vector<std::unique_ptr<char[]>> large_;   // a long text each
    std::size_t chunk_ = 0;                        // the one being filled
    char* free_ = nullptr;
    std::size_t left_ = 0;
    std::size_t bytes_ = 0;
    // The fields of the records, filled without being cleared first.
    std::unique_ptr<AdifField[]> fields_;
    std::size_t fieldCount_ = 0;
    std::size_t fieldRoom_ = 0;
    std::vector<Entry> records_;
    AdifRecord record_;
};

// The batches between the reading thread and the planning one: the reader fills one while the
// planner takes the records of another, and the others wait, filled or empty, so that neither
// waits for the other as long as both keep pace over a write-ahead (the planner writes in
// bursts).
class BatchHandover {
  public:
    BatchHandover() {
        for (auto& b : batches_) {
            b = std::make_unique<RecordBatch>();
            free_[freeCount_++] = b.get();
        }
    }

    // An empty batch for the reader; nullptr once the planner has stopped.
    RecordBatch* Empty() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopped_ || freeCount_ > 0; });
        return stopped_ ? nullptr : free_[--freeCount_];
    }
    // A filled batch, to the planner.
    void Pass(RecordBatch* batch) {
        {
            const std::lock_guard lock(mutex_);
            ready_[(readyFirst_ + readyCount_++) % kBatches] = batch;
        }
        changed_.notify_all();
    }
    // The next filled batch, for the planner.
    RecordBatch* Next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return readyCount_ > 0; });
        RecordBatch* batch = ready_[readyFirst_];
        readyFirst_ = (readyFirst_ + 1) % kBatches;
        --readyCount_;
        return batch;
    }
    // A batch the planner is done with, back to the reader.
    void Done(RecordBatch* batch) {
        batch->Clear();
        {
            const std::lock_guard lock(mutex_);
            free_[freeCount_++] = batch;
            ++done_;
        }
        changed_.notify_all();
    }
    // Waits until the planner is done with the batches passed up to the count-th (from 1),
    // or has stopped.
    void AwaitDone(std::uint64_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || done_ >= count; });
    }
    // The planner takes no more: the reader stops at its next batch.
    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

  private:
    static constexpr std::size_t kBatches = 8;
    std::array<std::unique_ptr<RecordBatch>, kBatches> batches_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<RecordBatch*, kBatches> free_{};
    std::size_t freeCount_ = 0;
    std::array<RecordBatch*, kBatches> ready_{};
    std::size_t readyFirst_ = 0;
    std::size_t readyCount_ = 0;
    std::uint64_t done_ = 0;  // batches, in the order passed
    bool stopped_ = false;
};

// The reading thread's sink: fills batches and passes them on.
class BatchingSink : public AdifRecordSink {
  public:
    BatchingSink(BatchHandover& handover, bool canStartOver)
        : handover_(handover), canStartOver_(canStartOver), batch_(handover.Empty()) {}

    bool Take(const AdifRecord& record) override {
        if (batch_ == nullptr) {
            return false;
        }
        batch_->Add(record);
        if (record.source.data() != lastSource_ && !record.source.empty()) {
            lastKept_ = &KeptFrom(record.source.data());
            lastSource_ = record.source.data();
        }
        if (lastKept_ != nullptr) {
            *lastKept_ = passed_ + 1;
        }
        if (batch_->Full()) {
            Pass();
        }
        return batch_ != nullptr;
    }
    void Reusing(std::string_view text) override {
        const auto kept = std::find_if(kept_.begin(), kept_.end(),
                                       [&](const Kept& k) { return k.source == text.data(); });
        if (kept == kept_.end()) {
            return;
        }
        const std::uint64_t last = kept->lastBatch;
        kept_.erase(kept);
        lastSource_ = nullptr;
        lastKept_ = nullptr;
        if (last > passed_ && batch_ != nullptr) {
            Pass();
        }
        handover_.AwaitDone(last);
    }
    [[nodiscard]] bool CanStartOver() const override { return canStartOver_; }
    void StartOver() override {
        if (batch_ != nullptr) {
            batch_->startOverAfter = true;
            Pass();
        }
    }
    // The reading is over, done or failed: the last batch goes to the planner. Allocates
    // nothing, so that the planner always learns that the reading ended.
    void Finish() noexcept {
        if (batch_ != nullptr) {
            batch_->last = true;
            handover_.Pass(batch_);
            batch_ = nullptr;
        }
    }

  private:
    // The texts records were read from, each with the last batch (counted from 1 in the order
    // passed) that holds records pointing into it.
    struct Kept {
        const char* source;
        std::uint64_t lastBatch;
    };

    std::uint64_t& KeptFrom(const char* source) {
        for (Kept& k : kept_) {
            if (k.source == source) {
                return k.lastBatch;
            }
        }
        return kept_.push_back({source, 0}), kept_.back().lastBatch;
    }

    void Pass() {
        handover_.Pass(batch_);
        ++passed_;
        batch_ = handover_.Empty();
    }

    BatchHandover& handover_;
    bool canStartOver_;
    RecordBatch* batch_;
    std::uint64_t passed_ = 0;
    std::vector<Kept> kept_;
    // The entry of the text the last record came from.
    const char* lastSource_ = nullptr;
    std::uint64_t* lastKept_ = nullptr;
};

// Reads with read on a thread of its own, a few batches of records ahead, while the calling
// thread hands them to sink: the parsing of the file and the planning and writing of the import
// each get a processor core. The sink sees the same calls in the same order as from read itself,
// all of them on the calling thread; what read throws is thrown here after the records it
// read before. Whatever happens, the thread has ended when this returns or throws.
template <typename Read>
AdifDocument ReadAhead(const Read& read, AdifRecordSink& sink) {
    BatchHandover handover;
    BatchingSink batching(handover, sink.CanStartOver());
    AdifDocument doc;
    std::exception_ptr failure;
    struct Reader {
        BatchHandover& handover;
        std::thread thread;
        ~Reader() {
            if (thread.joinable()) {
                handover.Stop();
                thread.join();
            }
        }
    } reader{handover, {}};
    try {
        reader.thread = std::thread([&] {
            try {
                doc = read(batching);
            } catch (...) {
                failure = std::current_exception();
            }
            batching.Finish();
        });
    } catch (const std::system_error&) {
        // No thread to be had: read here, one record after the other.
        return read(sink);
    }
    while (true) {
        RecordBatch* batch = handover.Next();
        const bool go = batch->HandTo(sink);
        const bool startOver = batch->startOverAfter;
        const bool last = batch->last;
        handover.Done(batch);
        if (!go) {
            // The sink stopped the reading: the reader's results after that point are none
            // of the sink's business, and neither is a failure of its reading on.
            handover.Stop();
            reader.thread.join();
            return doc;
        }
        if (startOver) {
            sink.StartOver();
        }
        if (last) {
            break;
        }
    }
    reader.thread.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return doc;
}

// read: hands the records of the file to a sink, as ReadAdifRecords does; size: the file's.
template <typename Read>
ImportSummary ImportContent(const LogPaths& log, const StationSettings& station, const Read& read,
                            std::size_t size, const ImportProgress& progress) {
    RefuseWithoutOwnCall(station.myCall);
    // The lock is held from reading the log to the last write, so the duplicates and master
    // variants are judged against what another station logged up to this moment.
    LogTransaction change(log);
    const std::vector<QsoRecord> qsos = ReadAllQsos(log);
    const std::vector<MasterRecord> masters = ReadAllMasters(log);
    // The progress needs the number of records before the first is planned: one reading
    // more, only when someone watches.
    std::size_t total = 0;
    if (progress) {
        RecordCounter counter;
        read(counter);
        total = counter.count;
    }
    // A record takes a hundred bytes of a file at the very least, and no log holds more
    // QSOs than a file may hold records.
    const std::size_t expected =
        std::min<std::size_t>(size / 100 + 1, static_cast<std::size_t>(kMaxRecordsPerFile));
    PlanningSink sink(
        [&] { return Planner(qsos, masters, station, expected, WriteAheadQsos()); }, change,
        progress, total);
    AdifDocument doc;
    try {
        doc = ReadAhead(read, sink);
    } catch (KestrelError& e) {
        // The file failed to read on (what was written ahead is taken back, as when the change
        // ends without Commit); a log not put back is said, a log as before needs no word.
        if (!change.RollBackWrittenAhead()) {
            e.AddLine(ChangeOutcomeLine(false));
        }
        throw;
    }
    Planner& planner = sink.Plan();
    if (sink.cancelled) {
        // Whatever was written ahead goes again; should that fail, the next opening of the
        // log takes it back, before anyone can write to it.
        change.RollBackWrittenAhead();
        return std::move(Cancelled(total).summary);
    }
    const std::size_t mastersWritten = planner.MasterCount() - planner.NewMasters().size();
    ImportPlan plan = planner.Finish(sink.count, std::move(doc.problems));
    if (progress) {
        progress(sink.count, sink.count);
    }
    if (plan.summary.imported == 0) {
        return std::move(plan.summary);
    }
    if (auto limit = LimitPassed(sink.QsoCount(), sink.MasterCount(), plan.summary.imported,
                                 plan.summary.newMasters)) {
        if (!change.RollBackWrittenAhead()) {
            limit->AddLine(ChangeOutcomeLine(false));
        }
        throw std::move(*limit);
    }
    // One change: after a failure, a killed process or a power cut the log holds all of the
    // import or none of it.
    change.AppendMasters(std::span<const MasterRecord>(plan.masters).subspan(mastersWritten));
    change.AppendQsos(plan.qsos);
    change.Commit();
    return std::move(plan.summary);
}

}  // namespace

std::size_t SetImportWriteAhead(std::size_t qsos) {
    return std::exchange(WriteAheadQsos(), std::max<std::size_t>(qsos, 1));
}

ImportSummary ImportAdif(const LogPaths& log, const StationSettings& station,
                         std::string_view content, const ImportProgress& progress) {
    const auto read = [content](AdifRecordSink& sink) { return ReadAdifRecords(content, sink); };
    return ImportContent(log, station, read, content.size(), progress);
}

ImportSummary ImportAdifFrom(const LogPaths& log, const StationSettings& station,
                             AdifByteSource& source, std::size_t size,
                             const ImportProgress& progress) {
    const auto read = [&source](AdifRecordSink& sink) { return ReadAdifRecords(source, sink); };
    return ImportContent(log, station, read, size, progress);
}

ImportSummary ImportAdifFile(const LogPaths& log, const StationSettings& station,
                             const std::string& path, const ImportProgress& progress) {
    AdifFile file(path);
    return ImportAdifFrom(log, station, file, file.Size(), progress);
}

std::vector<std::string> FormatImportSummary(const ImportSummary& s) {
    std::vector<std::string> lines;
    if (s.cancelled) {
        lines.push_back("Import abgebrochen: es wurde nichts importiert.");
    } else {
        lines.push_back("Importiert: " + std::to_string(s.imported) + " von " +
                        std::to_string(s.records) + " QSOs, " + std::to_string(s.newMasters) +
                        " neue Stammdatensätze");
        lines.push_back("Übersprungen (schon im Log oder doppelt in der Datei): " +
                        std::to_string(s.duplicates));
        lines.push_back("Abgewiesen: " + std::to_string(s.refused.size()));
        for (const auto& [from, count] : s.mappedModes) {
            lines.push_back("Betriebsart " + from +
                            " als Digi übernommen: " + std::to_string(count));
        }
    }
    for (std::string& line : lines) {
        line = Cp1252FromUtf8(line);
    }
    if (!s.cancelled && !s.changedTexts.empty()) {
        lines.push_back(Cp1252FromUtf8(
            "An den Zeichensatz des Logs (Windows-1252) angepasst, nicht darstellbare Zeichen "
            "als \"?\" gespeichert: " +
            std::to_string(s.changedTexts.size()) + " Texte"));
        for (const ImportTextChange& c : s.changedTexts) {
            lines.push_back(Cp1252FromUtf8("  Datensatz " + std::to_string(c.recordNumber)) +
                            " (" + c.call + "), " + c.field + ": '" + c.stored +
                            Cp1252FromUtf8("' statt '") + ShownInCp1252(c.original) + "'");
        }
    }
    if (!s.cancelled) {
        for (const ImportRefusal& r : s.refused) {
            lines.push_back(Cp1252FromUtf8("  Datensatz " + std::to_string(r.recordNumber)) +
                            (r.call.empty() ? std::string() : " (" + r.call + ")") + ": " +
                            r.reason);
        }
    }
    for (const std::string& p : s.readProblems) {
        lines.push_back(Cp1252FromUtf8("Hinweis: ") + p);
    }
    return lines;
}

}  // namespace kestrel
