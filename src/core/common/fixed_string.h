#pragma once
// Length-prefixed text fields of fixed capacity, as the record files store them:
// one length byte followed by N character bytes (Windows-1252).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kestrel {

template <std::size_t N>
struct FixedString {
    static_assert(N >= 1 && N <= 255, "the length byte holds at most 255");

    std::uint8_t length = 0;
    std::array<char, N> chars{};

    static constexpr std::size_t kCapacity = N;

    // Keeps the first N characters of a longer text; the bytes after the text are zeroed so
    // that what we write never carries stale bytes.
    void Assign(std::string_view text) {
        const std::size_t n = std::min(text.size(), N);
        chars.fill('\0');
        // An empty view may carry a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (n > 0) {
            std::memcpy(chars.data(), text.data(), n);
        }
        length = static_cast<std::uint8_t>(n);
    }

    // Files written by other programs may hold a length byte larger than the capacity;
    // such a field is read as its full capacity instead of reading past the field.
    [[nodiscard]] std::string_view View() const {
        return {chars.data(), std::min<std::size_t>(length, N)};
    }
    [[nodiscard]] std::string Str() const { return std::string(View()); }
    [[nodiscard]] bool Empty() const { return View().empty(); }

    FixedString& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
};

// A little-endian integer kept as raw bytes so that record structs have no alignment
// padding and read the same on every host.
template <typename T>
struct LittleEndian {
    std::array<std::uint8_t, sizeof(T)> bytes{};

    [[nodiscard]] T Get() const {
        using U = std::make_unsigned_t<T>;
        U value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value = static_cast<U>(value | (static_cast<U>(bytes[i]) << (8 * i)));
        }
        return static_cast<T>(value);
    }
    void Set(T v) {
        using U = std::make_unsigned_t<T>;
        const auto value = static_cast<U>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu);
        }
    }
    LittleEndian& operator=(T v) {
        Set(v);
        return *this;
    }
};

using Int32Le = LittleEndian<std::int32_t>;
using UInt16Le = LittleEndian<std::uint16_t>;

// A one-byte flag: we write 0 or 1, and read any non-zero byte as true.
struct Flag {
    std::uint8_t value = 0;
    [[nodiscard]] bool Get() const { return value != 0; }
    void Set(bool v) { value = v ? 1 : 0; }
    Flag& operator=(bool v) {
        Set(v);
        return *this;
    }
};

}  // namespace kestrel
