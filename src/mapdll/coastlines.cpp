#include "mapdll/coastlines.h"

#include <cstdint>
#include <optional>

#include "core/common/errors.h"
#include "core/common/file_io.h"

namespace kestrel::map {
namespace {

class Reader {
  public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    bool U32(std::uint32_t& value) {
        if (bytes_.size() - pos_ < 4) {
            return false;
        }
        value = 0;
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(bytes_[pos_ + i]);
        }
        pos_ += 4;
        return true;
    }
    bool I16(std::int16_t& value) {
        if (bytes_.size() - pos_ < 2) {
            return false;
        }
        const auto low = static_cast<unsigned char>(bytes_[pos_]);
        const auto high = static_cast<unsigned char>(bytes_[pos_ + 1]);
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        pos_ += 2;
        return true;
    }
    [[nodiscard]] std::size_t Left() const { return bytes_.size() - pos_; }
    [[nodiscard]] bool StartsWith(std::string_view magic) {
        if (bytes_.compare(0, magic.size(), magic) != 0) {
            return false;
        }
        pos_ = magic.size();
        return true;
    }

  private:
    const std::string& bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

std::vector<Coastline> ParseCoastlines(const std::string& bytes) {
    Reader in(bytes);
    std::uint32_t lineCount = 0;
    if (!in.StartsWith("KCL1") || !in.U32(lineCount)) {
        return {};
    }
    std::vector<Coastline> lines;
    for (std::uint32_t i = 0; i < lineCount; ++i) {
        std::uint32_t pointCount = 0;
        // A count larger than what is left cannot be real: refuse before reserving memory.
        if (!in.U32(pointCount) || pointCount > in.Left() / 4) {
            return {};
        }
        Coastline line;
        line.reserve(pointCount);
        for (std::uint32_t p = 0; p < pointCount; ++p) {
            std::int16_t lon = 0;
            std::int16_t lat = 0;
            in.I16(lon);
            in.I16(lat);
            if (lon < -18000 || lon > 18000 || lat < -9000 || lat > 9000) {
                return {};
            }
            line.push_back({lon / 100.0, lat / 100.0});
        }
        lines.push_back(std::move(line));
    }
    if (in.Left() != 0) {
        return {};
    }
    return lines;
}

std::vector<Coastline> LoadCoastlines(const std::string& path) {
    // The shipped coast file is a few hundred kilobytes; the map is drawn without coasts when
    // it is missing or unreadable.
    constexpr std::size_t kMaxCoastSize = 64 * 1024 * 1024;
    try {
        const std::optional<std::string> bytes = ReadWholeFile(path, kMaxCoastSize);
        return bytes ? ParseCoastlines(*bytes) : std::vector<Coastline>{};
    } catch (const IoError&) {
        return {};
    }
}

}  // namespace kestrel::map
