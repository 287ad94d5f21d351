#pragma once
// The band and mode lists. Records store both a name and its position in these lists.

#include <array>
#include <string_view>

namespace kestrel {

inline constexpr std::array<std::string_view, 9> kVhfBands = {
    "6m", "2m", "70cm", "23cm", "13cm", "9cm", "6cm", "3cm", "1.5cm"};

inline constexpr std::array<std::string_view, 9> kShortWaveBands = {
    "160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m"};

// The tenth entry is empty and selectable.
inline constexpr std::array<std::string_view, 10> kModeTable = {
    "SSB", "CW", "FM", "PSK31", "Digi", "RTTY", "Packet", "SSTV", "ATV", ""};

inline constexpr int kModeSsb = 0;
inline constexpr int kModeCw = 1;
inline constexpr int kModeFm = 2;

}  // namespace kestrel
