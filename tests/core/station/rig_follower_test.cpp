// The rig's dial and mode switch as the operator's choices: each change runs the same rules
// as picking the band or mode in the lists by hand, and an unchanged reading leaves the
// window alone.

#include "core/station/rig_follower.h"

#include <algorithm>
#include "../session/session_fixture.h"
#include "core/station/contest_desk.h"

namespace kestrel::test {
namespace {

class RigFollowerTest : public SessionTest {
  protected:
    // The rig reports hz and mode; the window applies what the reading asks of it.
    void Rig(double hz, const std::string& mode) {
        const auto step = follower.Read({true, hz, mode, "", ++serial}, settings.kwMode);
        ASSERT_TRUE(step.has_value());
        RigFollower::Apply(*step, *window);
    }

    RigFollower follower;
    std::uint64_t serial = 0;
};

TEST_F(RigFollowerTest, ModeSwitchedAtTheRigRunsTheReportRule) {
    Start();
    window->view.rstG = "59";
    window->view.rstE = "59";
    Rig(144.3e6, "USB");
    EXPECT_EQ(window->view.modeBox.Text(), "SSB");
    EXPECT_EQ(window->view.rstG, "59");

    window->view.focus = Control::None;  // as the window leaves it after every handler
    Rig(144.05e6, "CW");
    EXPECT_EQ(window->view.modeBox.Text(), "CW");
    EXPECT_EQ(window->view.rstG, "599");
    EXPECT_EQ(window->view.rstE, "599");
    // The knob was turned, not the field left: no handler's request to move the cursor stays.
    EXPECT_EQ(window->view.focus, Control::None);

    // The operator picks a mode the rig does not know; the next reading of the same setting
    // leaves that choice, a new mode at the rig replaces it.
    window->ModeBoxChange(3);
    Rig(144.05e6, "CW");
    EXPECT_EQ(window->view.modeBox.Text(), "PSK31");
    Rig(144.3e6, "USB");
    EXPECT_EQ(window->view.modeBox.Text(), "SSB");
    EXPECT_EQ(window->view.rstG, "59");
    EXPECT_EQ(window->view.rstE, "59");

    // A reading already seen asks nothing; a rig gone silent only says so, and its next
    // answer applies again whatever it reports.
    EXPECT_FALSE(follower.Read({true, 144.3e6, "USB", "", serial}, false).has_value());
    const auto silent =
        follower.Read({false, 0, "", "Transceiver antwortet nicht", ++serial}, false);
    ASSERT_TRUE(silent.has_value());
    EXPECT_EQ(silent->status, "Transceiver antwortet nicht");
    EXPECT_FALSE(silent->band || silent->mode);
    window->ModeBoxChange(1);
    const auto back = follower.Read({true, 144.3e6, "USB", "", ++serial}, false);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->status, "144,300000 MHz USB");
    EXPECT_EQ(back->mode, 0);
    EXPECT_EQ(back->band, 1);
}

// A new band at the rig reaches the contest desk as a band picked by hand: the number to send
// is the new band's own.
TEST_F(RigFollowerTest, DialMovedToAnotherBandRunsTheBandChange) {
    Start();
    ContestDesk desk(dir.Base(), window->Paths(), "JO62QM");
    window->contest = &desk;
    Rig(144.3e6, "USB");
    EXPECT_EQ(window->view.qrgBox.Text(), "2m");
    Enter("#Aktivitaet");
    Enter("DL1ABC");
    Enter("59");
    Enter("JO62QN");
    window->CreateLog();
    ASSERT_EQ(desk.View().serialText, "Contest Aktivitaet - Nr. gesendet: 002");

    Rig(432.2e6, "FM");
    EXPECT_EQ(window->view.qrgBox.Text(), "70cm");
    EXPECT_EQ(desk.View().serialText, "Contest Aktivitaet - Nr. gesendet: 001");
    Rig(144.3e6, "USB");
    EXPECT_EQ(desk.View().serialText, "Contest Aktivitaet - Nr. gesendet: 002");

    // A band picked by hand stays while the dial stays; moving the dial replaces it.
    const std::vector<std::string>& bands = window->view.qrgBox.items;
    window->QRGboxChange(
        static_cast<int>(std::find(bands.begin(), bands.end(), "70cm") - bands.begin()));
    ASSERT_EQ(window->view.qrgBox.Text(), "70cm");
    Rig(144.3e6, "USB");
    EXPECT_EQ(window->view.qrgBox.Text(), "70cm");
    Rig(50.2e6, "USB");
    EXPECT_EQ(window->view.qrgBox.Text(), "6m");
    window->contest = nullptr;
}

}  // namespace
}  // namespace kestrel::test
