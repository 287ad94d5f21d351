#pragma once
// What Kestrel's record fields are in ADIF and back: band and mode names, dates and times,
// and the texts an ADIF file may carry (ASCII in ADI, UTF-8 in ADX).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/datetime.h"
#include "core/common/text.h"

namespace kestrel {

// Values of the ADIF header every export writes.
inline constexpr std::string_view kAdifVersion = "3.1.4";
inline constexpr std::string_view kProgramId = "Kestrel";
inline constexpr std::string_view kProgramVersion = "0.5.0";
// Field names of our own in ADIF: APP_KESTREL_<NAME>.
inline constexpr std::string_view kAppPrefix = "APP_KESTREL_";

// A band of Kestrel's lists: the name the records store and its position (VHF bands 0 to 8,
// short-wave bands 9 to 17, as the band list holds them in KW mode).
struct KestrelBand {
    std::string_view name;
    std::uint8_t index = 0;
};

// Every Kestrel band name has an ADIF band; only "1.5cm" is called "1.25cm" there.
std::optional<std::string_view> AdifBandOf(std::string_view kestrelBand);
// An ADIF band name (any letter case) to Kestrel's band; nullopt for a band Kestrel has not.
std::optional<KestrelBand> KestrelBandOfAdif(std::string_view adifBand);
// The band a frequency in MHz falls in, by the ADIF band edges.
std::optional<KestrelBand> KestrelBandOfFrequency(double megahertz);
// Kestrel's band by its own name (exactly, or in any letter case).
std::optional<KestrelBand> KestrelBandByName(std::string_view name);

struct AdifMode {
    std::string_view mode;     // empty: no MODE field
    std::string_view submode;  // empty: no SUBMODE field
    std::string_view appMode;  // non-empty: written as APP_KESTREL_MODE
};
// nullopt for a text that is not one of Kestrel's ten modes.
std::optional<AdifMode> AdifModeOf(std::string_view kestrelMode);

struct KestrelModeResult {
    bool storable = false;
    std::string_view name;
    std::uint8_t index = 0;
    bool mapped = false;  // an ADIF mode Kestrel has no entry for, filed as "Digi"
};
// MODE/SUBMODE (any letter case) and our own APP_KESTREL_MODE to one of Kestrel's modes.
KestrelModeResult KestrelModeOf(std::string_view mode, std::string_view submode,
                                std::string_view appMode);

// "dd.MM.yyyy" with a real calendar day.
std::optional<CivilDate> ParseDatum(std::string_view datum);
// "hh:mm" with hours 00 to 23 and minutes 00 to 59.
bool IsWellFormedTime(std::string_view time);

// "dd.MM.yyyy" to ADIF "YYYYMMDD"; nullopt when the date is not well-formed.
std::optional<std::string> AdifDateOf(std::string_view datum);
// "hh:mm" to ADIF "HHMM"; nullopt when the time is not well-formed.
std::optional<std::string> AdifTimeOf(std::string_view time);
// ADIF "YYYYMMDD" to "dd.MM.yyyy"; nullopt for anything else.
std::optional<std::string> DatumOfAdif(std::string_view adifDate);
// ADIF "HHMM" or "HHMMSS" to "hh:mm"; nullopt for anything else.
std::optional<std::string> TimeOfAdif(std::string_view adifTime);

// Windows-1252 text to plain ASCII for ADI and the non-international ADX fields: umlauts
// become two letters (ä ae, ß ss), accented Latin letters their base letter, control
// characters a blank, anything else "?".
std::string AsciiOf(std::string_view cp1252);
// The same appended to out.
void AppendAscii(std::string& out, std::string_view cp1252);
// True when AsciiOf would give the text back unchanged (printable ASCII only).
bool IsPrintableAscii(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

}  // namespace kestrel
