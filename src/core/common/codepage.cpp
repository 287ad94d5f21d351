#include "core/common/codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace kestrel {
namespace {

// Code points of the bytes 0x80 to 0x9F; 0 marks a byte without a character.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};


char ToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<char>(cp);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == cp) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 4);
    AppendCp1252AsUtf8(out, cp1252);
    return out;
}

namespace {

// Each byte's UTF-8, worked out once: interchange files convert millions of characters.
struct Utf8Of {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<std::uint8_t, 256> sizes{};
};

const Utf8Of& Utf8Table() {
    static const Utf8Of table = [] {
        Utf8Of t;
        for (std::size_t b = 0; b < 256; ++b) {
            std::string one;
            if (b < 0x80) {
                one.push_back(static_cast<char>(b));
            } else if (b < 0xA0) {
                const char32_t cp = kHighControls[b - 0x80];
                AppendUtf8(one, cp != 0 ? cp : char32_t{0xFFFD});
            } else {
                AppendUtf8(one, static_cast<char32_t>(b));
            }
            std::copy(one.begin(), one.end(), t.bytes[b].begin());
            t.sizes[b] = static_cast<std::uint8_t>(one.size());
        }
        return t;
    }();
    return table;
}

}  // namespace

void AppendCp1252AsUtf8(std::string& out, std::string_view cp1252) {
    const Utf8Of& table = Utf8Table();
    const std::size_t start = out.size();
    out.resize(start + cp1252.size() * 3);
    char* p = out.data() + start;
    for (const char c : cp1252) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *p++ = c;
            continue;
        }
        std::memcpy(p, table.bytes[b].data(), 3);
        p += table.sizes[b];
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

bool AppendCp1252FromUtf8Exactly(std::string& out, std::string_view utf8) {
    const Utf8Of& table = Utf8Table();
    const std::size_t start = out.size();
    out.resize(start + utf8.size());  // no character takes more bytes than in UTF-8
    char* o = out.data() + start;
    // Exact when every piece the conversion reads comes back byte for byte: the pieces line
    // up with their conversions, so that is the same as comparing the whole text.
    bool exact = true;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            *o++ = static_cast<char>(b);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            *o++ = '?';
            ++i;
            exact = false;
            continue;
        }
        bool ok = true;
        std::size_t k = 1;
        for (; ok && k <= static_cast<std::size_t>(extra); ++k) {
            if (i + k >= utf8.size()) {
                ok = false;
                break;
            }
            const auto cb = static_cast<unsigned char>(utf8[i + k]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cb & 0x3F);
        }
        if (!ok) {
            *o++ = '?';
            i += k;
            exact = false;
            continue;
        }
        const char c = ToCp1252(cp);
        *o++ = c;
        const auto cb = static_cast<unsigned char>(c);
        const std::size_t size = static_cast<std::size_t>(extra) + 1;
        exact = exact && std::string_view(table.bytes[cb].data(), table.sizes[cb]) ==
                             utf8.substr(i, size);
        i += size;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return exact;
}

bool IsAsciiOnly(std::string_view text) {
    // Thirty-two, then eight bytes at a time: an interchange file of a whole log is tens of
    // megabytes.
    std::size_t i = 0;
    for (; i + 32 <= text.size(); i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, text.data() + i, 32);
        if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) != 0) {
            return false;
        }
    }
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) {
            return false;
        }
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string Cp1252FromUtf8(std::string_view utf8) {
    // Plain ASCII, as nearly every field of an interchange file is, stays as it is.
    if (IsAsciiOnly(utf8)) {
        return std::string(utf8);
    }
    std::string out;
    out.reserve(utf8.size());
    AppendCp1252FromUtf8(out, utf8);
    return out;
}

void AppendCp1252FromUtf8(std::string& out, std::string_view utf8) {
    (void)AppendCp1252FromUtf8Exactly(out, utf8);
}

}  // namespace kestrel
