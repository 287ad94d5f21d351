#pragma once
// The own-locator dialog TMyL: the station's locator while operating portable or mobile.

#include <string>
#include <string_view>

#include "core/common/text.h"
#include "core/config/station_settings.h"

namespace kestrel {

struct OwnLocatorDialog {
    // FormCreate: the field shows the current own locator.
    explicit OwnLocatorDialog(std::string_view myLocator)
        : locatorEdit(UpperCaseAscii(myLocator)) {}

    // The field converts to capitals as the operator types.
    void LocatorEditChange(std::string_view text) { locatorEdit = UpperCaseAscii(text); }

    // OK or Enter. The entry is not checked: any text becomes the own locator.
    [[nodiscard]] std::string Accept() const { return Left(locatorEdit, kMaxSettingText); }

    std::string locatorEdit;
};

}  // namespace kestrel
