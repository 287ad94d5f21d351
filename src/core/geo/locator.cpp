#include "core/geo/locator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace kestrel {
namespace {

// Letter value with A = 0 in either case; -1 for anything that is no ASCII letter.
int LetterValue(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a';
    }
    return -1;
}

bool LetterUpTo(char c, char last) {
    const int v = LetterValue(c);
    return v >= 0 && v <= last - 'A';
}

bool DigitUpTo(char c, char last) {
    return c >= '0' && c <= last;
}

struct QraRegion {
    double longitudeBase;
    double latitudeBase;
};
constexpr std::array<QraRegion, 4> kQraRegions = {{{-52, 40}, {0, 40}, {-52, 14}, {0, 14}}};

// Offsets of the nine small squares from the square's west and north edges, by letter value
// A = 1 ... J = 10 (I does not occur): longitude in 1/30 degree, latitude in 1/48 degree.
// The cells lie  H A B / G J C / F E D  from the north-west corner.
constexpr std::array<int, 10> kQraLongitudeUnits = {3, 5, 5, 5, 3, 1, 1, 1, 0, 3};
constexpr std::array<int, 10> kQraLatitudeUnits = {-1, -1, -3, -5, -5, -5, -3, -1, 0, -3};

constexpr std::array<std::string_view, 9> kCoordinateShapes = {
    "VZ:Z:Z/VZ:Z:Z", "VZ:Z:Z/VZ:Z", "VZ:Z:Z/VZ", "VZ:Z/VZ:Z:Z", "VZ:Z/VZ:Z",
    "VZ:Z/VZ",       "VZ/VZ:Z:Z",   "VZ/VZ:Z",   "VZ/VZ",
};
constexpr std::size_t kMaxCoordinateText = 20;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number read as far as the text continues one: optional sign, digits, one ".",
// digits. "12.5x" reads 12.5; "" and "-" read 0.
double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    double sign = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        sign = text[i] == '-' ? -1 : 1;
        ++i;
    }
    double value = 0;
    while (i < text.size() && IsDigit(text[i])) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < text.size() && IsDigit(text[i])) {
            value += (text[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
    }
    return sign * value;
}

}  // namespace

bool IsMaidenheadLocator(std::string_view text) {
    return text.size() == 6 && LetterUpTo(text[0], 'R') && LetterUpTo(text[1], 'R') &&
           DigitUpTo(text[2], '9') && DigitUpTo(text[3], '9') && LetterUpTo(text[4], 'X') &&
           LetterUpTo(text[5], 'X');
}

std::optional<Position> MaidenheadToPosition(std::string_view text) {
    if (!IsMaidenheadLocator(text)) {
        return std::nullopt;
    }
    const int a = LetterValue(text[0]);
    const int b = LetterValue(text[1]);
    const int c = text[2] - '0';
    const int d = text[3] - '0';
    const int e = LetterValue(text[4]);
    const int f = LetterValue(text[5]);
    return Position{20.0 * a + 2.0 * c - 180 + e / 12.0 + 1 / 24.0,
                    10.0 * b + d - 90 + f / 24.0 + 1 / 48.0};
}

bool IsQraLocator(std::string_view text) {
    if (text.size() != 5 && text.size() != 7) {
        return false;
    }
    const bool smallSquareOk = LetterUpTo(text[4], 'J') && LetterValue(text[4]) != 'I' - 'A';
    if (!LetterUpTo(text[0], 'Z') || !LetterUpTo(text[1], 'Z') || !DigitUpTo(text[2], '8') ||
        !DigitUpTo(text[3], '9') || !smallSquareOk) {
        return false;
    }
    const int square = (text[2] - '0') * 10 + (text[3] - '0');
    if (square < 1 || square > 80) {
        return false;
    }
    return text.size() == 5 || (text[5] == '/' && text[6] >= '1' && text[6] <= '4');
}

std::optional<Position> QraToPosition(std::string_view text) {
    if (!IsQraLocator(text)) {
        return std::nullopt;
    }
    const int region = text.size() == 7 ? text[6] - '0' : 2;
    const QraRegion& base = kQraRegions[static_cast<std::size_t>(region - 1)];
    const int a = LetterValue(text[0]);
    const int b = LetterValue(text[1]);
    const int c = text[2] - '0';
    const int d = text[3] - '0';
    const auto cell = static_cast<std::size_t>(LetterValue(text[4]));  // A = 0 here
    Position p{base.longitudeBase + 2.0 * a + 0.2 * (d - 1) + kQraLongitudeUnits[cell] / 30.0,
               base.latitudeBase + b + 1 - 0.125 * c + kQraLatitudeUnits[cell] / 48.0};
    // Squares 10, 20, ... 80 close their row at its east end, not one column west of its start.
    if (d == 0) {
        p.longitude += 2;
        p.latitude += 0.125;
    }
    return p;
}

std::optional<Position> CoordinatesToPosition(std::string_view text) {
    if (text.size() > kMaxCoordinateText) {
        return std::nullopt;
    }
    std::string shape;
    for (const char c : text) {
        if (c == '+' || c == '-') {
            shape += 'V';
        } else if (c == '/' || c == ':') {
            shape += c;
        } else if (c == '.') {
            // A run of digits and dots is one number.
        } else if (IsDigit(c)) {
            if (shape.empty() || shape.back() != 'Z') {
                shape += 'Z';
            }
        } else {
            shape += '?';
        }
    }
    // An unsigned number counts as positive.
    if (shape.starts_with('Z')) {
        shape.insert(shape.begin(), 'V');
    }
    const std::size_t shapeSlash = shape.find('/');
    if (shapeSlash != std::string::npos && shapeSlash + 1 < shape.size() &&
        shape[shapeSlash + 1] == 'Z') {
        shape.insert(shapeSlash + 1, 1, 'V');
    }
    bool known = false;
    for (const auto allowed : kCoordinateShapes) {
        known = known || shape == allowed;
    }
    if (!known) {
        return std::nullopt;
    }
    const std::size_t slash = text.find('/');  // every known shape holds one
    const Position p{ParseAngle(text.substr(0, slash)), ParseAngle(text.substr(slash + 1))};
    if (std::abs(p.latitude) > 90 || std::abs(p.longitude) > 180) {
        return std::nullopt;
    }
    return p;
}

double ParseAngle(std::string_view text) {
    const double sign = text.starts_with('-') ? -1 : 1;
    std::array<std::string_view, 3> parts{};
    std::size_t start = 0;
    for (std::size_t k = 0; k < parts.size() && start <= text.size(); ++k) {
        const std::size_t colon = text.find(':', start);
        if (colon == std::string_view::npos) {
            parts[k] = text.substr(start);
            break;
        }
        parts[k] = text.substr(start, colon - start);
        start = colon + 1;
    }
    return LeadingNumber(parts[0]) + sign * LeadingNumber(parts[1]) / 60 +
           sign * LeadingNumber(parts[2]) / 3600;
}

double ArcCosDegrees(double x) {
    if (std::isnan(x) || x >= 1) {
        return 0;
    }
    if (x <= -1) {
        return 180;
    }
    const double degrees = 90 - std::atan(x / std::sqrt(1 - x * x)) * 180 / std::numbers::pi;
    // Rounding must not step outside the range an arc cosine has.
    return std::clamp(degrees, 0.0, 180.0);
}

}  // namespace kestrel
