#include "core/interchange/import_mapping.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/geo/distance.h"
#include "core/interchange/adif_fields.h"

namespace kestrel {
namespace {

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

std::string Shown(std::string_view cp1252) {
    // Appended, not literal + temporary: GCC 12 at -O3 takes that for an overlapping copy.
    std::string quoted(1, '\'');
    quoted += Cp1252ToUtf8(cp1252);
    quoted += '\'';
    return quoted;
}


}  // namespace

std::string_view MasterCallOf(std::string_view call) {
    return call.substr(0, call.find('/'));
}

namespace {

// Call, date, times, band and mode: what a QSO cannot be filed without.
bool ConvertKey(const RecordFields& f, const ConvertedRecord& d, std::string& why) {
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
    q.call = call;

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
        q.endTime = *timeOff;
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
    q.band = band->name;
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
    q.mode = mode.name;
    q.modeIndex = mode.index;
    if (mode.mapped) {
        d.mappedFrom = UpperCaseAscii(TrimAscii(f.Get(kMode)));
        const std::string sub = UpperCaseAscii(TrimAscii(f.Get(kSubmode)));
        if (!sub.empty()) {
            d.mappedFrom = d.mappedFrom.empty() ? sub : d.mappedFrom + "/" + sub;
        }
    }
    return true;
}

// Reports, locators, distance and bearing, texts and marks.
void ConvertDetails(const RecordFields& f, const StationSettings& station, QsoRecord& q) {

    q.rstSent = TrimAscii(f.Get(kRstSent));
    q.rstReceived = TrimAscii(f.Get(kRstRcvd));
    const std::string_view* appLocator = f.Find(kAppLocator);
    q.locator = TrimAscii(appLocator ? std::string_view(*appLocator) : f.Get(kGridsquare));
    if (const std::string_view* own = f.Find(kAppMyLocator)) {
        q.ownLocator = TrimAscii(*own);
    } else if (const std::string_view* grid = f.Find(kMyGridsquare)) {
        q.ownLocator = TrimAscii(*grid);
    } else {
        q.ownLocator = station.myLocator;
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
        q.bemerkung = *remark;
    } else {
        q.bemerkung = f.Preferred(kComment, kCommentIntl);
    }
    if (const std::string_view* info = f.Find(kAppInfo)) {
        q.infoText = *info;
    } else if (const std::string_view* srx = f.Find(kSrxString)) {
        // A contest log's received exchange is what Kestrel's info text holds in a contest.
        q.infoText = TrimAscii(*srx);
    } else {
        q.infoText = TrimAscii(f.Get(kSrx));
    }
    q.infoMark.Set(IsYes(f.Get(kAppInfoMark)));
    q.portable.Set(IsYes(f.Get(kAppPortable)));
    q.mobile.Set(IsYes(f.Get(kAppMobile)));
    q.qslAn.Set(IsYes(f.Get(kQslSent)));
    const std::string_view rcvd = TrimAscii(f.Get(kQslRcvd));
    q.qslAb.Set(IsYes(rcvd) || EqualsIgnoreCaseAscii(rcvd, "V"));

}

// The station's data as its master record holds them.
void ConvertMaster(const RecordFields& f, const ConvertedRecord& d) {
    const QsoRecord& q = d.qso;
    MasterRecord& m = d.master;
    m.name = TrimAscii(f.Preferred(kName, kNameIntl));
    m.qth = TrimAscii(f.Preferred(kQth, kQthIntl));
    m.dok = TrimAscii(f.Get(kDarcDok));
    m.yl.Set(IsYes(f.Get(kAppYl)));
    m.locator = q.locator.View();
    m.datum = q.datum.View();
    m.startTime = q.startTime.View();
    m.call = MasterCallOf(q.call.View());
}

}  // namespace

bool ConvertAdifRecord(const AdifRecord& record, const StationSettings& station,
                       const ConvertedRecord& out, std::string& why) {
    const RecordFields fields(record);
    if (!ConvertKey(fields, out, why)) {
        return false;
    }
    ConvertDetails(fields, station, out.qso);
    ConvertMaster(fields, out);
    return true;
}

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

}  // namespace kestrel
