#pragma once
// The desktop's open action and detached program starts for the help and add-on menus.
// Paths are file-system bytes: they go to Qt and back unchanged, so a base directory with
// blanks or umlauts arrives at the add-on character for character.

#include "core/extras/help_and_add_ons.h"

namespace kestrel::gui {

class QtDesktop final : public DesktopPort {
  public:
    void OpenDocument(const std::string& path) override;
    void StartDetached(const std::string& program,
                       const std::vector<std::string>& arguments) override;
};

}  // namespace kestrel::gui
