// The settings dialog: live call sign, locator and DOK, the keys written on accept, cancel
// and the close box, and the refused UTC offsets.

#include <gtest/gtest.h>

#include "core/common/errors.h"
#include "core/common/keys.h"
#include "core/config/ini_file.h"
#include "core/config/settings_dialog.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::ReadBytes;
using test::TempBaseDir;
using test::WriteBytes;

class SettingsDialogTest : public ::testing::Test {
  protected:
    SettingsDialogTest() {
        settings.myCall = "DL1TST";
        settings.myLocator = "JO62QM";
        settings.myDok = "B01";
        settings.utc = -1;
        settings.autoLog = true;
    }
    [[nodiscard]] std::string Path() const { return SettingsPath(dir.Base()); }

    TempBaseDir dir;
    StationSettings settings;
};

TEST_F(SettingsDialogTest, TypingTakesEffectAtOnceAndAcceptWritesEveryKey) {
    WriteBytes(dir.Path() / "Kestrel.ini", "; von Hand\r\n[General]\r\nMyCall=DL1TST\r\n");
    SettingsDialog d(settings, Path());
    EXPECT_EQ(d.utc, "-1");
    EXPECT_TRUE(d.al);
    d.MyCallChange("dl2abc/p");
    EXPECT_EQ(d.myCall, "DL2ABC/P");
    EXPECT_EQ(settings.myCall, "DL2ABC/P");
    d.MyLocatorChange("jn49ab");
    d.MyDOKChange("c12");
    // Enter walks down the fields to the accept button.
    struct Step {
        void (SettingsDialog::*keyPress)(char);
        SettingsDialog::Focus next;
    };
    for (const Step& step : {Step{&SettingsDialog::MyCallKeyPress, SettingsDialog::Focus::MyLocator},
                             Step{&SettingsDialog::MyLocatorKeyPress, SettingsDialog::Focus::MyDOK},
                             Step{&SettingsDialog::MyDOKKeyPress, SettingsDialog::Focus::Utc},
                             Step{&SettingsDialog::UtcKeyPress, SettingsDialog::Focus::Uebernehmen}}) {
        d.focus = SettingsDialog::Focus::MyCall;
        (d.*step.keyPress)('x');
        EXPECT_EQ(d.focus, SettingsDialog::Focus::MyCall);
        (d.*step.keyPress)(kEnterKey);
        EXPECT_EQ(d.focus, step.next);
    }
    d.utc = "1";
    d.kwm = true;
    d.UebernehmenClick();
    EXPECT_EQ(d.GetResult(), SettingsDialog::Result::Accepted);
    EXPECT_EQ(settings.utc, 1);
    EXPECT_TRUE(settings.kwMode);
    EXPECT_FALSE(d.KwModeBefore());

    const IniFile ini(Path());
    EXPECT_EQ(ini.ReadString("General", "MyCall", ""), "DL2ABC/P");
    EXPECT_EQ(ini.ReadString("Logs", "DL2ABC/P", ""), "JN49AB");
    EXPECT_EQ(ini.ReadString("General", "MyDok", ""), "C12");
    EXPECT_EQ(ini.ReadInteger("General", "UTC", 99), 1);
    EXPECT_TRUE(ini.ReadBool("Modes", "KWMode", false));
    EXPECT_TRUE(ini.ReadBool("Modes", "AutoLog", false));
    EXPECT_FALSE(ini.ReadBool("Modes", "AutoQSL", true));
    EXPECT_TRUE(ReadBytes(dir.Path() / "Kestrel.ini").starts_with("; von Hand\r\n[General]\r\n"));
}

TEST_F(SettingsDialogTest, BadOrUnsupportedUtcKeepsTheDialogOpen) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c :
         {Case{"abc", "'abc' ist kein g\xFCltiger Integerwert"},
          Case{"", "'' ist kein g\xFCltiger Integerwert"},
          Case{"2", "UTC Zeit 2 ist nicht m\xF6glich: erlaubt sind -2, -1, 0 und 1."},
          Case{"-3", "UTC Zeit -3 ist nicht m\xF6glich: erlaubt sind -2, -1, 0 und 1."}}) {
        SCOPED_TRACE(c.text);
        StationSettings s = settings;
        SettingsDialog d(s, Path());
        d.MyCallChange("DL9NEU");
        d.utc = c.text;
        d.kwm = true;
        try {
            d.UebernehmenClick();
            ADD_FAILURE() << "accepted";
        } catch (const KestrelError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(d.GetResult(), SettingsDialog::Result::Open);
        EXPECT_EQ(s.utc, -1);
        EXPECT_FALSE(s.kwMode);
        const IniFile ini(Path());
        EXPECT_EQ(ini.ReadString("General", "MyCall", ""), "DL9NEU");
        EXPECT_EQ(ini.ReadInteger("General", "UTC", 99), 99);
    }
}

TEST_F(SettingsDialogTest, CancelRestoresWhileCloseBoxKeepsWhatWasTyped) {
    {
        SettingsDialog d(settings, Path());
        d.MyCallChange("DL9NEU");
        d.MyLocatorChange("JN00AA");
        d.MyDOKChange("Z99");
        d.utc = "1";
        d.AbbrechenClick();
        EXPECT_EQ(d.GetResult(), SettingsDialog::Result::Cancelled);
        EXPECT_EQ(settings.myCall, "DL1TST");
        EXPECT_EQ(settings.myLocator, "JO62QM");
        EXPECT_EQ(settings.myDok, "B01");
        EXPECT_EQ(settings.utc, -1);
        // The fields show the kept values again.
        EXPECT_EQ(d.myCall, "DL1TST");
        EXPECT_EQ(d.myLocator, "JO62QM");
        EXPECT_EQ(d.myDok, "B01");
        EXPECT_EQ(d.utc, "-1");
    }
    {
        SettingsDialog d(settings, Path());
        d.MyCallChange("DL9NEU");
        d.kwm = true;
        d.CloseBox();
        EXPECT_EQ(d.GetResult(), SettingsDialog::Result::Cancelled);
        EXPECT_EQ(settings.myCall, "DL9NEU");
        EXPECT_FALSE(settings.kwMode);
    }
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(SettingsDialogTest, FirstStartShowsEmptyFieldsAndZeroOffset) {
    StationSettings empty;
    SettingsDialog d(empty, Path());
    EXPECT_EQ(d.myCall, "");
    EXPECT_EQ(d.utc, "0");
    d.MyCallChange("dl1abc");
    d.UebernehmenClick();
    EXPECT_TRUE(std::filesystem::exists(Path()));
    EXPECT_EQ(empty.myCall, "DL1ABC");
}

}  // namespace
}  // namespace kestrel
