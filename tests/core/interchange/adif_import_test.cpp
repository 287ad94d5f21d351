// Importing into an existing log: master variants, duplicates, refusals, mapped modes,
// computed distances, and the promise that a failed import leaves the files as they were.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/geo/distance.h"
#include "core/interchange/adif_import.h"
#include "core/interchange/log_snapshot.h"
#include "core/common/fault_injection.h"
#include "core/store/journal.h"
#include "log_builder.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::MakeMaster;
using test::MakeQso;
using test::MasterSpec;
using test::QsoSpec;
using test::ReadBytes;
using test::WriteBytes;

std::string Adi(std::initializer_list<std::string> records) {
    std::string s = "Hand-written test file\n<EOH>\n";
    for (const std::string& r : records) {
        s += r + "<EOR>\n";
    }
    return s;
}

std::string Field(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value;
}

std::string Qso(const std::string& call, const std::string& date, const std::string& time,
                const std::string& extra = "") {
    return Field("CALL", call) + Field("QSO_DATE", date) + Field("TIME_ON", time) +
           Field("BAND", "2m") + Field("MODE", "SSB") + extra;
}

class Import : public ::testing::Test {
  protected:
    void SetUp() override {
        station.myCall = "DL9XYZ";
        station.myLocator = "JO62QM";
        log = BuildLogPaths(base.Base(), station.myCall);
    }
    // One QSO in the log with DL1ABC, variant 2 of its master data.
    void LogWithDl1abc() {
        QsoSpec s;
        s.call = "DL1ABC";
        AppendMaster(log, MakeMaster(s, {"Old", "Ort", "A01", false}, 1), Durability::Unsynced);
        AppendMaster(log, MakeMaster(s, {"Hans", "Berlin", "D01", false}, 2), Durability::Unsynced);
        AppendQso(log, MakeQso(s, 1, 2), Durability::Unsynced);
    }
    std::string Snapshot() const {
        return ReadBytes(log.logPath) + "|" + ReadBytes(log.lidPath) + "|" + ReadBytes(log.stdPath);
    }

    test::TempBaseDir base;
    StationSettings station;
    LogPaths log;
};

TEST_F(Import, MasterDataReusedWhenEqualElseANewVariant) {
    LogWithDl1abc();
    const ImportSummary s = ImportAdif(
        log, station,
        Adi({Qso("DL1ABC/P", "20260502", "1000",
                 Field("NAME", "Hans") + Field("QTH", "Berlin") + Field("DARC_DOK", "D01")),
             Qso("DL1ABC", "20260502", "1100",
                 Field("NAME", "Hans") + Field("QTH", "Potsdam") + Field("DARC_DOK", "D01")),
             Qso("DL1ABC", "20260502", "1200",
                 Field("NAME", "Hans") + Field("QTH", "Potsdam") + Field("DARC_DOK", "D01")),
             Qso("G4NEW", "20260502", "1300",
                 Field("NAME", "Ann") + Field("APP_KESTREL_YL", "Y")),
             // A lower-case y is yes as well: the same data, reused.
             Qso("G4NEW", "20260502", "1400",
                 Field("NAME", "Ann") + Field("APP_KESTREL_YL", "y")),
             // Only the YL mark differs: a new variant.
             Qso("G4NEW", "20260502", "1500", Field("NAME", "Ann"))}));
    EXPECT_EQ(s.imported, 6u);
    EXPECT_EQ(s.newMasters, 3u);
    const auto qsos = ReadAllQsos(log);
    const auto masters = ReadAllMasters(log);
    ASSERT_EQ(qsos.size(), 7u);
    ASSERT_EQ(masters.size(), 5u);
    // Same data as the latest variant (2, record 1): reused, also for the /P call.
    EXPECT_EQ(qsos[1].masterIndex.Get(), 1);
    EXPECT_EQ(qsos[1].masterVariant, 2);
    // Changed QTH: variant 3 as a new record, then reused by the next QSO.
    EXPECT_EQ(qsos[2].masterIndex.Get(), 2);
    EXPECT_EQ(qsos[2].masterVariant, 3);
    EXPECT_EQ(qsos[3].masterIndex.Get(), 2);
    EXPECT_EQ(masters[2].call.View(), "DL1ABC");
    EXPECT_EQ(masters[2].qth.View(), "Potsdam");
    EXPECT_EQ(masters[2].variant, 3);
    EXPECT_EQ(masters[2].datum.View(), "02.05.2026");
    EXPECT_EQ(masters[2].startTime.View(), "11:00");
    // A new call starts at variant 1.
    EXPECT_EQ(qsos[4].masterIndex.Get(), 3);
    EXPECT_EQ(masters[3].variant, 1);
    EXPECT_TRUE(masters[3].yl.Get());
    EXPECT_EQ(qsos[5].masterIndex.Get(), 3);
    EXPECT_EQ(qsos[6].masterIndex.Get(), 4);
    EXPECT_EQ(masters[4].variant, 2);
    EXPECT_FALSE(masters[4].yl.Get());
    // Index entries carry the record numbers the QSOs got.
    const auto index = ReadLogIndex(log);
    ASSERT_EQ(index.size(), 7u);
    EXPECT_EQ(index[4].recordNumber.Get(), 4);
    EXPECT_EQ(index[4].call.View(), "G4NEW");
    EXPECT_EQ(index[4].masterIndex.Get(), 3);
    EXPECT_EQ(index[4].timeKey.Get(), 1300);
}

TEST_F(Import, NamesAreComparedAfterCuttingToTheFieldSize) {
    LogWithDl1abc();
    QsoSpec s;
    s.call = "DL2LONG";
    const std::string longName(40, 'N');
    AppendMaster(log, MakeMaster(s, {longName, "", "", false}, 1), Durability::Unsynced);
    AppendQso(log, MakeQso(s, 2, 1), Durability::Unsynced);
    const ImportSummary r = ImportAdif(
        log, station, Adi({Qso("DL2LONG", "20260503", "0800", Field("NAME", longName + "XYZ"))}));
    EXPECT_EQ(r.newMasters, 0u);
}

TEST_F(Import, DuplicatesInTheLogAndInTheFileAreSkippedAndCounted) {
    LogWithDl1abc();  // DL1ABC 01.05.2026 12:00 2m SSB
    const ImportSummary s =
        ImportAdif(log, station,
                   Adi({Qso("DL1ABC", "20260501", "1200"), Qso("DL1ABC", "20260501", "120059"),
                        Qso("DL1ABC", "20260501", "1201"), Qso("DL1ABC", "20260501", "1201"),
                        Qso("DL1ABC", "20260501", "1201", Field("MODE", "CW"))}));
    // Field order: the first MODE wins, so the last one is a duplicate as well.
    EXPECT_EQ(s.imported, 1u);
    EXPECT_EQ(s.duplicates, 4u);
}

TEST_F(Import, WhatKestrelCannotStoreIsRefusedWithItsReason) {
    const ImportSummary s = ImportAdif(
        log, station,
        Adi({Field("CALL", "A1") + Field("QSO_DATE", "20260501") + Field("TIME_ON", "1200") +
                 Field("BAND", "4m") + Field("MODE", "SSB"),
             Field("CALL", "A2") + Field("QSO_DATE", "20260501") + Field("TIME_ON", "1200") +
                 Field("FREQ", "70.200") + Field("MODE", "SSB"),
             Field("CALL", "A3") + Field("QSO_DATE", "20260501") + Field("TIME_ON", "1200") +
                 Field("BAND", "2m") + Field("MODE", "AM"),
             Field("CALL", "A4") + Field("QSO_DATE", "20261301") + Field("TIME_ON", "1200") +
                 Field("BAND", "2m"),
             Field("CALL", "A5") + Field("QSO_DATE", "20260501") + Field("BAND", "2m"),
             Field("QSO_DATE", "20260501") + Field("TIME_ON", "1200") + Field("BAND", "2m"),
             Field("CALL", "A7") + Field("QSO_DATE", "20260501") + Field("TIME_ON", "1200"),
             Field("CALL", "A8") + Field("QSO_DATE", "20260501") + Field("TIME_ON", "1200") +
                 Field("FREQ", "144.3")}));
    EXPECT_EQ(s.imported, 1u);
    ASSERT_EQ(s.refused.size(), 7u);
    const char* expected[] = {"Band '4m'",           "Frequenz '70.200'", "Betriebsart 'AM'",
                              "QSO_DATE '20261301'", "TIME_ON fehlt",     "CALL fehlt",
                              "weder BAND noch FREQ"};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_NE(Cp1252ToUtf8(s.refused[i].reason).find(expected[i]), std::string::npos)
            << Cp1252ToUtf8(s.refused[i].reason);
        EXPECT_EQ(s.refused[i].recordNumber, i + 1);
    }
    // The one that came in: band from the frequency, mode empty, since the file had none.
    const auto q = ReadAllQsos(log).at(0);
    EXPECT_EQ(q.band.View(), "2m");
    EXPECT_EQ(q.mode.View(), "");
    EXPECT_EQ(q.modeIndex, 9);
}

TEST_F(Import, ModesMapToKestrelsListAndMappingsAreCounted) {
    struct Case {
        std::string fields;
        const char* mode;
        const char* mapped;  // summary key, or ""
    };
    const Case cases[] = {
        {Field("MODE", "ssb") + Field("SUBMODE", "USB"), "SSB", ""},
        {Field("MODE", "PSK") + Field("SUBMODE", "PSK31"), "PSK31", ""},
        {Field("MODE", "PKT"), "Packet", ""},
        {Field("MODE", "MFSK") + Field("APP_KESTREL_MODE", "Digi"), "Digi", ""},
        {Field("MODE", "FT8"), "Digi", "FT8"},
        {Field("MODE", "MFSK") + Field("SUBMODE", "FT4"), "Digi", "MFSK/FT4"},
        {Field("MODE", "JT65"), "Digi", "JT65"},
        {Field("MODE", "Q65"), "Digi", "Q65"},
        {Field("MODE", "RTTY"), "RTTY", ""},
    };
    std::string file = "<EOH>";
    int minute = 0;
    for (const Case& c : cases) {
        file +=
            Field("CALL", "K1ABC") + Field("QSO_DATE", "20260501") +
            Field("TIME_ON", "12" + std::string(minute < 10 ? "0" : "") + std::to_string(minute)) +
            Field("BAND", "6m") + c.fields + "<EOR>";
        ++minute;
    }
    const ImportSummary s = ImportAdif(log, station, file);
    ASSERT_EQ(s.imported, std::size(cases));
    const auto qsos = ReadAllQsos(log);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(qsos[i].mode.View(), cases[i].mode) << i;
        EXPECT_EQ(kModeTable[qsos[i].modeIndex], cases[i].mode) << i;
        if (*cases[i].mapped != '\0') {
            EXPECT_EQ(s.mappedModes.at(cases[i].mapped), 1u) << cases[i].mapped;
        }
    }
    EXPECT_EQ(s.mappedModes.size(), 4u);
    const auto lines = FormatImportSummary(s);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        Cp1252FromUtf8("Betriebsart FT8 als Digi übernommen: 1")),
              lines.end());
}

TEST_F(Import, FieldsOfOtherLoggersLandInTheRecord) {
    const ImportSummary s = ImportAdif(
        log, station,
        "<call:6>OK1XYZ<qso_date:8>20260501<time_on:6>123456<time_off:4>1240<band:4>70CM"
        "<mode:2>CW<rst_sent:3>599<rst_rcvd:3>579<gridsquare:8>JO70FD12<my_gridsquare:6>JO62QM"
        "<qsl_sent:1>Y<qsl_rcvd:1>N<name:4>Petr<qth:5>Praha<comment:8>tnx fer "
        "<srx_string:3>017<darc_dok:0><eor>\r\n");
    ASSERT_EQ(s.imported, 1u);
    const QsoRecord q = ReadAllQsos(log).at(0);
    EXPECT_EQ(q.datum.View(), "01.05.2026");
    EXPECT_EQ(q.startTime.View(), "12:34");
    EXPECT_EQ(q.timeKey.Get(), 1234);
    EXPECT_EQ(q.dateKey.Get(), 20260501);
    EXPECT_EQ(q.endTime.View(), "12:40");
    EXPECT_EQ(q.band.View(), "70cm");
    EXPECT_EQ(q.bandIndex, 2);
    EXPECT_EQ(q.rstSent.View(), "599");
    EXPECT_EQ(q.locator.View(), "JO70FD");
    EXPECT_EQ(q.infoText.View(), "017");
    EXPECT_EQ(q.bemerkung.View(), "tnx fer ");
    EXPECT_TRUE(q.qslAn.Get());
    EXPECT_FALSE(q.qslAb.Get());
    // Distance and bearing from the locators, as the main window shows them.
    const DistanceBearingTexts shown = DistanceAndBearingText("JO62QM", "JO70FD", 0);
    EXPECT_EQ(q.qrb.Get(), std::stoi(shown.distance));
    EXPECT_EQ(q.winkel.Get(), std::stoi(shown.bearing));
    EXPECT_GT(q.qrb.Get(), 0);
    EXPECT_EQ(ReadAllMasters(log).at(0).name.View(), "Petr");
}

TEST_F(Import, TextsTheLogsCharacterSetCannotHoldAreListedWithTheirOriginal) {
    // UTF-8 ADI: Wrocław loses its ł; Köln fits; a text in a field Kestrel does not store,
    // and a refused record, are not listed.
    const std::string adi = Adi({
        Qso("SP6ABC", "20260501", "1200",
            Field("NAME", "Wroc\xC5\x82" "aw") + Field("QTH", "K\xC3\xB6ln") +
                Field("COMMENT", "\xE2\x9C\x93 ok") + Field("CONTEST_ID", "\xC5\x81")),
        Field("CALL", "SP6XYZ") + Field("NAME", "\xC5\x81ukasz"),
    });
    // ADX: the international field is the one stored, its plain twin is not looked at.
    const std::string adx =
        "<?xml version=\"1.0\"?><ADX><RECORDS><RECORD><CALL>OK1ABC</CALL>"
        "<QSO_DATE>20260502</QSO_DATE><TIME_ON>0900</TIME_ON><BAND>2m</BAND><MODE>CW</MODE>"
        "<QTH>Plze?</QTH><QTH_INTL>Plze&#x148;</QTH_INTL><NAME_INTL>Ji\xC5\x99\xC3\xAD</NAME_INTL>"
        "</RECORD></RECORDS></ADX>";
    struct Case {
        std::string file;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {adi,
         {"  Datensatz 1 (SP6ABC), NAME: 'Wroc?aw' statt 'Wroc<U+0142>aw'",
          "  Datensatz 1 (SP6ABC), COMMENT: '? ok' statt '<U+2713> ok'"}},
        {adx,
         {"  Datensatz 1 (OK1ABC), QTH_INTL: 'Plze?' statt 'Plze<U+0148>'",
          Cp1252FromUtf8("  Datensatz 1 (OK1ABC), NAME_INTL: 'Ji?í' statt 'Ji<U+0159>í'")}},
        {Adi({Qso("DL1ABC", "20260503", "1000", Field("NAME", "J\xC3\xBCrgen"))}), {}},
    };
    for (const Case& c : cases) {
        test::TempBaseDir dir;
        const LogPaths target = BuildLogPaths(dir.Base(), station.myCall);
        const ImportSummary s = ImportAdif(target, station, c.file);
        ASSERT_EQ(s.imported, 1u);
        const auto lines = FormatImportSummary(s);
        std::vector<std::string> listed;
        for (const std::string& line : lines) {
            if (line.starts_with("  Datensatz") && line.find(" statt ") != std::string::npos) {
                listed.push_back(line);
            }
        }
        EXPECT_EQ(listed, c.listed) << c.file;
        const bool headed = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.starts_with("An den Zeichensatz des Logs");
        });
        EXPECT_EQ(headed, !c.listed.empty());
    }
}

TEST_F(Import, TheLimitIsCheckedBeforeAnythingIsWritten) {
    // A log one QSO short of full, with a trailing partial record; sparse, so that setting it
    // up and flushing it costs nothing.
    WriteBytes(log.logPath, "");
    std::filesystem::resize_file(log.logPath, 65'535 * sizeof(QsoRecord) + 100);
    const std::string before = Snapshot();
    EXPECT_THROW(ImportAdif(log, station,
                            Adi({Qso("A1A", "20260501", "1200"), Qso("A1B", "20260501", "1200")})),
                 LimitError);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(std::filesystem::exists(log.stdPath));
    EXPECT_EQ(ImportAdif(log, station, Adi({Qso("A1A", "20260501", "1200")})).imported, 1u);
    EXPECT_EQ(CountQsos(log), 65'536);
}

TEST_F(Import, AFailedWriteLeavesTheFilesExactlyAsTheyWere) {
    LogWithDl1abc();
    // Partial records at the ends, which an append overwrites: they must come back too.
    std::filesystem::resize_file(log.stdPath, std::filesystem::file_size(log.stdPath) + 7);
    {
        std::string bytes = ReadBytes(log.logPath) + "PARTIAL";
        WriteBytes(log.logPath, bytes);
    }
    // The index cannot be opened for writing: the masters and the QSOs are already written.
    std::filesystem::remove(log.lidPath);
    std::filesystem::create_directory(log.lidPath);
    const std::string qsosBefore = ReadBytes(log.logPath);
    const std::string mastersBefore = ReadBytes(log.stdPath);
    EXPECT_THROW(ImportAdif(log, station, Adi({Qso("G4NEW", "20260502", "1000")})), IoError);
    EXPECT_EQ(ReadBytes(log.logPath), qsosBefore);
    EXPECT_EQ(ReadBytes(log.stdPath), mastersBefore);

    // A new log whose index cannot be created keeps no files either.
    test::TempBaseDir other;
    const LogPaths fresh = BuildLogPaths(other.Base(), "DL9XYZ");
    std::filesystem::create_directory(fresh.lidPath);
    EXPECT_THROW(ImportAdif(fresh, station, Adi({Qso("G4NEW", "20260502", "1000")})), IoError);
    EXPECT_FALSE(std::filesystem::exists(fresh.logPath));
    EXPECT_FALSE(std::filesystem::exists(fresh.stdPath));
}

TEST_F(Import, CancellingInTheProgressWritesNothing) {
    LogWithDl1abc();
    const std::string before = Snapshot();
    std::vector<std::string> records;
    std::string file = "<EOH>";
    for (int i = 0; i < 1000; ++i) {
        file += Qso("W" + std::to_string(i) + "AA", "20260502", "1000") + "<EOR>";
    }
    std::size_t calls = 0;
    std::size_t last = 0;
    const ImportSummary s =
        ImportAdif(log, station, file, [&](std::size_t done, std::size_t total) {
            // Bytes of the file, known from the start: no counting pass before the planning.
            EXPECT_EQ(total, file.size());
            EXPECT_GE(done, last);
            last = done;
            ++calls;
            return done < file.size() / 2;
        });
    EXPECT_TRUE(s.cancelled);
    EXPECT_EQ(s.imported, 0u);
    EXPECT_GE(calls, 2u);
    EXPECT_EQ(Snapshot(), before);
}

// Bytes this process has read through read and pread so far, from every thread.
std::uint64_t BytesReadSoFar() {
    const std::string io = ReadBytes("/proc/self/io");
    const auto at = io.find("rchar: ");
    return at == std::string::npos ? 0 : std::stoull(io.substr(at + 7));
}

// A file over 1 GiB is refused from its size, before a byte of it is read (a sparse file: the
// size costs no disk).
TEST_F(Import, AFileOver1GiBIsRefusedBeforeItIsRead) {
    LogWithDl1abc();
    const std::string before = Snapshot();
    const std::string path = base.Base() + "huge.adi";
    WriteBytes(path, Adi({Qso("DL2NEW", "20260502", "1000")}));
    std::filesystem::resize_file(path, (std::uintmax_t{1} << 30) + 1);
    const std::uint64_t readBefore = BytesReadSoFar();
    try {
        (void)ImportAdifFile(log, station, path, [](std::size_t, std::size_t) { return false; });
        FAIL() << "a file over 1 GiB was imported";
    } catch (const IoError& e) {
        EXPECT_EQ(e.ErrorNumber(), EFBIG);
        EXPECT_EQ(e.Path(), path);
    }
    EXPECT_LT(BytesReadSoFar() - readBefore, std::uint64_t{1} << 20);
    EXPECT_EQ(Snapshot(), before);
}

// A large import is one change: a cancel half-way and a failed write at any point leave the
// files as they were (partial records at their ends included), and a log that cannot take all
// of it takes none.
TEST_F(Import, ALargeImportIsAllOrNothing) {
    std::string file = "<EOH>";
    for (int i = 0; i < 600; ++i) {
        // Stations come back, some with other master data.
        file += Qso("DL" + std::to_string(i % 7) + "AB", "20260502",
                    std::to_string(1000 + i / 60 * 100 + i % 60),
                    Field("NAME", i % 5 == 0 ? "Eva" : "Udo")) +
                "<EOR>";
    }
    LogWithDl1abc();
    std::filesystem::resize_file(log.stdPath, std::filesystem::file_size(log.stdPath) + 7);
    WriteBytes(log.logPath, ReadBytes(log.logPath) + "PARTIAL");
    const std::string before = Snapshot();

    EXPECT_TRUE(ImportAdif(log, station, file, [&](std::size_t done, std::size_t) {
                    return done < file.size() / 2;
                }).cancelled);
    EXPECT_EQ(Snapshot(), before);

    // Every write of the change fails in turn, until there are no more to fail.
    for (int failAt = 1;; ++failAt) {
        int writes = 0;
        SetIoHook([&](IoCall call) { return call == IoCall::Write && ++writes == failAt ? EIO : 0; });
        try {
            const ImportSummary s = ImportAdif(log, station, file);
            SetIoHook({});
            EXPECT_GT(failAt, 1);
            EXPECT_EQ(s.imported, 600u);
            break;
        } catch (const IoError& e) {
            SetIoHook({});
            EXPECT_NE(Cp1252ToUtf8(e.what()).find("\nDas Log blieb unverändert."), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(Snapshot(), before) << failAt;
        EXPECT_FALSE(std::filesystem::exists(JournalPathOf(log)));
        ASSERT_LT(failAt, 50);
    }

    // A log one QSO short of full: the first QSOs would fit, the whole does not.
    test::TempBaseDir full;
    const LogPaths nearlyFull = BuildLogPaths(full.Base(), station.myCall);
    WriteBytes(nearlyFull.logPath, "");
    std::filesystem::resize_file(nearlyFull.logPath, 65'535 * sizeof(QsoRecord) + 100);
    const std::string fullBefore = ReadBytes(nearlyFull.logPath);
    try {
        ImportAdif(nearlyFull, station,
                   Adi({Qso("A1A", "20260501", "1200"), Qso("A1B", "20260501", "1200"),
                        Qso("A1C", "20260501", "1200")}));
        ADD_FAILURE();
    } catch (const LimitError& e) {
        EXPECT_NE(std::string(e.what()).find("und es k\xE4men 3 hinzu. Es wurde nichts importiert."),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(ReadBytes(nearlyFull.logPath), fullBefore);
    EXPECT_FALSE(std::filesystem::exists(nearlyFull.stdPath));
    EXPECT_FALSE(std::filesystem::exists(nearlyFull.lidPath));
}

// A file is UTF-8 only when all of it is: a Windows-1252 umlaut in the last of several
// thousand records makes the whole file Windows-1252, read from disk as from memory.
TEST_F(Import, AFileIsUtf8OnlyWhenAllOfItIs) {
    std::string file = "<EOH>";
    for (int i = 0; i < 5000; ++i) {
        file += Qso("DL" + std::to_string(i) + "AB", "20260502", "1000",
                    Field("NAME", "J\xC3\xBCrgen") + Field("COMMENT", std::string(200, 'c'))) +
                "<EOR>";
    }
    file += Qso("DL1CP", "20260502", "1000", Field("QTH", "K\xF6ln")) + "<EOR>";
    const std::string path = base.Base() + "mixed.adi";
    WriteBytes(path, file);
    test::TempBaseDir other;
    const LogPaths atOnce = BuildLogPaths(other.Base(), station.myCall);
    const ImportSummary expected = ImportAdif(atOnce, station, file);
    const ImportSummary s = ImportAdifFile(log, station, path);
    EXPECT_EQ(FormatImportSummary(s), FormatImportSummary(expected));
    EXPECT_EQ(s.imported, 5001u);
    for (const auto& [a, b] : {std::pair{log.logPath, atOnce.logPath},
                               {log.lidPath, atOnce.lidPath}, {log.stdPath, atOnce.stdPath}}) {
        EXPECT_EQ(ReadBytes(a), ReadBytes(b)) << a;
    }
    // Read as Windows-1252: the UTF-8 bytes stay two characters each.
    EXPECT_NE(ReadBytes(log.stdPath).find("J\xC3\xBCrgen"), std::string::npos);
    EXPECT_NE(ReadBytes(log.stdPath).find("K\xF6ln"), std::string::npos);
}

}  // namespace
}  // namespace kestrel
