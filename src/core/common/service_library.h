#pragma once
// Binding the service library (DLL/KestrelDLL.so) by path and entry-point name, exactly as
// any outside caller would.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/common/clock.h"

namespace kestrel {

// A shared library loaded with dlopen; released when the last holder lets go.
class SharedLibrary {
public:
    // Nothing when the file is missing or cannot be loaded; error() says why.
    static std::shared_ptr<SharedLibrary> Open(const std::string& path, std::string* error = nullptr);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    [[nodiscard]] void* Symbol(const char* name) const;

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

using GetTimeFn = double (*)(std::int32_t);
using GetDateFn = double (*)(std::int32_t);
using SortiereCallIndexFn = void (*)(const char*);

inline constexpr const char* kServiceLibraryPath = "DLL/KestrelDLL.so";

struct ServiceLibrary {
    std::shared_ptr<SharedLibrary> library;
    GetTimeFn getTime = nullptr;
    GetDateFn getDate = nullptr;
    SortiereCallIndexFn sortiereCallIndex = nullptr;  // bound on demand by callers of the sort
};

// Loads BaseDir + "DLL/KestrelDLL.so" and binds GetTime and GetDate. A library that loads but
// lacks either clock function is treated like a missing one: the program cannot log without
// its clock.
std::optional<ServiceLibrary> LoadServiceLibrary(const std::string& baseDir);

// The log clock backed by the service library's functions.
class ServiceClock final : public Clock {
public:
    explicit ServiceClock(ServiceLibrary lib) : lib_(std::move(lib)) {}
    [[nodiscard]] DateTime GetTime(std::int32_t hourOffset) const override {
        return lib_.getTime(hourOffset);
    }
    [[nodiscard]] DateTime GetDate(std::int32_t hourOffset) const override {
        return lib_.getDate(hourOffset);
    }

private:
    ServiceLibrary lib_;
};

}  // namespace kestrel
