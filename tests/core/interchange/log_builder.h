#pragma once
// Builds logs for the interchange tests the way the main window files its saves: a master
// record per station variant, then the QSO and its index entry.

#include <string>
#include <string_view>

#include "core/common/bands.h"
#include "core/common/codepage.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"

namespace kestrel::test {

struct QsoSpec {
    std::string call;
    std::string datum = "01.05.2026";
    std::string time = "12:00";
    std::string endTime = "12:03";
    int bandIndex = 1;  // 2m
    int modeIndex = 0;  // SSB
    std::string locator;
    std::string rstSent = "59";
    std::string rstReceived = "57";
    int qrb = 0;
    int winkel = 0;
    std::string info;
    bool infoMark = false;
    bool portable = false;
    bool mobile = false;
    bool qslAn = false;
    bool qslAb = false;
    std::string remark;
    std::string ownLocator = "JO62QM";
};

struct MasterSpec {
    std::string name;
    std::string qth;
    std::string dok;
    bool yl = false;
};

inline std::string_view BandName(int index) {
    return index < 9 ? kVhfBands[static_cast<std::size_t>(index)]
                     : kShortWaveBands[static_cast<std::size_t>(index - 9)];
}

inline QsoRecord MakeQso(const QsoSpec& s, std::int32_t masterIndex, std::uint8_t variant) {
    QsoRecord q{};
    q.call = s.call;
    q.locator = s.locator;
    q.masterIndex = masterIndex;
    q.masterVariant = variant;
    SetQsoDate(q, s.datum);
    SetQsoStartTime(q, s.time);
    q.endTime = s.endTime;
    q.band = BandName(s.bandIndex);
    q.bandIndex = static_cast<std::uint8_t>(s.bandIndex);
    q.mode = kModeTable[static_cast<std::size_t>(s.modeIndex)];
    q.modeIndex = static_cast<std::uint8_t>(s.modeIndex);
    q.rstSent = s.rstSent;
    q.rstReceived = s.rstReceived;
    q.qrb = static_cast<std::uint16_t>(s.qrb);
    q.winkel = static_cast<std::uint16_t>(s.winkel);
    q.infoText = Cp1252FromUtf8(s.info);
    q.infoMark.Set(s.infoMark);
    q.portable.Set(s.portable);
    q.mobile.Set(s.mobile);
    q.qslAn.Set(s.qslAn);
    q.qslAb.Set(s.qslAb);
    q.bemerkung = Cp1252FromUtf8(s.remark);
    q.ownLocator = s.ownLocator;
    return q;
}

inline MasterRecord MakeMaster(const QsoSpec& s, const MasterSpec& m, std::uint8_t variant) {
    MasterRecord r{};
    r.call = std::string_view(s.call).substr(0, s.call.find('/'));
    r.name = Cp1252FromUtf8(m.name);
    r.qth = Cp1252FromUtf8(m.qth);
    r.dok = m.dok;
    r.locator = s.locator;
    r.variant = variant;
    r.yl.Set(m.yl);
    r.datum = s.datum;
    r.startTime = s.time;
    return r;
}

}  // namespace kestrel::test
