#pragma once
// The settings file in the Windows profile form. Operators edit this file by hand, so a write
// changes only its own key's line and keeps every other byte (comments, unknown keys, blank
// lines, CRLF line ends), and replaces the file atomically.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}

    [[nodiscard]] const std::string& Path() const { return path_; }
    // True when anything stands at the path, also a file that cannot be read.
    [[nodiscard]] bool Exists() const;

    // Sections and keys match without regard to case; an absent key (also in an absent
    // section, or an absent file) gives the default. A file that exists but cannot be read
    // (no rights, a read error, a folder or pipe in its place) raises IoError with its path.
    [[nodiscard]] std::string ReadString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue) const;
    // A value that is not a whole number gives the default; "0x"/"0X" introduces hex.
    [[nodiscard]] std::int32_t ReadInteger(std::string_view section, std::string_view key,
                                           std::int32_t defaultValue) const;
    // Any whole number other than 0 is true.
    [[nodiscard]] bool ReadBool(std::string_view section, std::string_view key,
                                bool defaultValue) const;

    // Replaces the value where the key stands, or adds the key (and its section, and the
    // file). Throws SettingsWriteError when the file cannot be read or written. A symbolic
    // link stays a link: the file it names is replaced.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

private:
    std::string path_;
};

// The whole number a profile value stands for, as the reads above take it.
bool ParseProfileInteger(std::string_view text, std::int32_t& value);

// The file content after setting one key; exposed for tests and fuzzing.
std::string EditIniContent(std::string_view content, std::string_view section,
                           std::string_view key, std::string_view value);

}  // namespace kestrel
