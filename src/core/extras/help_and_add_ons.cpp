#include "core/extras/help_and_add_ons.h"

#include <sys/stat.h>

namespace kestrel {
namespace {

// A folder of that name is no program, so only a regular file (or a link to one) counts.
bool IsFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

AddOnMenu TestAddOnMenu(const std::string& baseDir) {
    AddOnMenu menu;
    if (IsFile(baseDir + kTabulonRelativePath)) {
        menu.addOns1Visible = true;
        menu.auswertung1Visible = true;
    }
    if (IsFile(baseDir + kHalcyonRelativePath)) {
        menu.addOns1Visible = true;
        menu.halcyonSkyreel1Visible = true;
    }
    return menu;
}

bool HelpIndexPresent(const std::string& baseDir) {
    return IsFile(baseDir + kHelpIndexRelativePath);
}

bool DocumentationPresent(const std::string& baseDir) {
    return IsFile(baseDir + kDocumentationRelativePath);
}

void IndexClick(const std::string& baseDir, DesktopPort& desktop) {
    desktop.OpenDocument(baseDir + kHelpIndexRelativePath);
}

void Dokumentation1Click(const std::string& baseDir, DesktopPort& desktop) {
    desktop.OpenDocument(baseDir + kDocumentationRelativePath);
}

void Auswertung1Click(const std::string& baseDir, DesktopPort& desktop) {
    desktop.StartDetached(baseDir + kTabulonRelativePath, {baseDir});
}

void HalcyonSkyreel1Click(const std::string& baseDir, DesktopPort& desktop) {
    desktop.StartDetached(baseDir + kHalcyonRelativePath, {baseDir});
}

}  // namespace kestrel
