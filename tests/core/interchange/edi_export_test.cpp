// The EDI contest log of one band over a time range.

#include <gtest/gtest.h>

#include <cmath>

#include "core/common/codepage.h"
#include "core/geo/distance.h"
#include "core/interchange/edi_export.h"
#include "core/interchange/interchange_error.h"
#include "log_builder.h"

namespace kestrel {
namespace {

using test::MakeMaster;
using test::MakeQso;
using test::QsoSpec;

std::string Km(const char* other) {
    return std::to_string(
        static_cast<long>(std::floor(DistanceAndBearing("JO62QM", other).distanceKm)));
}
std::string Points(const char* other) {
    return std::to_string(std::stol(Km(other)) + 1);
}

struct ContestLog {
    ContestLog() {
        station.myCall = "dl9xyz";
        station.myDok = "Z99";
        station.myLocator = "JO62QM";
        station.name = "Max Mustermann";
        station.strasse = "Weg 1";
        station.ort = "Berlin";
        station.land = "Deutschland";
        const auto add = [this](const char* call, const char* datum, const char* time, int band,
                                int mode, const char* locator, const char* dok, const char* info) {
            QsoSpec s;
            s.call = call;
            s.datum = datum;
            s.time = time;
            s.bandIndex = band;
            s.modeIndex = mode;
            s.locator = locator;
            s.info = info;
            s.remark = "Contest: Aktivitätscontest";
            masters.push_back(MakeMaster(s, {"", "", dok, false}, 1));
            qsos.push_back(MakeQso(s, static_cast<std::int32_t>(masters.size() - 1), 1));
        };
        add("DL1ABC", "06.05.2026", "18:59", 1, 0, "JO62QN", "D01", "1");  // before range
        add("DL1ABC", "06.05.2026", "19:00", 1, 0, "JO62QN", "D01", "Nr 12");
        add("OK1XYZ", "06.05.2026", "19:10", 1, 1, "JO70FD", "", "");
        add("DL2DEF/P", "06.05.2026", "19:20", 2, 0, "JO42AB", "B05", "");  // 70cm
        add("DL1ABC", "06.05.2026", "19:30", 1, 2, "JO62QN", "D01", "15");
        add("DL3GHI", "06.05.2026", "20:45", 1, 4, "JO62RM", "D01", "0042");
    }
    StationSettings station;
    std::vector<QsoRecord> qsos;
    std::vector<MasterRecord> masters;
};

std::optional<std::string> Country(std::string_view call) {
    if (call.starts_with("DL"))
        return "Deutschland";
    if (call.starts_with("OK"))
        return "Tschechien";
    return std::nullopt;
}

TEST(EdiExport, OneBandInTheRange) {
    const ContestLog log;
    EdiOptions options;
    options.band = "2m";
    options.from = ParseEdiDateTime("06.05.2026 19:00", false);
    options.to = ParseEdiDateTime("06.05.2026", true);
    const EdiExport e = BuildEdiExport(log.qsos, log.masters, log.station, options, Country);
    const std::string total = std::to_string(
        std::stol(Points("JO62QN")) + std::stol(Points("JO70FD")) + std::stol(Points("JO62RM")));
    EXPECT_EQ(Cp1252ToUtf8(e.content),
              "[REG1TEST;1]\r\nTName=Aktivitätscontest\r\nTDate=20260506;20260506\r\n"
              "PCall=DL9XYZ\r\nPWWLo=JO62QM\r\nPExch=Z99\r\nPAdr1=\r\nPAdr2=\r\nPSect=\r\n"
              "PBand=144 MHz\r\nPClub=\r\nRName=Max Mustermann\r\nRCall=DL9XYZ\r\n"
              "RAdr1=Weg 1\r\nRAdr2=\r\nRPoCo=\r\nRCity=Berlin\r\nRCoun=Deutschland\r\nRPhon=\r\n"
              "RHBBS=\r\nMOpe1=\r\nMOpe2=\r\nSTXEq=\r\nSPowe=\r\nSRXEq=\r\nSAnte=\r\nSAntH=\r\n"
              "CQSOs=3;1\r\nCQSOP=" +
                  total +
                  "\r\nCWWLs=2;0;1\r\nCWWLB=0\r\nCExcs=1;0;1\r\n"
                  "CExcB=0\r\nCDXCs=2;0;1\r\nCDXCB=0\r\nCToSc=" +
                  total +
                  "\r\n"
                  "CODXC=OK1XYZ;JO70FD;" +
                  Km("JO70FD") +
                  "\r\n[Remarks]\r\n[QSORecords;4]\r\n"
                  "260506;1900;DL1ABC;1;59;001;57;012;D01;JO62QN;" +
                  Points("JO62QN") +
                  ";N;N;N;\r\n"
                  "260506;1910;OK1XYZ;2;59;002;57;;;JO70FD;" +
                  Points("JO70FD") +
                  ";;N;N;\r\n"
                  "260506;1930;DL1ABC;6;59;003;57;015;D01;JO62QN;0;;;;D\r\n"
                  "260506;2045;DL3GHI;0;59;004;57;0042;D01;JO62RM;" +
                  Points("JO62RM") + ";;;;\r\n");
    EXPECT_EQ(e.qsoCount, 4u);
    EXPECT_EQ(e.duplicates, 1u);
}

TEST(EdiExport, RefusesWhatCannotBeAContestLog) {
    const ContestLog log;
    EdiOptions options;
    options.band = "23cm";
    EXPECT_THROW(BuildEdiExport(log.qsos, log.masters, log.station, options, Country),
                 InterchangeError);
    options.band = "20m";
    EXPECT_THROW(BuildEdiExport(log.qsos, log.masters, log.station, options, Country),
                 InterchangeError);
    options.band = "70CM";
    EXPECT_EQ(BuildEdiExport(log.qsos, log.masters, log.station, options, Country).qsoCount, 1u);
}

TEST(EdiExport, DateTimeLimits) {
    EXPECT_EQ(ParseEdiDateTime("06.05.2026", false), 202605060000);
    EXPECT_EQ(ParseEdiDateTime("06.05.2026", true), 202605062359);
    EXPECT_EQ(ParseEdiDateTime("06.05.2026 07:30", true), 202605060730);
    for (const char* bad : {"6.5.2026", "06.05.2026 7:30", "06.05.2026T07:30", "31.04.2026", ""}) {
        EXPECT_EQ(ParseEdiDateTime(bad, false), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace kestrel
