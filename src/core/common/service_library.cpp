#include "core/common/service_library.h"

#include <dlfcn.h>

namespace kestrel {

std::shared_ptr<SharedLibrary> SharedLibrary::Open(const std::string& path, std::string* error) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error != nullptr) {
            const char* why = ::dlerror();
            *error = why != nullptr ? why : path;
        }
        return nullptr;
    }
    return std::shared_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() { ::dlclose(handle_); }

void* SharedLibrary::Symbol(const char* name) const { return ::dlsym(handle_, name); }

std::optional<ServiceLibrary> LoadServiceLibrary(const std::string& baseDir) {
    ServiceLibrary lib;
    lib.library = SharedLibrary::Open(baseDir + kServiceLibraryPath);
    if (!lib.library) {
        return std::nullopt;
    }
    lib.getTime = reinterpret_cast<GetTimeFn>(lib.library->Symbol("GetTime"));
    lib.getDate = reinterpret_cast<GetDateFn>(lib.library->Symbol("GetDate"));
    lib.sortiereCallIndex =
        reinterpret_cast<SortiereCallIndexFn>(lib.library->Symbol("SortiereCallIndex"));
    if (lib.getTime == nullptr || lib.getDate == nullptr) {
        return std::nullopt;
    }
    return lib;
}

}  // namespace kestrel
