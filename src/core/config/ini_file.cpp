#include "core/config/ini_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <vector>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include "core/common/errors.h"
#include "core/common/file_io.h"
#include "core/common/text.h"

namespace kestrel {
namespace {

// The settings file is a few hundred bytes; one of megabytes is not a settings file.
constexpr std::size_t kMaxIniSize = 4 * 1024 * 1024;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct Line {
    std::string_view text;  // without its line end
    std::string_view end;   // "\r\n", "\n" or "" for a last line without one
};

std::vector<Line> SplitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const auto nl = content.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.push_back({content.substr(pos), {}});
            break;
        }
        std::size_t textEnd = nl;
        if (textEnd > pos && content[textEnd - 1] == '\r') {
            --textEnd;
        }
        lines.push_back({content.substr(pos, textEnd - pos), content.substr(textEnd, nl + 1 - textEnd)});
        pos = nl + 1;
    }
    return lines;
}

// The section name of a header line "[name]", or nothing.
bool SectionName(std::string_view line, std::string_view& name) {
    const auto t = TrimAscii(line);
    if (t.size() < 2 || t.front() != '[') {
        return false;
    }
    const auto close = t.find(']');
    if (close == std::string_view::npos) {
        return false;
    }
    name = TrimAscii(t.substr(1, close - 1));
    return true;
}

bool IsComment(std::string_view line) {
    const auto t = TrimAscii(line);
    return !t.empty() && (t.front() == ';' || t.front() == '#');
}

bool KeyName(std::string_view line, std::string_view& key) {
    if (IsComment(line)) {
        return false;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    key = TrimAscii(line.substr(0, eq));
    return true;
}

}  // namespace

bool ParseProfileInteger(std::string_view text, std::int32_t& value) {
    text = TrimAscii(text);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint32_t u = 0;
        const auto digits = text.substr(2);
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), u, 16);
        if (ec != std::errc() || ptr != digits.data() + digits.size()) {
            return false;
        }
        value = static_cast<std::int32_t>(u);
        return true;
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return false;
        }
    }
    std::int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        return false;
    }
    value = v;
    return true;
}

bool IniFile::Exists() const {
    // Anything in the file's place counts, also what cannot be read: reading it then says why.
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    // A folder, pipe or device in the file's place, a file that may not be read or fails to
    // read is an IoError naming the file: a settings file that exists but cannot be read must
    // never pass for a missing one.
    const std::optional<std::string> read = ReadWholeFile(path_, kMaxIniSize);
    if (!read) {
        return std::string(defaultValue);
    }
    const std::string& content = *read;
    // Multi-key mode keeps every value in file order, so the first of duplicate keys wins,
    // as it does in the profile functions this file format comes from.
    CSimpleIniA ini(false, true, false);
    if (ini.LoadData(content.data(), content.size()) < 0) {
        return std::string(defaultValue);
    }
    const std::string s(section);
    const std::string k(key);
    const char* v = ini.GetValue(s.c_str(), k.c_str(), nullptr);
    return v == nullptr ? std::string(defaultValue) : std::string(v);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
    std::int32_t value = defaultValue;
    const std::string text = ReadString(section, key, {});
    if (!ParseProfileInteger(text, value)) {
        return defaultValue;
    }
    return value;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

namespace {

std::string EditIniBody(std::string_view content, std::string_view section,
                        std::string_view key, std::string_view value) {
    const auto lines = SplitLines(content);
    std::string eol = "\n";
    if (!lines.empty() && !lines.front().end.empty()) {
        eol = std::string(lines.front().end);
    }
    const std::string keyLine = std::string(key) + "=" + std::string(value);

    std::size_t sectionStart = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (SectionName(lines[i].text, name) && EqualsIgnoreCaseAscii(name, section)) {
            sectionStart = i;
            break;
        }
    }

    std::string out;
    out.reserve(content.size() + keyLine.size() + section.size() + 8);
    const auto appendLine = [&](std::size_t i) {
        out.append(lines[i].text);
        out.append(lines[i].end);
    };

    if (sectionStart == lines.size()) {
        out.assign(content);
        if (!out.empty() && out.back() != '\n') {
            out.append(eol);
        }
        out.append("[").append(section).append("]").append(eol);
        out.append(keyLine).append(eol);
        return out;
    }

    std::size_t keyAt = lines.size();
    std::size_t lastContent = sectionStart;
    for (std::size_t i = sectionStart + 1; i < lines.size(); ++i) {
        std::string_view name;
        if (SectionName(lines[i].text, name)) {
            break;
        }
        std::string_view k;
        if (keyAt == lines.size() && KeyName(lines[i].text, k) && EqualsIgnoreCaseAscii(k, key)) {
            keyAt = i;
        }
        if (!TrimAscii(lines[i].text).empty()) {
            lastContent = i;
        }
    }

    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == keyAt) {
            const auto eq = lines[i].text.find('=');
            out.append(lines[i].text.substr(0, eq + 1)).append(value).append(lines[i].end);
            continue;
        }
        appendLine(i);
        if (keyAt == lines.size() && i == lastContent) {
            if (lines[i].end.empty()) {
                out.append(eol);
            }
            out.append(keyLine).append(eol);
        }
    }
    return out;
}

}  // namespace

std::string EditIniContent(std::string_view content, std::string_view section,
                           std::string_view key, std::string_view value) {
    // The reader skips one byte-order mark, so the first section header behind it is a header
    // here too; the mark itself stays where it is.
    if (content.starts_with(kUtf8Bom)) {
        return std::string(kUtf8Bom) +
               EditIniBody(content.substr(kUtf8Bom.size()), section, key, value);
    }
    return EditIniBody(content, section, key, value);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // The new file replaces the old one atomically, so a crash leaves either the old or the
    // new settings; it keeps the old one's mode, its owner where the rights allow, and a
    // symbolic link to it.
    try {
        const std::string content = ReadWholeFile(path_, kMaxIniSize).value_or(std::string());
        ReplaceFile(path_, EditIniContent(content, section, key, value));
    } catch (const IoError& e) {
        throw SettingsWriteError(path_, e.ErrorNumber());
    }
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

}  // namespace kestrel
