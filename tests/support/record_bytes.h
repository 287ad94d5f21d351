#pragma once
// A record as the bytes a file holds, so tests compare every field at once and a field that
// is forgotten or taken from the wrong place cannot pass.

#include <string>
#include <type_traits>

namespace kestrel::test {

template <typename Record>
std::string Bytes(const Record& r) {
    static_assert(std::is_trivially_copyable_v<Record>);
    return {reinterpret_cast<const char*>(&r), sizeof r};
}

}  // namespace kestrel::test
