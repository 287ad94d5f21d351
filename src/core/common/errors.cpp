#include "core/common/errors.h"

#include "core/common/codepage.h"

namespace kestrel {

IoError::IoError(int errorNumber)
    : KestrelError("E/A-Fehler " + std::to_string(errorNumber)), errorNumber_(errorNumber) {}

ConvertError::ConvertError(const std::string& text)
    : KestrelError("'" + text + "'" + Cp1252FromUtf8(" ist kein gültiger Integerwert")),
      text_(text) {}

SettingsWriteError::SettingsWriteError(const std::string& path)
    : KestrelError("nach " + path + " kann nicht geschrieben werden") {}

}  // namespace kestrel
