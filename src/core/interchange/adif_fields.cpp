#include "core/interchange/adif_fields.h"

#include <array>
#include <chrono>
#include <cstring>

#include "core/common/bands.h"
#include "core/common/text.h"

namespace kestrel {
namespace {

struct BandEdge {
    std::string_view kestrel;
    std::string_view adif;
    double lowMhz;
    double highMhz;
};

// In the order of Kestrel's band list, VHF first, then short wave: the position is the index.
constexpr std::array<BandEdge, 18> kBandEdges = {{
    {"6m", "6m", 50, 54},
    {"2m", "2m", 144, 148},
    {"70cm", "70cm", 420, 450},
    {"23cm", "23cm", 1240, 1300},
    {"13cm", "13cm", 2300, 2450},
    {"9cm", "9cm", 3300, 3500},
    {"6cm", "6cm", 5650, 5925},
    {"3cm", "3cm", 10000, 10500},
    {"1.5cm", "1.25cm", 24000, 24250},
    {"160m", "160m", 1.8, 2.0},
    {"80m", "80m", 3.5, 4.0},
    {"40m", "40m", 7.0, 7.3},
    {"30m", "30m", 10.1, 10.15},
    {"20m", "20m", 14.0, 14.35},
    {"17m", "17m", 18.068, 18.168},
    {"15m", "15m", 21.0, 21.45},
    {"12m", "12m", 24.89, 24.99},
    {"10m", "10m", 28.0, 29.7},
}};

static_assert(kVhfBands.size() + kShortWaveBands.size() == kBandEdges.size());

KestrelBand BandAt(std::size_t i) {
    return {kBandEdges[i].kestrel, static_cast<std::uint8_t>(i)};
}

std::uint8_t ModeIndex(std::string_view name) {
    for (std::size_t i = 0; i < kModeTable.size(); ++i) {
        if (kModeTable[i] == name) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return static_cast<std::uint8_t>(kModeTable.size() - 1);
}

KestrelModeResult Stored(std::string_view name, bool mapped = false) {
    return {true, name, ModeIndex(name), mapped};
}

// ADIF modes (and the older single-word forms of submodes) that are data modes Kestrel keeps
// as "Digi". Voice modes such as AM or DIGITALVOICE are not in here: filing them as "Digi"
// would change what the contact was.
constexpr std::array<std::string_view, 44> kDataModes = {
    "MFSK",     "FT8",    "FT4",    "FST4",   "FST4W",  "JT65",  "JT9",    "JT4",   "JT44",
    "JT6M",     "Q65",    "QRA64",  "MSK144", "FSK441", "ISCAT", "WSPR",   "JS8",   "OLIVIA",
    "CONTESTI", "DOMINO", "HELL",   "THOR",   "THRB",   "MT63",  "OPERA",  "ROS",   "PSK",
    "PSK63",    "PSK125", "QPSK31", "PAC",    "PAX",    "CHIP",  "CLO",    "PSK2K", "Q15",
    "T10",      "V4",     "VOI",    "WINMOR", "ARDOP",  "FSK",   "MFSK16", "DIGI"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int Digits(std::string_view text, std::size_t pos, std::size_t count) {
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool AllDigits(std::string_view text) {
    for (const char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

bool IsCalendarDay(int year, int month, int day) {
    using namespace std::chrono;
    return year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                          std::chrono::day{static_cast<unsigned>(day)}}
        .ok();
}

}  // namespace

std::optional<std::string_view> AdifBandOf(std::string_view kestrelBand) {
    for (const BandEdge& b : kBandEdges) {
        if (b.kestrel == kestrelBand) {
            return b.adif;
        }
    }
    return std::nullopt;
}

std::optional<KestrelBand> KestrelBandOfAdif(std::string_view adifBand) {
    const std::string_view band = TrimAscii(adifBand);
    for (std::size_t i = 0; i < kBandEdges.size(); ++i) {
        if (EqualsIgnoreCaseAscii(kBandEdges[i].adif, band)) {
            return BandAt(i);
        }
    }
    return std::nullopt;
}

std::optional<KestrelBand> KestrelBandOfFrequency(double megahertz) {
    for (std::size_t i = 0; i < kBandEdges.size(); ++i) {
        if (megahertz >= kBandEdges[i].lowMhz && megahertz <= kBandEdges[i].highMhz) {
            return BandAt(i);
        }
    }
    return std::nullopt;
}

std::optional<KestrelBand> KestrelBandByName(std::string_view name) {
    for (std::size_t i = 0; i < kBandEdges.size(); ++i) {
        if (EqualsIgnoreCaseAscii(kBandEdges[i].kestrel, name)) {
            return BandAt(i);
        }
    }
    return std::nullopt;
}

std::optional<AdifMode> AdifModeOf(std::string_view kestrelMode) {
    if (kestrelMode == "SSB")
        return AdifMode{"SSB", "", ""};
    if (kestrelMode == "CW")
        return AdifMode{"CW", "", ""};
    if (kestrelMode == "FM")
        return AdifMode{"FM", "", ""};
    if (kestrelMode == "PSK31")
        return AdifMode{"PSK", "PSK31", ""};
    // ADIF has no mode that means "some data mode"; MFSK is the nearest family, and our own
    // field brings it back as "Digi" rather than as a guess.
    if (kestrelMode == "Digi")
        return AdifMode{"MFSK", "", "Digi"};
    if (kestrelMode == "RTTY")
        return AdifMode{"RTTY", "", ""};
    if (kestrelMode == "Packet")
        return AdifMode{"PKT", "", ""};
    if (kestrelMode == "SSTV")
        return AdifMode{"SSTV", "", ""};
    if (kestrelMode == "ATV")
        return AdifMode{"ATV", "", ""};
    if (kestrelMode.empty())
        return AdifMode{"", "", ""};
    return std::nullopt;
}

KestrelModeResult KestrelModeOf(std::string_view mode, std::string_view submode,
                                std::string_view appMode) {
    const std::string_view app = TrimAscii(appMode);
    if (!app.empty()) {
        for (const std::string_view m : kModeTable) {
            if (!m.empty() && m == app) {
                return Stored(m);
            }
        }
    }
    const std::string m = UpperCaseAscii(TrimAscii(mode));
    const std::string s = UpperCaseAscii(TrimAscii(submode));
    if (m.empty() && s.empty()) {
        return Stored("");
    }
    if (m == "SSB" || m == "USB" || m == "LSB")
        return Stored("SSB");
    if (m == "CW")
        return Stored("CW");
    if (m == "FM")
        return Stored("FM");
    if (m == "RTTY")
        return Stored("RTTY");
    if (m == "PKT" || m == "PACKET")
        return Stored("Packet");
    if (m == "SSTV")
        return Stored("SSTV");
    if (m == "ATV")
        return Stored("ATV");
    if (m == "PSK31" || (m == "PSK" && s == "PSK31"))
        return Stored("PSK31");
    for (const std::string_view data : kDataModes) {
        if (m == data || (m.empty() && s == data)) {
            return Stored("Digi", true);
        }
    }
    return {};
}

std::optional<CivilDate> ParseDatum(std::string_view datum) {
    if (datum.size() != 10 || datum[2] != '.' || datum[5] != '.' || !IsDigit(datum[0]) ||
        !IsDigit(datum[1]) || !IsDigit(datum[3]) || !IsDigit(datum[4]) ||
        !AllDigits(datum.substr(6))) {
        return std::nullopt;
    }
    const CivilDate date{Digits(datum, 6, 4), Digits(datum, 3, 2), Digits(datum, 0, 2)};
    if (!IsCalendarDay(date.year, date.month, date.day)) {
        return std::nullopt;
    }
    return date;
}

bool IsWellFormedTime(std::string_view time) {
    return time.size() == 5 && time[2] == ':' && AllDigits(time.substr(0, 2)) &&
           AllDigits(time.substr(3)) && Digits(time, 0, 2) < 24 && Digits(time, 3, 2) < 60;
}

std::optional<std::string> AdifDateOf(std::string_view datum) {
    if (!ParseDatum(datum)) {
        return std::nullopt;
    }
    std::string out;
    out.append(datum.substr(6, 4)).append(datum.substr(3, 2)).append(datum.substr(0, 2));
    return out;
}

std::optional<std::string> AdifTimeOf(std::string_view time) {
    if (!IsWellFormedTime(time)) {
        return std::nullopt;
    }
    std::string out;
    out.append(time.substr(0, 2)).append(time.substr(3, 2));
    return out;
}

std::optional<std::string> DatumOfAdif(std::string_view adifDate) {
    const std::string_view d = TrimAscii(adifDate);
    if (d.size() != 8 || !AllDigits(d) ||
        !IsCalendarDay(Digits(d, 0, 4), Digits(d, 4, 2), Digits(d, 6, 2))) {
        return std::nullopt;
    }
    std::string out;
    out.append(d.substr(6, 2))
        .append(".")
        .append(d.substr(4, 2))
        .append(".")
        .append(d.substr(0, 4));
    return out;
}

std::optional<std::string> TimeOfAdif(std::string_view adifTime) {
    const std::string_view t = TrimAscii(adifTime);
    if ((t.size() != 4 && t.size() != 6) || !AllDigits(t) || Digits(t, 0, 2) > 23 ||
        Digits(t, 2, 2) > 59 || (t.size() == 6 && Digits(t, 4, 2) > 59)) {
        return std::nullopt;
    }
    std::string out;
    out.append(t.substr(0, 2)).append(":").append(t.substr(2, 2));
    return out;
}

std::string AsciiOf(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    AppendAscii(out, cp1252);
    return out;
}

bool IsPrintableAscii(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F) {
            return false;
        }
    }
    return true;
}

void AppendAscii(std::string& out, std::string_view cp1252) {
    // Bytes 0xC0 to 0xFF of Windows-1252 (Latin-1) by their base letter; "" where a special
    // rule below applies or there is no letter.
    static constexpr std::string_view kLatin1Base =
        "AAAAAAACEEEEIIII"   // C0-CF (C4 Ä, C6 Æ handled below)
        "DNOOOOO?OUUUUYTs"   // D0-DF (D6 Ö, D7 ×, DC Ü, DF ß handled below)
        "aaaaaaaceeeeiiii"   // E0-EF
        "dnooooo?ouuuuyty";  // F0-FF
    for (const char c : cp1252) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out.push_back(c);
            continue;
        }
        switch (b) {
            case 0xC4:
                out += "Ae";
                continue;
            case 0xD6:
                out += "Oe";
                continue;
            case 0xDC:
                out += "Ue";
                continue;
            case 0xE4:
                out += "ae";
                continue;
            case 0xF6:
                out += "oe";
                continue;
            case 0xFC:
                out += "ue";
                continue;
            case 0xDF:
                out += "ss";
                continue;
            case 0xC6:
                out += "AE";
                continue;
            case 0xE6:
                out += "ae";
                continue;
            case 0x8C:
                out += "OE";
                continue;
            case 0x9C:
                out += "oe";
                continue;
            case 0x8A:
                out += "S";
                continue;
            case 0x9A:
                out += "s";
                continue;
            case 0x8E:
                out += "Z";
                continue;
            case 0x9E:
                out += "z";
                continue;
            case 0x9F:
                out += "Y";
                continue;
            default:
                break;
        }
        if (b < 0x20 || b == 0x7F) {
            out.push_back(' ');
        } else if (b >= 0xC0) {
            out.push_back(kLatin1Base[b - 0xC0]);
        } else {
            out.push_back('?');
        }
    }
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII, nearly all of an interchange file, eight bytes at a time.
        while (i + 8 <= bytes.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + i, 8);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            i += 8;
        }
        if (i >= bytes.size()) {
            break;
        }
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t extra = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1Fu;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0Fu;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07u;
        } else {
            return false;
        }
        if (i + extra >= bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(bytes[i + k]);
            if ((cont & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cont & 0x3Fu);
        }
        static constexpr std::array<char32_t, 4> kMinimum = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace kestrel
