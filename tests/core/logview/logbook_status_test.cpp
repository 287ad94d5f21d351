// The logbook status: names, counts and first and last dates of the QSO and master files.

#include "core/logview/logbook_status.h"

#include "log_fixture.h"

namespace kestrel::test {
namespace {

class LogbookStatusTest : public LogTest {};

TEST_F(LogbookStatusTest, MissingOrEmptyFilesShowZeroAndNoDates) {
    for (const bool empty : {false, true}) {
        if (empty) {
            WriteBytes(paths.logPath, "");
            WriteBytes(paths.stdPath, "");
        }
        const LogbookStatus s = ReadLogbookStatus(paths);
        EXPECT_EQ(s.logFileName, "DL1TST.LOG");
        EXPECT_EQ(s.masterFileName, "DL1TST.STD");
        EXPECT_EQ(s.qsoCount, "0");
        EXPECT_EQ(s.masterCount, "0");
        EXPECT_EQ(s.firstQsoDate, "");
        EXPECT_EQ(s.lastQsoDate, "");
        EXPECT_EQ(s.firstMasterDate, "");
        EXPECT_EQ(s.lastMasterDate, "");
        EXPECT_FALSE(s.error);
    }
}

TEST_F(LogbookStatusTest, FirstAndLastDatesAsStored) {
    QsoRecord only = NumberedQso(1);
    only.datum = "1.2.24";  // typed in another form: shown as it is
    AppendQso(paths, only, Durability::Unsynced);
    AppendMaster(paths, NumberedMaster(1), Durability::Unsynced);
    MasterRecord later = NumberedMaster(2);
    later.datum = "17.05.2024";
    AppendMaster(paths, later, Durability::Unsynced);

    const LogbookStatus s = ReadLogbookStatus(paths);
    EXPECT_EQ(s.qsoCount, "1");
    EXPECT_EQ(s.firstQsoDate, "1.2.24");
    EXPECT_EQ(s.lastQsoDate, "1.2.24");
    EXPECT_EQ(s.masterCount, "2");
    EXPECT_EQ(s.firstMasterDate, "01.02.2024");
    EXPECT_EQ(s.lastMasterDate, "17.05.2024");

    QsoRecord last = NumberedQso(2);
    last.datum = "03.03.2024";
    AppendQso(paths, last, Durability::Unsynced);
    const LogbookStatus two = ReadLogbookStatus(paths);
    EXPECT_EQ(two.firstQsoDate, "1.2.24");
    EXPECT_EQ(two.lastQsoDate, "03.03.2024");
}

TEST_F(LogbookStatusTest, FullLogCountsAllItsQsos) {
    WriteBytes(paths.logPath, "");
    std::filesystem::resize_file(paths.logPath, 65'536 * sizeof(QsoRecord));
    EXPECT_EQ(ReadLogbookStatus(paths).qsoCount, "65536");
}

}  // namespace
}  // namespace kestrel::test
