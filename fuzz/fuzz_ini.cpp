// The settings file: reading any content, and the line-preserving edit of one key.

#include "core/config/ini_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    std::string_view rest = fuzz::AsView(data, size);
    const std::string_view section = fuzz::NextPart(rest);
    const std::string_view key = fuzz::NextPart(rest);
    const std::string_view value = fuzz::NextPart(rest);
    const std::string_view content = rest;

    std::int32_t number = 0;
    (void)ParseProfileInteger(value, number);
    const std::string edited = EditIniContent(content, section, key, value);
    (void)EditIniContent(edited, section, key, value);

    const std::string path = fuzz::ScratchDir() + "Kestrel.ini";
    fuzz::WriteFile(path, content);
    const IniFile ini(path);
    (void)ini.ReadString(section, key, "x");
    (void)ini.ReadInteger(section, key, -1);
    (void)ini.ReadBool(section, key, true);
    (void)ini.ReadString("General", "MyCall", "XX9XX");
    return 0;
}
