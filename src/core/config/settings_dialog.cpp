#include "core/config/settings_dialog.h"

#include "core/common/keys.h"
#include "core/common/text.h"
#include "core/config/ini_file.h"
#include "core/config/integer_text.h"

namespace kestrel {

namespace {

std::string SettingText(std::string_view text) {
    return Left(UpperCaseAscii(text), kMaxSettingText);
}

}  // namespace

UnsupportedUtcOffset::UnsupportedUtcOffset(std::int32_t offset)
    : KestrelError("UTC Zeit " + std::to_string(offset) +
                   " ist nicht m\xF6glich: erlaubt sind -2, -1, 0 und 1.") {}

SettingsDialog::SettingsDialog(StationSettings& settings, std::string settingsPath)
    : settings_(settings),
      settingsPath_(std::move(settingsPath)),
      savedMyCall_(settings.myCall),
      savedMyLocator_(settings.myLocator),
      savedMyDok_(settings.myDok),
      kwModeBefore_(settings.kwMode) {
    MyLocatorChange(settings_.myLocator);
    MyCallChange(settings_.myCall);
    MyDOKChange(settings_.myDok);
    utc = std::to_string(settings_.utc);
    kwm = settings_.kwMode;
    al = settings_.autoLog;
    aq = settings_.autoQsl;
}

void SettingsDialog::MyCallChange(std::string_view text) {
    myCall = UpperCaseAscii(text);
    settings_.myCall = SettingText(text);
}

void SettingsDialog::MyLocatorChange(std::string_view text) {
    myLocator = UpperCaseAscii(text);
    settings_.myLocator = SettingText(text);
}

void SettingsDialog::MyDOKChange(std::string_view text) {
    myDok = UpperCaseAscii(text);
    settings_.myDok = SettingText(text);
}

void SettingsDialog::MyCallKeyPress(char key) {
    if (key == kEnterKey) {
        focus = Focus::MyLocator;
    }
}

void SettingsDialog::MyLocatorKeyPress(char key) {
    if (key == kEnterKey) {
        focus = Focus::MyDOK;
    }
}

void SettingsDialog::MyDOKKeyPress(char key) {
    if (key == kEnterKey) {
        focus = Focus::Utc;
    }
}

void SettingsDialog::UtcKeyPress(char key) {
    if (key == kEnterKey) {
        focus = Focus::Uebernehmen;
    }
}

void SettingsDialog::UebernehmenClick() {
    IniFile ini(settingsPath_);
    ini.WriteString("General", "MyCall", myCall);
    ini.WriteString("Logs", myCall, myLocator);
    ini.WriteString("General", "MyDok", myDok);
    const std::int32_t offset = ToInteger(utc);
    if (offset < kMinUtcOffset || offset > kMaxUtcOffset) {
        throw UnsupportedUtcOffset(offset);
    }
    ini.WriteInteger("General", "UTC", offset);
    ini.WriteBool("Modes", "KWMode", kwm);
    ini.WriteBool("Modes", "AutoLog", al);
    ini.WriteBool("Modes", "AutoQSL", aq);
    settings_.utc = offset;
    settings_.kwMode = kwm;
    settings_.autoLog = al;
    settings_.autoQsl = aq;
    result_ = Result::Accepted;
}

void SettingsDialog::AbbrechenClick() {
    MyLocatorChange(savedMyLocator_);
    MyCallChange(savedMyCall_);
    MyDOKChange(savedMyDok_);
    utc = std::to_string(settings_.utc);
    result_ = Result::Cancelled;
}

void SettingsDialog::CloseBox() {
    result_ = Result::Cancelled;
}

}  // namespace kestrel
