#include "core/common/text.h"

#include <algorithm>

namespace kestrel {

std::string CutExtension(std::string_view text) {
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(0, dot));
}

std::string StripPath(std::string_view text) {
    const auto sep = text.find_last_of("/\\");
    if (sep == std::string_view::npos) {
        return std::string(text);
    }
    return std::string(text.substr(sep + 1));
}

std::string FileStem(std::string_view path) { return CutExtension(StripPath(path)); }

std::string PadRight(std::string_view text, char fill, int width) {
    std::string out(text);
    const auto w = static_cast<std::size_t>(std::clamp(width, 0, 255));
    if (out.size() < w) {
        out.append(w - out.size(), fill);
    }
    return out;
}

std::string PadLeft(std::string_view text, char fill, int width) {
    const auto w = static_cast<std::size_t>(std::clamp(width, 0, 255));
    if (text.size() >= w) {
        return std::string(text);
    }
    std::string out(w - text.size(), fill);
    out.append(text);
    return out;
}

std::string UpperCaseAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string EscapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscapedMarkup(out, text);
    return out;
}

void AppendEscapedMarkup(std::string& out, std::string_view text) {
    while (!text.empty()) {
        // Runs without a character to escape go over in one piece.
        const std::size_t special = text.find_first_of("&<>\"'");
        out.append(text.substr(0, special));
        if (special == std::string_view::npos) {
            return;
        }
        switch (text[special]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += "&apos;";
                break;
        }
        text.remove_prefix(special + 1);
    }
}

}  // namespace kestrel
