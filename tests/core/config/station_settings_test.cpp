#include <gtest/gtest.h>

#include "core/config/station_settings.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::TempBaseDir;
using test::WriteBytes;

TEST(StationSettingsLoad, EmptyFileGivesTheDefaults) {
    TempBaseDir dir;
    WriteBytes(dir.Path() / "Kestrel.ini", "");
    const LoadedSettings loaded = LoadStationSettings(dir.Base());
    ASSERT_TRUE(loaded.fileExisted);
    const StationSettings& s = loaded.settings;
    EXPECT_EQ(s.myCall, "XX9XX");
    EXPECT_EQ(s.myDok, "Z00");
    EXPECT_EQ(s.myLocator, "JN58AA");
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.land, "");
    EXPECT_TRUE(s.mapLine);
    EXPECT_FALSE(s.kwMode || s.autoLog || s.autoQsl || s.mapPoint || s.mapLocator);
    EXPECT_EQ(s.utc, -1);
    EXPECT_EQ(BuildLogPaths(dir.Base(), s.myCall).logPath, dir.Base() + "Log/XX9XX.LOG");
    EXPECT_EQ(HomeLocator(s.myLocator), "JN58AA");
}

TEST(StationSettingsLoad, MissingFileLeavesEverythingEmpty) {
    TempBaseDir dir;
    const LoadedSettings loaded = LoadStationSettings(dir.Base());
    EXPECT_FALSE(loaded.fileExisted);
    EXPECT_EQ(loaded.settings.myCall, "");
    EXPECT_FALSE(loaded.settings.mapLine);
    EXPECT_EQ(loaded.settings.utc, 0);
    const LogPaths paths = BuildLogPaths(dir.Base(), loaded.settings.myCall);
    EXPECT_EQ(paths.logPath, dir.Base() + "Log/.LOG");
    EXPECT_EQ(paths.sidPath, dir.Base() + "Log/.SID");
}

TEST(StationSettingsLoad, ValuesCutAndTheLocatorFoundUnderTheCall) {
    TempBaseDir dir;
    const std::string longCall = "DL1ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // 29 characters
    WriteBytes(dir.Path() / "Kestrel.ini",
               "[General]\nMyCall=" + longCall + "\nUTC=abc\n[Personal]\nName=" +
                   std::string(100, 'n') + "\n[Logs]\n" + longCall.substr(0, 20) +
                   "=JO62QM12\n[Modes]\nKWMode=1\nMapLine=0\n");
    const StationSettings s = LoadStationSettings(dir.Base()).settings;
    EXPECT_EQ(s.myCall, longCall);
    EXPECT_EQ(s.name.size(), 80u);
    EXPECT_EQ(s.myLocator, "JO62QM12");  // shown whole
    EXPECT_EQ(HomeLocator(s.myLocator), "JO62QM");
    EXPECT_EQ(s.utc, -1);  // not a number: the default
    EXPECT_TRUE(s.kwMode);
    EXPECT_FALSE(s.mapLine);
}

TEST(StationSettingsLoad, LogPathsFromTheCall) {
    TempBaseDir dir;
    const LogPaths p = BuildLogPaths(dir.Base(), "EA8/DL1ABC/P");
    EXPECT_EQ(p.logPath, dir.Base() + "Log/EA8-DL1ABC-P.LOG");
    EXPECT_EQ(p.lidPath, dir.Base() + "Log/EA8-DL1ABC-P.LID");
    EXPECT_EQ(p.stdPath, dir.Base() + "Log/EA8-DL1ABC-P.STD");
    EXPECT_EQ(p.sidPath, dir.Base() + "Log/EA8-DL1ABC-P.SID");
}

}  // namespace
}  // namespace kestrel
