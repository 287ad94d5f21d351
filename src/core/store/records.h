#pragma once
// The byte layouts of the log files. Every file that follows these layouts opens in Kestrel,
// and every file Kestrel writes opens in any other reader of them, so sizes and offsets are
// checked at compile time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/common/fixed_string.h"

namespace kestrel {

struct QsoRecord {
    FixedString<20> call;
    FixedString<6> locator;
    Int32Le masterIndex;
    std::uint8_t masterVariant = 0;
    FixedString<10> datum;
    Int32Le dateKey;
    FixedString<8> startTime;
    std::uint8_t padding1 = 0;
    UInt16Le timeKey;
    FixedString<8> endTime;
    FixedString<5> band;
    std::uint8_t bandIndex = 0;
    FixedString<10> mode;
    std::uint8_t modeIndex = 0;
    FixedString<3> rstSent;
    FixedString<3> rstReceived;
    UInt16Le qrb;
    UInt16Le winkel;
    FixedString<20> infoText;
    std::array<std::uint8_t, 31> reserved1{};
    Flag portable;
    Flag mobile;
    Flag qslAn;
    Flag qslAb;
    Flag infoMark;
    FixedString<100> bemerkung;
    FixedString<6> ownLocator;
    std::array<std::uint8_t, 223> reserved2{};
};

static_assert(sizeof(QsoRecord) == 488);
static_assert(offsetof(QsoRecord, call) == 0);
static_assert(offsetof(QsoRecord, locator) == 21);
static_assert(offsetof(QsoRecord, masterIndex) == 28);
static_assert(offsetof(QsoRecord, masterVariant) == 32);
static_assert(offsetof(QsoRecord, datum) == 33);
static_assert(offsetof(QsoRecord, dateKey) == 44);
static_assert(offsetof(QsoRecord, startTime) == 48);
static_assert(offsetof(QsoRecord, padding1) == 57);
static_assert(offsetof(QsoRecord, timeKey) == 58);
static_assert(offsetof(QsoRecord, endTime) == 60);
static_assert(offsetof(QsoRecord, band) == 69);
static_assert(offsetof(QsoRecord, bandIndex) == 75);
static_assert(offsetof(QsoRecord, mode) == 76);
static_assert(offsetof(QsoRecord, modeIndex) == 87);
static_assert(offsetof(QsoRecord, rstSent) == 88);
static_assert(offsetof(QsoRecord, rstReceived) == 92);
static_assert(offsetof(QsoRecord, qrb) == 96);
static_assert(offsetof(QsoRecord, winkel) == 98);
static_assert(offsetof(QsoRecord, infoText) == 100);
static_assert(offsetof(QsoRecord, reserved1) == 121);
static_assert(offsetof(QsoRecord, portable) == 152);
static_assert(offsetof(QsoRecord, mobile) == 153);
static_assert(offsetof(QsoRecord, qslAn) == 154);
static_assert(offsetof(QsoRecord, qslAb) == 155);
static_assert(offsetof(QsoRecord, infoMark) == 156);
static_assert(offsetof(QsoRecord, bemerkung) == 157);
static_assert(offsetof(QsoRecord, ownLocator) == 258);
static_assert(offsetof(QsoRecord, reserved2) == 265);

struct LogIndexRecord {
    FixedString<10> call;
    std::uint8_t padding1 = 0;
    Int32Le recordNumber;
    Int32Le masterIndex;
    Int32Le dateKey;
    Int32Le timeKey;
};

static_assert(sizeof(LogIndexRecord) == 28);
static_assert(offsetof(LogIndexRecord, call) == 0);
static_assert(offsetof(LogIndexRecord, padding1) == 11);
static_assert(offsetof(LogIndexRecord, recordNumber) == 12);
static_assert(offsetof(LogIndexRecord, masterIndex) == 16);
static_assert(offsetof(LogIndexRecord, dateKey) == 20);
static_assert(offsetof(LogIndexRecord, timeKey) == 24);

struct MasterRecord {
    FixedString<20> call;
    FixedString<40> name;
    FixedString<40> qth;
    FixedString<6> locator;
    FixedString<10> dok;
    std::uint8_t variant = 0;
    Flag yl;
    FixedString<10> datum;
    FixedString<8> startTime;
    std::array<std::uint8_t, 431> reserved{};
};

static_assert(sizeof(MasterRecord) == 574);
static_assert(offsetof(MasterRecord, call) == 0);
static_assert(offsetof(MasterRecord, name) == 21);
static_assert(offsetof(MasterRecord, qth) == 62);
static_assert(offsetof(MasterRecord, locator) == 103);
static_assert(offsetof(MasterRecord, dok) == 110);
static_assert(offsetof(MasterRecord, variant) == 121);
static_assert(offsetof(MasterRecord, yl) == 122);
static_assert(offsetof(MasterRecord, datum) == 123);
static_assert(offsetof(MasterRecord, startTime) == 134);
static_assert(offsetof(MasterRecord, reserved) == 143);

// The records are copied to and from the files byte for byte.
static_assert(std::is_trivially_copyable_v<QsoRecord>);
static_assert(std::is_trivially_copyable_v<LogIndexRecord>);
static_assert(std::is_trivially_copyable_v<MasterRecord>);
static_assert(std::is_standard_layout_v<QsoRecord>);

// yyyymmdd from the characters of "dd.MM.yyyy". Characters are not checked: a non-digit
// contributes its code difference, as it always has in these files. Missing characters of a
// shorter text count as "0", so a short date can never read beyond its text.
std::int32_t DateKeyOf(std::string_view datum);

// hhmm from characters 1, 2, 4 and 5 of "hh:mm" (the third is not checked). Throws
// ConvertError when one of them is not a decimal digit or the text is shorter than five.
std::uint16_t TimeKeyOf(std::string_view startTime);

// Sets datum/startTime together with their keys, as every writer of a QSO must.
void SetQsoDate(QsoRecord& rec, std::string_view datum);
void SetQsoStartTime(QsoRecord& rec, std::string_view startTime);

}  // namespace kestrel
