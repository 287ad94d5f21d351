#include "core/mapbind/map_binding.h"

namespace kestrel {

void MapBinding::SetOtherLocator(const std::string& other, const std::string& home) {
    if (MapShown()) {
        library_->setOtherLocatorMap(other.c_str(), home.c_str());
    }
}

void MapBinding::Free() {
    library_.reset();
    checked_ = false;
}

MainWindowMove MapBinding::EUKarte1Click(void* windowHandle, const std::string& myLocator) {
    MainWindowMove move;
    if (!Loaded()) {
        return move;
    }
    if (checked_) {
        checked_ = false;
        move.placement = MainWindowMove::Placement::Centred;
        library_->deShowMap(windowHandle);
        return move;
    }
    checked_ = true;
    library_->showMap(windowHandle);
    library_->setMyLocatorMap(myLocator.c_str());
    move.placement = MainWindowMove::Placement::At;
    move.left = kMapShownWindowLeft;
    move.top = kMapShownWindowTop;
    move.refocus = true;
    return move;
}

}  // namespace kestrel
