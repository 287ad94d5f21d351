// Files that are not what a log's file should be: refused at once, with their path, and
// never read into memory whole.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>

#include "core/common/clock.h"
#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/config/station_settings.h"
#include "core/interchange/adif_export.h"
#include "core/interchange/adif_import.h"
#include "core/interchange/log_snapshot.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "core/store/qso_page.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::TempBaseDir;
using test::WriteBytes;

StationSettings Station() {
    StationSettings s;
    s.myCall = "DL1ABC";
    s.myLocator = "JO62QM";
    return s;
}

const char* const kAdif = "<CALL:6>DL9XYZ<QSO_DATE:8>20240517<TIME_ON:4>1435<BAND:2>2m"
                          "<MODE:3>SSB<EOR>";

// A pipe, a folder or a device in place of one of the log's files: every operation that
// opens it names the file and says what is wrong, at once (a pipe with no writer must not
// block), and nothing is written to the other files.
TEST(NonRegularFiles, AreRefusedAtOnceWithTheirPath) {
    using Op = std::function<void(const LogPaths&)>;
    const Op count = [](const LogPaths& l) { (void)CountQsos(l); (void)CountMasters(l); };
    const Op append = [](const LogPaths& l) {
        QsoRecord q;
        q.call = "DL9XYZ";
        (void)AppendQso(l, q);
    };
    const Op index = [](const LogPaths& l) { (void)ReadLogIndex(l); };
    const Op master = [](const LogPaths& l) { (void)AppendMaster(l, MasterRecord{}); };
    const Op import = [](const LogPaths& l) { (void)ImportAdif(l, Station(), kAdif); };
    const Op page = [](const LogPaths& l) {
        const std::array<std::int32_t, 2> numbers{0, 1};
        std::array<QsoRecord, 2> slots{};
        (void)ReadQsoPage(l, numbers, slots);
    };
    struct Case {
        const char* what;
        std::string LogPaths::*file;
        bool folder;
        Op op;
    };
    const Case cases[] = {
        {"pipe as QSO file, counted", &LogPaths::logPath, false, count},
        {"pipe as QSO file, appended to", &LogPaths::logPath, false, append},
        {"pipe as QSO file, a page of the list read", &LogPaths::logPath, false, page},
        {"folder as QSO file, a page of the list read", &LogPaths::logPath, true, page},
        {"folder as QSO file, imported into", &LogPaths::logPath, true, import},
        {"pipe as index, read", &LogPaths::lidPath, false, index},
        {"pipe as master file, counted", &LogPaths::stdPath, false, count},
        {"folder as master file, appended to", &LogPaths::stdPath, true, master},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempBaseDir dir;
        const LogPaths log = BuildLogPaths(dir.Base(), "DL1ABC");
        const std::string& path = log.*c.file;
        if (c.folder) {
            fs::create_directory(path);
        } else {
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        }
        try {
            c.op(log);
            ADD_FAILURE() << "not refused";
        } catch (const IoError& e) {
            EXPECT_EQ(e.ErrorNumber(), c.folder ? EISDIR : EINVAL);
            EXPECT_EQ(e.Path(), path);
            const std::string text = Cp1252ToUtf8(e.what());
            EXPECT_EQ(text.substr(0, text.find('\n')), "E/A-Fehler " + std::to_string(e.ErrorNumber()));
            EXPECT_NE(text.find(c.folder ? "Ordner, keine Datei" : "Keine gewöhnliche Datei"),
                      std::string::npos) << text;
        }
        for (const std::string* other : {&log.logPath, &log.lidPath, &log.stdPath}) {
            if (*other != path && fs::exists(*other)) {
                EXPECT_EQ(fs::file_size(*other), 0u) << *other;
            }
        }
    }
}

// A file far larger than 65,536 records (sparse here: 40 GB that take no disk space) is no
// log we wrote. Reading it whole would exhaust memory; it is refused with the full-log message
// and its path instead.
TEST(OversizedFiles, AreRefusedBeforeTheyAreReadWhole) {
    constexpr off_t k40Gb = off_t{40} << 30;
    using Op = std::function<void(const LogPaths&)>;
    struct Case {
        const char* what;
        std::string LogPaths::*file;
        Op op;
        const char* firstLine;
    };
    const char* const logFull =
        "Das Log ist voll: es fasst höchstens 65536 QSOs. Bitte ein neues Log anlegen.";
    const char* const mastersFull =
        "Die Stammdaten-Datei ist voll: sie fasst höchstens 65536 Stammsätze. Bitte ein neues "
        "Log anlegen.";
    const Case cases[] = {
        {"QSO file, ADIF export", &LogPaths::logPath,
         [](const LogPaths& l) { (void)ExportAdif(l, Station(), FixedClock(), AdifFormat::Adi); },
         logFull},
        {"QSO file, ADIF import", &LogPaths::logPath,
         [](const LogPaths& l) { (void)ImportAdif(l, Station(), kAdif); }, logFull},
        {"index, read", &LogPaths::lidPath, [](const LogPaths& l) { (void)ReadLogIndex(l); },
         logFull},
        {"master file, read", &LogPaths::stdPath,
         [](const LogPaths& l) { (void)ReadAllMasters(l); }, mastersFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempBaseDir dir;
        const LogPaths log = BuildLogPaths(dir.Base(), "DL1ABC");
        const std::string& path = log.*c.file;
        WriteBytes(path, "");
        ASSERT_EQ(::truncate(path.c_str(), k40Gb), 0);
        try {
            c.op(log);
            ADD_FAILURE() << "not refused";
        } catch (const LimitError& e) {
            const std::string text = Cp1252ToUtf8(e.what());
            EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine);
            EXPECT_NE(text.find("Datei: " + path), std::string::npos) << text;
        }
        EXPECT_EQ(fs::file_size(path), static_cast<std::uintmax_t>(k40Gb));
    }
}

// The largest master number a record can hold is reported as it is, one-based, not wrapped.
TEST(OversizedFiles, TheLargestMasterNumberIsReportedWithoutWrapping) {
    QsoRecord q;
    q.call = "DL9XYZ";
    q.masterIndex = INT_MAX;
    const AdifExport e = BuildAdifExport({&q, 1}, {}, Station(), FixedClock(), AdifFormat::Adi);
    EXPECT_TRUE(std::any_of(e.problems.begin(), e.problems.end(), [](const std::string& p) {
        return p == "QSO 1: Stammdatensatz 2147483648 fehlt; NAME, QTH und DARC_DOK fehlen in der "
                    "Ausgabe.";
    }));
}

}  // namespace
}  // namespace kestrel
