#include "gui/font_warmup.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace kestrel::gui {

FontConfigWarmUp::FontConfigWarmUp() {
    try {
        // A failed load is not an error here: Qt loads the configuration itself at the first
        // text and reports what it finds.
        thread_ = std::thread([] { static_cast<void>(FcInit()); });
    } catch (const std::system_error&) {
        // No thread to be had: Qt loads the configuration on the main thread, as without this.
    }
}

FontConfigWarmUp::~FontConfigWarmUp() {
    Wait();
}

void FontConfigWarmUp::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace kestrel::gui
