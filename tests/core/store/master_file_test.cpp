#include <gtest/gtest.h>

#include <filesystem>

#include "core/config/station_settings.h"
#include "core/store/master_file.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::ReadBytes;
using test::TempBaseDir;
using test::WriteBytes;

MasterRecord MakeMaster(const std::string& call, const std::string& name, std::uint8_t variant) {
    MasterRecord rec;
    rec.call = call;
    rec.name = name;
    rec.variant = variant;
    return rec;
}

TEST(MasterFile, HandBuiltBytes) {
    MasterRecord rec;
    rec.call = "Q1ABC";
    rec.name = "J\xFCrgen";  // Windows-1252 u-umlaut
    rec.qth = "K\xF6ln";
    rec.locator = "JO30LW";
    rec.dok = "G01";
    rec.variant = 3;
    rec.yl = true;
    rec.datum = "24.12.2026";
    rec.startTime = "18:05";

    std::string expected(574, '\0');
    const auto put = [&](std::size_t offset, const std::string& text) {
        expected[offset] = static_cast<char>(text.size());
        expected.replace(offset + 1, text.size(), text);
    };
    put(0, "Q1ABC");
    put(21, "J\xFCrgen");
    put(62, "K\xF6ln");
    put(103, "JO30LW");
    put(110, "G01");
    expected[121] = 3;
    expected[122] = 1;
    put(123, "24.12.2026");
    put(134, "18:05");

    TempBaseDir dir;
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1ABC");
    EXPECT_EQ(AppendMaster(log, rec), 0);
    EXPECT_EQ(ReadBytes(log.stdPath), expected);
}

TEST(MasterFile, CountReadAppendRewrite) {
    TempBaseDir dir;
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1ABC");
    EXPECT_EQ(CountMasters(log), 0);
    MasterRecord buffer = MakeMaster("KEEP", "", 1);
    ReadMaster(log, 0, buffer);
    EXPECT_EQ(buffer.call.Str(), "KEEP");
    RewriteMaster(log, MakeMaster("X", "", 1), 0);
    EXPECT_FALSE(std::filesystem::exists(log.stdPath));

    EXPECT_EQ(AppendMaster(log, MakeMaster("Q1ABC", "Hans", 1)), 0);
    EXPECT_EQ(AppendMaster(log, MakeMaster("Q1ABC", "Hans-Peter", 2)), 1);
    EXPECT_EQ(CountMasters(log), 2);

    ReadMaster(log, 2, buffer);  // index equal to the count
    EXPECT_EQ(buffer.call.Str(), "KEEP");
    // A number at or past the end rewrites nothing and leaves no hole.
    const std::string two = ReadBytes(log.stdPath);
    RewriteMaster(log, MakeMaster("Q9XYZ", "", 1), 2);
    RewriteMaster(log, MakeMaster("Q9XYZ", "", 1), 5);
    EXPECT_EQ(ReadBytes(log.stdPath), two);

    // Variants are independent records: changing variant 2 leaves variant 1 alone.
    RewriteMaster(log, MakeMaster("Q1ABC", "Peter", 2), 1);
    ReadMaster(log, 0, buffer);
    EXPECT_EQ(buffer.name.Str(), "Hans");
    ReadMaster(log, 1, buffer);
    EXPECT_EQ(buffer.name.Str(), "Peter");
    EXPECT_EQ(buffer.variant, 2);

    // A partial record at the end is not counted and the next append overwrites it.
    std::string bytes = ReadBytes(log.stdPath);
    bytes.append(10, 'x');
    WriteBytes(log.stdPath, bytes);
    EXPECT_EQ(CountMasters(log), 2);
    EXPECT_EQ(AppendMaster(log, MakeMaster("Q2XYZ", "", 1)), 2);
    EXPECT_EQ(std::filesystem::file_size(log.stdPath), 3u * 574u);
}

}  // namespace
}  // namespace kestrel
