#include "core/mapbind/map_library.h"

namespace kestrel {

std::optional<MapLibrary> LoadMapLibrary(const std::string& baseDir) {
    MapLibrary lib;
    lib.library = SharedLibrary::Open(baseDir + kMapLibraryRelativePath);
    if (!lib.library) {
        return std::nullopt;
    }
    lib.showMap = reinterpret_cast<ShowMapFn>(lib.library->Symbol("ShowMap"));
    lib.deShowMap = reinterpret_cast<DeShowMapFn>(lib.library->Symbol("DeShowMap"));
    lib.setMyLocatorMap =
        reinterpret_cast<SetMyLocatorMapFn>(lib.library->Symbol("SetMyLocatorMap"));
    lib.setOtherLocatorMap =
        reinterpret_cast<SetOtherLocatorMapFn>(lib.library->Symbol("SetOtherLocatorMap"));
    if (lib.showMap == nullptr || lib.deShowMap == nullptr || lib.setMyLocatorMap == nullptr ||
        lib.setOtherLocatorMap == nullptr) {
        return std::nullopt;  // the library is released again here
    }
    return lib;
}

}  // namespace kestrel
