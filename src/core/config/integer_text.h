#pragma once
// Whole numbers typed by the operator (UTC offset, master record numbers, distances): blanks
// around them are ignored; anything else that is no whole number is a conversion error.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/errors.h"
#include "core/config/ini_file.h"

namespace kestrel {

inline std::int32_t ToInteger(std::string_view text) {
    std::int32_t value = 0;
    if (!ParseProfileInteger(text, value)) {
        throw ConvertError(std::string(text));
    }
    return value;
}

}  // namespace kestrel
