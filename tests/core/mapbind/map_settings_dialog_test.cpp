// The map settings dialog: what it shows on opening and what its accept writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/common/errors.h"
#include "core/mapbind/map_settings_dialog.h"
#include "support/temp_dir.h"

namespace kestrel::test {
namespace {

struct OpenCase {
    bool mapLine, mapPoint, mapLocator;
    bool radioButton1, radioButton2, checkBox1;
};

TEST(KartenEinstellungen, OpensWithTheStoredFlags) {
    const OpenCase cases[] = {
        // first start without settings file: neither option selected
        {false, false, false, false, false, false},
        {true, false, true, true, false, true},
        {false, true, false, false, true, false},
        // a hand-edited file with both: one group can show one, the point option is set last
        {true, true, true, false, true, true},
    };
    for (const OpenCase& c : cases) {
        StationSettings s;
        s.mapLine = c.mapLine;
        s.mapPoint = c.mapPoint;
        s.mapLocator = c.mapLocator;
        const KartenEinstellungen d = OpenKartenEinstellungen(s);
        SCOPED_TRACE(testing::Message() << c.mapLine << c.mapPoint << c.mapLocator);
        EXPECT_EQ(d.radioButton1, c.radioButton1);
        EXPECT_EQ(d.radioButton2, c.radioButton2);
        EXPECT_EQ(d.checkBox1, c.checkBox1);
    }
}

TEST(KartenEinstellungen, AcceptWritesTheThreeKeysInOrderAndKeepsTheRest) {
    TempDir dir;
    const auto path = dir.Path() / "Kestrel.ini";
    WriteBytes(path, "; Handarbeit\r\n[Modes]\r\nKWMode=1\r\nmapline=1\r\n");
    IniFile ini(path.string());
    StationSettings s;
    s.mapLine = true;
    KartenEinstellungen d = OpenKartenEinstellungen(s);
    d.radioButton1 = false;
    d.radioButton2 = true;
    d.checkBox1 = true;

    AcceptKartenEinstellungen(d, ini, s);

    EXPECT_EQ(ReadBytes(path),
              "; Handarbeit\r\n[Modes]\r\nKWMode=1\r\nmapline=0\r\nMapPoint=1\r\nMapLocator=1\r\n");
    EXPECT_TRUE(s.mapPoint);
    EXPECT_FALSE(s.mapLine);
    EXPECT_TRUE(s.mapLocator);
}

TEST(KartenEinstellungen, AddedKeysFollowTheWriteOrder) {
    TempDir dir;
    IniFile ini((dir.Path() / "Kestrel.ini").string());
    StationSettings s;
    AcceptKartenEinstellungen(KartenEinstellungen{true, false, false}, ini, s);
    const std::string text = ReadBytes(dir.Path() / "Kestrel.ini");
    EXPECT_LT(text.find("MapPoint=0"), text.find("MapLine=1"));
    EXPECT_LT(text.find("MapLine=1"), text.find("MapLocator=0"));
}

TEST(KartenEinstellungen, AFailedWriteLeavesTheSettingsAsTheyWere) {
    TempDir dir;
    // A folder that does not exist cannot take the file, whoever runs the test.
    IniFile ini((dir.Path() / "fehlt" / "Kestrel.ini").string());
    StationSettings s;
    s.mapLine = true;
    EXPECT_THROW(AcceptKartenEinstellungen(KartenEinstellungen{false, true, true}, ini, s),
                 SettingsWriteError);
    EXPECT_TRUE(s.mapLine);
    EXPECT_FALSE(s.mapPoint);
}

}  // namespace
}  // namespace kestrel::test
