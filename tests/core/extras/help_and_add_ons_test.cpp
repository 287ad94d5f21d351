// The help and add-on menus: which entries appear for the files present at start, and what
// each entry hands to the desktop.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/extras/help_and_add_ons.h"
#include "support/temp_dir.h"

namespace kestrel::test {
namespace {

class RecordingDesktop final : public DesktopPort {
  public:
    void OpenDocument(const std::string& path) override { calls.push_back("open " + path); }
    void StartDetached(const std::string& program,
                       const std::vector<std::string>& arguments) override {
        std::string call = "start " + program;
        for (const std::string& a : arguments) {
            call += "|" + a;
        }
        calls.push_back(call);
    }
    std::vector<std::string> calls;
};

void Touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    WriteBytes(path, "#!/bin/sh\n");
}

TEST(AddOnMenu, ShowsAnEntryForEachProgramPresent) {
    struct Case {
        bool tabulon, halcyon;
        AddOnMenu expected;
    };
    const Case cases[] = {
        {false, false, {false, false, false}},
        {true, false, {true, true, false}},
        {false, true, {true, false, true}},
        {true, true, {true, true, true}},
    };
    for (const Case& c : cases) {
        TempBaseDir dir;
        std::filesystem::create_directories(dir.Path() / "AddOn");
        if (c.tabulon) {
            Touch(dir.Path() / "AddOn" / "Tabulon");
        }
        if (c.halcyon) {
            Touch(dir.Path() / "AddOn" / "Halcyon");
        }
        const AddOnMenu m = TestAddOnMenu(dir.Base());
        SCOPED_TRACE(testing::Message() << "Tabulon " << c.tabulon << ", Halcyon " << c.halcyon);
        EXPECT_EQ(m.addOns1Visible, c.expected.addOns1Visible);
        EXPECT_EQ(m.auswertung1Visible, c.expected.auswertung1Visible);
        EXPECT_EQ(m.halcyonSkyreel1Visible, c.expected.halcyonSkyreel1Visible);
    }
}

TEST(AddOnMenu, AFolderNamedLikeTheProgramIsNoProgram) {
    TempBaseDir dir;
    std::filesystem::create_directories(dir.Path() / "AddOn" / "Tabulon");
    EXPECT_FALSE(TestAddOnMenu(dir.Base()).addOns1Visible);
}

TEST(HelpIndex, IsOfferedWhenTheHelpDocumentIsInstalled) {
    TempBaseDir dir;
    EXPECT_FALSE(HelpIndexPresent(dir.Base()));
    EXPECT_FALSE(DocumentationPresent(dir.Base()));
    Touch(dir.Path() / "Hilfe" / "Hilfe.htm");
    EXPECT_TRUE(HelpIndexPresent(dir.Base()));
    EXPECT_FALSE(DocumentationPresent(dir.Base()));
    std::filesystem::create_directories(dir.Path() / "Hilfe" / "ZVNE - UKW-Logbuch.doc");
    EXPECT_FALSE(DocumentationPresent(dir.Base()));  // a folder of that name is no document
    std::filesystem::remove(dir.Path() / "Hilfe" / "ZVNE - UKW-Logbuch.doc");
    Touch(dir.Path() / "Hilfe" / "ZVNE - UKW-Logbuch.doc");
    EXPECT_TRUE(DocumentationPresent(dir.Base()));
}

TEST(HelpAndAddOns, EachEntryHandsItsPathToTheDesktop) {
    // Blanks, a quote, a dollar and an umlaut (Windows-1252) must arrive untouched: the base
    // directory is one argument, never a shell word.
    const std::string base = "/home/dl1 tst/Log \"buch\" $HOME/\xE4/";
    RecordingDesktop desktop;
    IndexClick(base, desktop);
    Dokumentation1Click(base, desktop);
    Auswertung1Click(base, desktop);
    HalcyonSkyreel1Click(base, desktop);
    const std::vector<std::string> expected = {
        "open " + base + "Hilfe/Hilfe.htm",
        "open " + base + "Hilfe/ZVNE - UKW-Logbuch.doc",
        "start " + base + "AddOn/Tabulon|" + base,
        "start " + base + "AddOn/Halcyon|" + base,
    };
    EXPECT_EQ(desktop.calls, expected);
}

}  // namespace
}  // namespace kestrel::test
