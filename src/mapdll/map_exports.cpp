// The entry points of DLL/Map.so. The program binds them by name with dlopen.
//
// The window handle on Linux: the host passes its main window as a QWidget* cast to void*.
// The map becomes a child window of it, so it stays with the program's window and is
// destroyed with it. The library needs the host's QApplication (both use the same Qt); without
// one, or without a handle, ShowMap does nothing. Texts are NUL-terminated Windows-1252; a
// locator is ASCII, so it needs no conversion.

#include <dlfcn.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <filesystem>
#include <string>

#include "mapdll/map_window.h"

#define KESTREL_MAP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using kestrel::map::MapScene;
using kestrel::map::MapWindow;

struct MapLibraryState {
    MapScene scene;
    QPointer<MapWindow> window;
    bool coastLoaded = false;

    // Runs when the program releases the library: the window's code lives in this library,
    // so the window must go before the library does. At process end the application may be
    // gone already, and with it the window (the pointer is then empty).
    ~MapLibraryState() {
        if (window && QCoreApplication::instance() != nullptr) {
            delete window.data();
        }
    }
};

MapLibraryState& State() {
    static MapLibraryState state;
    return state;
}

// "Map.coast" beside this library, wherever the library was installed.
std::string CoastlinePath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&State), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return (std::filesystem::path(info.dli_fname).parent_path() / "Map.coast").string();
}

// The map takes the room beside the program's window, which moves to the left edge below
// the top 259 pixels; on a narrow screen it takes the band above it.
void PlaceWindow(MapWindow& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        window.resize(560, 560);
        return;
    }
    const QRect free = screen->availableGeometry();
    constexpr int kProgramWidth = 750;
    if (free.width() - kProgramWidth >= 400) {
        window.setGeometry(free.left() + kProgramWidth, free.top() + 24,
                           free.width() - kProgramWidth - 8,
                           std::min(free.height() - 40, free.width() - kProgramWidth + 40));
    } else {
        window.setGeometry(free.left(), free.top() + 24, free.width(), 220);
    }
}

}  // namespace

KESTREL_MAP_EXPORT void ShowMap(void* windowHandle) {
    if (QApplication::instance() == nullptr || windowHandle == nullptr) {
        return;
    }
    auto* owner = static_cast<QWidget*>(windowHandle);
    MapLibraryState& state = State();
    if (!state.coastLoaded) {
        state.scene.SetCoastlines(kestrel::map::LoadCoastlines(CoastlinePath()));
        state.coastLoaded = true;
    }
    // The settings file in the base directory, which is the program's working directory.
    state.scene.SetFlags(kestrel::map::ReadMapFlags("Kestrel.ini"));
    if (!state.window) {
        state.window = new MapWindow(state.scene, owner);
        PlaceWindow(*state.window);
    } else if (state.window->parentWidget() != owner) {
        state.window->setParent(owner, state.window->windowFlags());
    }
    state.window->BackgroundChanged();
    state.window->show();
    state.window->raise();
}

KESTREL_MAP_EXPORT void DeShowMap(void*) {
    // Hidden, not destroyed: the stations of this run are still there when the map comes back.
    if (State().window) {
        State().window->hide();
    }
}

KESTREL_MAP_EXPORT void SetMyLocatorMap(const char* myLocator) {
    if (myLocator != nullptr && State().scene.SetMyLocator(myLocator) && State().window) {
        State().window->SceneChanged();
    }
}

KESTREL_MAP_EXPORT void SetOtherLocatorMap(const char* otherLocator, const char* homeLocator) {
    if (otherLocator == nullptr) {
        return;
    }
    if (State().scene.AddStation(otherLocator, homeLocator != nullptr ? homeLocator : "") &&
        State().window) {
        State().window->SceneChanged();
    }
}

KESTREL_MAP_EXPORT const char* DLLVersion() {
    return "Kestrel Europa-Karte 0.5.0";
}
