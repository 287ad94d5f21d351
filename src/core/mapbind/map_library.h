#pragma once
// The optional map library (DLL/Map.so), bound by path and entry-point name like any outside
// library. It is either bound with all four entry points or not at all, so the program never
// calls half a library.

#include <memory>
#include <optional>
#include <string>

#include "core/common/service_library.h"

namespace kestrel {

// On Linux the window handle is the host's top-level QWidget* passed as void*: the library
// makes its map window a child window of it, so the map is owned by the program's main window
// and goes away with it. Texts are NUL-terminated Windows-1252.
using ShowMapFn = void (*)(void* windowHandle);
using DeShowMapFn = void (*)(void* windowHandle);
using SetMyLocatorMapFn = void (*)(const char* myLocator);
using SetOtherLocatorMapFn = void (*)(const char* otherLocator, const char* homeLocator);
// Not called by the program; the library offers it for tools that want to know what is
// installed.
using DLLVersionFn = const char* (*)();

inline constexpr const char* kMapLibraryRelativePath = "DLL/Map.so";

struct MapLibrary {
    std::shared_ptr<SharedLibrary> library;
    ShowMapFn showMap = nullptr;
    DeShowMapFn deShowMap = nullptr;
    SetMyLocatorMapFn setMyLocatorMap = nullptr;
    SetOtherLocatorMapFn setOtherLocatorMap = nullptr;
};

// BaseDir + "DLL/Map.so" with ShowMap, DeShowMap, SetMyLocatorMap and SetOtherLocatorMap;
// nullopt when the file is missing, cannot be loaded or lacks any of the four.
std::optional<MapLibrary> LoadMapLibrary(const std::string& baseDir);

}  // namespace kestrel
