#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/common/errors.h"
#include "core/config/station_settings.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::ReadBytes;
using test::TempBaseDir;
using test::WriteBytes;
using test::TempDir;

QsoRecord MakeQso(const std::string& call, const std::string& datum = "19.06.2001",
                  const std::string& time = "14:35") {
    QsoRecord rec;
    rec.call = call;
    SetQsoDate(rec, datum);
    SetQsoStartTime(rec, time);
    rec.band = "2m";
    rec.bandIndex = 1;
    return rec;
}

// The bytes a correct writer of the layout produces for one QSO, built by hand from the
// layout table, not from our structs.
std::string HandBuiltQsoBytes() {
    std::string b(488, '\0');
    const auto put = [&](std::size_t offset, const std::string& text) {
        b[offset] = static_cast<char>(text.size());
        b.replace(offset + 1, text.size(), text);
    };
    put(0, "DL1ABC/P");
    put(21, "JO62QM");
    b[28] = 0x34;  // masterIndex 0x1234 little-endian
    b[29] = 0x12;
    b[32] = 2;     // masterVariant
    put(33, "19.06.2001");
    const std::int32_t dateKey = 20010619;  // 0x0131_5A2B
    for (int i = 0; i < 4; ++i) {
        b[44 + i] = static_cast<char>((dateKey >> (8 * i)) & 0xFF);
    }
    put(48, "14:35");
    b[58] = static_cast<char>(1435 & 0xFF);
    b[59] = static_cast<char>(1435 >> 8);
    put(60, "14:41");
    put(69, "23cm");
    b[75] = 3;
    put(76, "CW");
    b[87] = 1;
    put(88, "599");
    put(92, "579");
    b[96] = static_cast<char>(0xF4);  // qrb 500
    b[97] = 0x01;
    b[98] = 45;                       // winkel 45
    put(100, "Nr 042");
    b[152] = 1;  // portable
    b[154] = 1;  // qslAn
    b[156] = 1;  // infoMark
    put(157, "Contest: M\xFCnchen");  // Windows-1252 u-umlaut
    put(258, "JN58AA");
    return b;
}

TEST(StoreLayout, QsoRecordMatchesHandBuiltBytes) {
    QsoRecord rec;
    rec.call = "DL1ABC/P";
    rec.locator = "JO62QM";
    rec.masterIndex = 0x1234;
    rec.masterVariant = 2;
    SetQsoDate(rec, "19.06.2001");
    SetQsoStartTime(rec, "14:35");
    rec.endTime = "14:41";
    rec.band = "23cm";
    rec.bandIndex = 3;
    rec.mode = "CW";
    rec.modeIndex = 1;
    rec.rstSent = "599";
    rec.rstReceived = "579";
    rec.qrb = 500;
    rec.winkel = 45;
    rec.infoText = "Nr 042";
    rec.portable = true;
    rec.qslAn = true;
    rec.infoMark = true;
    rec.bemerkung = "Contest: M\xFCnchen";
    rec.ownLocator = "JN58AA";

    TempBaseDir dir;
    const LogPaths log = BuildLogPaths(dir.Base(), "DL9XYZ");
    AppendQso(log, rec);
    EXPECT_EQ(ReadBytes(log.logPath), HandBuiltQsoBytes());

    // The index entry: call cut to 10, padding zero, numbers little-endian.
    std::string idx(28, '\0');
    idx[0] = 8;
    idx.replace(1, 8, "DL1ABC/P");
    idx[16] = 0x34;
    idx[17] = 0x12;
    for (int i = 0; i < 4; ++i) {
        idx[20 + i] = static_cast<char>((20010619 >> (8 * i)) & 0xFF);
    }
    idx[24] = static_cast<char>(1435 & 0xFF);
    idx[25] = static_cast<char>(1435 >> 8);
    EXPECT_EQ(ReadBytes(log.lidPath), idx);

    // And a file written elsewhere reads back field for field.
    QsoRecord back;
    ReadQso(log, 0, back);
    EXPECT_EQ(back.bemerkung.Str(), "Contest: M\xFCnchen");
    EXPECT_EQ(back.qrb.Get(), 500);
    EXPECT_TRUE(back.infoMark.Get());
    EXPECT_FALSE(back.mobile.Get());
}

TEST(StoreLayout, LongTextsAreCutAndShortOnesZeroTheTail) {
    QsoRecord rec;
    rec.call = "ABCDEFGHIJKLMNOPQRSTU";  // 21 characters
    EXPECT_EQ(rec.call.Str(), "ABCDEFGHIJKLMNOPQRST");
    rec.call = "DL1A";
    EXPECT_EQ(rec.call.length, 4);
    for (std::size_t i = 4; i < 20; ++i) {
        EXPECT_EQ(rec.call.chars[i], '\0') << i;
    }
    // A foreign file with a length byte past the capacity never reads past the field.
    rec.locator.length = 200;
    EXPECT_EQ(rec.locator.View().size(), 6u);
}

TEST(StoreKeys, DateAndTimeKeys) {
    EXPECT_EQ(DateKeyOf("19.06.2001"), 20010619);
    EXPECT_EQ(DateKeyOf("01.01.2002"), 20020101);
    // Not checked: a letter contributes its code difference, as existing files expect.
    EXPECT_EQ(DateKeyOf("1A.01.2002"), 20020100 + 10 + ('A' - '0'));
    // A short text never reads beyond itself; the missing characters count as "0".
    EXPECT_EQ(DateKeyOf("19.06"), 619);
    EXPECT_EQ(DateKeyOf(""), 0);

    EXPECT_EQ(TimeKeyOf("14:35"), 1435);
    EXPECT_EQ(TimeKeyOf("00:05"), 5);
    EXPECT_EQ(TimeKeyOf("14.35"), 1435);  // the third character is not looked at
    EXPECT_EQ(TimeKeyOf("23:59:59"), 2359);
    for (const char* bad : {"1435", "14:3", "", "ab:cd", "14:3x", " 4:35"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TimeKeyOf(bad), ConvertError);
    }
    try {
        TimeKeyOf("14:3x");
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'x' ist kein g\xFCltiger Integerwert");
    }
}

TEST(QsoFile, MissingFileIsAnEmptyLog) {
    TempBaseDir dir;
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1ABC");
    EXPECT_EQ(CountQsos(log), 0);
    QsoRecord buffer = MakeQso("UNTOUCHED");
    ReadQso(log, 0, buffer);
    EXPECT_EQ(buffer.call.Str(), "UNTOUCHED");
    RewriteQso(log, MakeQso("X"), 0);
    EXPECT_FALSE(std::filesystem::exists(log.logPath));

    EXPECT_EQ(AppendQso(log, MakeQso("DL1ABC")), 0);
    EXPECT_EQ(CountQsos(log), 1);
    const auto index = ReadLogIndex(log);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].recordNumber.Get(), 0);
}

TEST(QsoFile, AppendReadRewrite) {
    TempBaseDir dir;
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1ABC");
    for (const char* call : {"A1", "B2", "C3"}) {
        AppendQso(log, MakeQso(call));
    }
    QsoRecord rec;
    ReadQso(log, 2, rec);
    EXPECT_EQ(rec.call.Str(), "C3");
    rec = MakeQso("UNCHANGED");
    ReadQso(log, 3, rec);  // index equal to the count
    EXPECT_EQ(rec.call.Str(), "UNCHANGED");

    RewriteQso(log, MakeQso("LAST"), 0);
    RewriteQso(log, MakeQso("FIRST"), 1);
    RewriteQso(log, MakeQso("BEYOND"), 9);  // past the end: no hole of zero records
    EXPECT_EQ(CountQsos(log), 3);
    ReadQso(log, 0, rec);
    EXPECT_EQ(rec.call.Str(), "FIRST");
    ReadQso(log, 2, rec);
    EXPECT_EQ(rec.call.Str(), "LAST");

    // The index keeps the calls the QSOs had when they were appended.
    const auto index = ReadLogIndex(log);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[0].call.Str(), "A1");
    EXPECT_EQ(index[2].call.Str(), "C3");
    EXPECT_EQ(index[2].recordNumber.Get(), 2);
}

TEST(QsoFile, TrailingPartialRecordIsNotCountedAndGetsOverwritten) {
    TempBaseDir dir;
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1ABC");
    AppendQso(log, MakeQso("FIRST"));
    std::string bytes = ReadBytes(log.logPath);
    bytes.append(100, '\x7F');
    WriteBytes(log.logPath, bytes);
    EXPECT_EQ(CountQsos(log), 1);

    EXPECT_EQ(AppendQso(log, MakeQso("SECOND")), 1);
    EXPECT_EQ(std::filesystem::file_size(log.logPath), 2u * 488u);
    QsoRecord rec;
    ReadQso(log, 1, rec);
    EXPECT_EQ(rec.call.Str(), "SECOND");
}

TEST(QsoFile, TwelveCharacterCallIsIndexedByItsFirstTen) {
    TempBaseDir dir;
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1ABC");
    AppendQso(log, MakeQso("DL1ABCDEFGHI"));
    const auto index = ReadLogIndex(log);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].call.Str(), "DL1ABCDEFG");
}

TEST(QsoFile, MissingIndexThenAppendKeepsCorrectRecordNumbers) {
    TempBaseDir dir;
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1ABC");
    AppendQso(log, MakeQso("A1"));
    AppendQso(log, MakeQso("B2"));
    std::filesystem::remove(log.lidPath);
    AppendQso(log, MakeQso("C3"));
    const auto index = ReadLogIndex(log);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].recordNumber.Get(), 2);
}

TEST(QsoFile, IoFailuresCarryTheErrorNumber) {
    TempDir dir;  // no Log/ folder: the program creates none
    const LogPaths missingFolder = BuildLogPaths(dir.Base(), "DL1ABC");
    EXPECT_EQ(CountQsos(missingFolder), 0);
    try {
        AppendQso(missingFolder, MakeQso("X"));
        FAIL() << "append into a missing folder succeeded";
    } catch (const IoError& e) {
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
        // The number the operator knows first, then the file and the reason.
        EXPECT_EQ(std::string(e.what()), "E/A-Fehler " + std::to_string(ENOENT) + "\nDatei: " +
                                             missingFolder.logPath +
                                             "\nDatei oder Ordner nicht gefunden");
    }

    // A folder where the QSO file should be.
    std::filesystem::create_directories(dir.Path() / "Log" / "DL1ABC.LOG");
    const LogPaths blocked = BuildLogPaths(dir.Base(), "DL1ABC");
    EXPECT_THROW(AppendQso(blocked, MakeQso("X")), IoError);
    EXPECT_FALSE(std::filesystem::exists(blocked.lidPath));
}

TEST(QsoFile, ReadOnlyFolderRefusesTheFirstQso) {
    TempBaseDir dir;
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(dir.Path() / "Log", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec |
                                                         std::filesystem::perms::others_read |
                                                         std::filesystem::perms::others_exec);
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1ABC");
    // Root ignores folder rights, so the attempt runs in a child as an ordinary user.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(65534) != 0) {
                std::_Exit(3);
            }
            try {
                AppendQso(log, MakeQso("X"));
            } catch (const IoError& e) {
                std::_Exit(e.ErrorNumber() == EACCES ? 0 : 1);
            }
            std::_Exit(2);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists(log.logPath));
}

// A log of 65,536 QSOs is full: record numbers are 16 bits wide. The files are sparse, so the
// test costs no real disk space.
TEST(StoreLimits, FullLogRefusesTheNextRecordBeforeWritingAnything) {
    TempBaseDir dir;
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1ABC");
    WriteBytes(log.logPath, "");
    WriteBytes(log.lidPath, "");
    ASSERT_EQ(::truncate(log.logPath.c_str(), 65'536 * 488), 0);
    ASSERT_EQ(::truncate(log.lidPath.c_str(), 65'536 * 28), 0);
    EXPECT_THROW(AppendQso(log, MakeQso("ONE-TOO-MANY")), LimitError);
    EXPECT_EQ(std::filesystem::file_size(log.logPath), 65'536u * 488u);
    EXPECT_EQ(std::filesystem::file_size(log.lidPath), 65'536u * 28u);

    // One below the limit is still taken, as record number 65,535.
    ASSERT_EQ(::truncate(log.logPath.c_str(), 65'535 * 488), 0);
    EXPECT_EQ(AppendQso(log, MakeQso("LAST")), 65'535);
    QsoRecord rec;
    ReadQso(log, 65'535, rec);
    EXPECT_EQ(rec.call.Str(), "LAST");

    WriteBytes(log.stdPath, "");
    ASSERT_EQ(::truncate(log.stdPath.c_str(), 65'536 * 574), 0);
    EXPECT_THROW(AppendMaster(log, MasterRecord{}), LimitError);
    EXPECT_EQ(std::filesystem::file_size(log.stdPath), 65'536u * 574u);
    try {
        AppendMaster(log, MasterRecord{});
    } catch (const LimitError& e) {
        EXPECT_NE(std::string(e.what()).find("65536"), std::string::npos);
    }
}

}  // namespace
}  // namespace kestrel
