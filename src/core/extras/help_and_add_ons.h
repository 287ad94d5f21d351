#pragma once
// The menus "&Hilfe" and "&Add On's": help documents and add-on programs are outside the
// program; it only hands their paths under BaseDir to the desktop.

#include <string>
#include <vector>

namespace kestrel {

inline constexpr const char* kHelpIndexRelativePath = "Hilfe/Hilfe.htm";
inline constexpr const char* kDocumentationRelativePath = "Hilfe/ZVNE - UKW-Logbuch.doc";
inline constexpr const char* kTabulonRelativePath = "AddOn/Tabulon";
inline constexpr const char* kHalcyonRelativePath = "AddOn/Halcyon";

// What the GUI does with a path: the desktop's open action, or starting a program detached
// with its arguments passed as they are, without a shell. Neither reports back: a missing
// document or program changes nothing and shows nothing.
class DesktopPort {
  public:
    virtual ~DesktopPort() = default;
    virtual void OpenDocument(const std::string& path) = 0;
    virtual void StartDetached(const std::string& program,
                               const std::vector<std::string>& arguments) = 0;
};

struct AddOnMenu {
    bool addOns1Visible = false;          // "&Add On's"
    bool auswertung1Visible = false;      // "Tabulon-Service"
    bool halcyonSkyreel1Visible = false;  // "Halcyon-Skyreel"
};

// The last step of start-up: an entry for each add-on program present, and the menu when
// there is at least one. A program installed later appears at the next start.
AddOnMenu TestAddOnMenu(const std::string& baseDir);

// Whether the help document we ship ("Hilfe/Hilfe.htm") is installed.
bool HelpIndexPresent(const std::string& baseDir);
// Whether the documentation behind "Dokumentation" is installed; without it the program
// shows its own help instead, so the entry never does nothing.
bool DocumentationPresent(const std::string& baseDir);

void IndexClick(const std::string& baseDir, DesktopPort& desktop);
void Dokumentation1Click(const std::string& baseDir, DesktopPort& desktop);
// The evaluation program gets BaseDir as its only argument, character for character.
void Auswertung1Click(const std::string& baseDir, DesktopPort& desktop);
// Starts the second add-on the same way as the first: its entry only appears when the
// program is installed, and an entry that did nothing would look broken.
void HalcyonSkyreel1Click(const std::string& baseDir, DesktopPort& desktop);

}  // namespace kestrel
