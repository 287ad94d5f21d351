#pragma once
// The settings dialog TEinstellungenBox as a presentation model. Call sign, locator and DOK
// take effect in the station settings while the operator types; everything is written to
// "Kestrel.ini" on accept.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/errors.h"
#include "core/config/station_settings.h"

namespace kestrel {

// The clock functions know only these hour offsets.
inline constexpr std::int32_t kMinUtcOffset = -2;
inline constexpr std::int32_t kMaxUtcOffset = 1;

// A UTC offset the clock cannot apply; refused at accept so it never reaches the clock.
class UnsupportedUtcOffset : public KestrelError {
  public:
    explicit UnsupportedUtcOffset(std::int32_t offset);
};

class SettingsDialog {
  public:
    enum class Focus { None, MyCall, MyLocator, MyDOK, Utc, Uebernehmen };
    enum class Result { Open, Accepted, Cancelled };

    // FormCreate: keeps the values for cancel and fills the fields from the settings.
    SettingsDialog(StationSettings& settings, std::string settingsPath);

    void MyCallChange(std::string_view text);
    void MyLocatorChange(std::string_view text);
    void MyDOKChange(std::string_view text);
    void MyCallKeyPress(char key);
    void MyLocatorKeyPress(char key);
    void MyDOKKeyPress(char key);
    void UtcKeyPress(char key);

    // Writes the keys in order and closes. A UTC text that is no whole number (ConvertError),
    // an offset the clock cannot apply (UnsupportedUtcOffset) or a failed write
    // (SettingsWriteError) stops it with the dialog still open; keys written before stay.
    void UebernehmenClick();
    // Puts call sign, locator, DOK and UTC back as they were and closes without writing.
    void AbbrechenClick();
    // The window's close box: closes as cancelled, keeping what was typed in memory.
    void CloseBox();

    [[nodiscard]] bool KwModeBefore() const { return kwModeBefore_; }
    [[nodiscard]] Result GetResult() const { return result_; }

    // The controls.
    std::string myCall;
    std::string myLocator;
    std::string myDok;
    std::string utc;
    bool kwm = false;
    bool al = false;  // shown and written back; the operator cannot change it
    bool aq = false;
    Focus focus = Focus::None;

  private:
    StationSettings& settings_;
    std::string settingsPath_;
    std::string savedMyCall_;
    std::string savedMyLocator_;
    std::string savedMyDok_;
    bool kwModeBefore_ = false;
    Result result_ = Result::Open;
};

}  // namespace kestrel
