#pragma once
// Reading fontconfig's configuration and font caches is the largest single cost before the
// main window can be shown: dozens of XML files, parsed once per process at the first text
// Qt lays out. It needs nothing from Qt, so it runs on a second thread while Qt connects to
// the display and the settings and log are read; the window is built after it has finished,
// so Qt finds the configuration loaded instead of loading it a second time alongside.

#include <thread>

namespace kestrel::gui {

class FontConfigWarmUp {
  public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Waits for the configuration to be loaded; call before the first widget shows text.
    void Wait();

  private:
    std::thread thread_;
};

}  // namespace kestrel::gui
