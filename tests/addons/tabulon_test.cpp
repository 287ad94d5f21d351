// Tabulon run as the program runs it: the base directory as the only argument.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace kestrel::test {
namespace {

CommandResult RunTabulon(const std::string& arguments, const std::string& workDir) {
    return RunCommand("TABULON_NO_OPEN=1 " + ShellQuote(KESTREL_TABULON_PATH) + arguments, workDir);
}

TEST(Tabulon, WritesTheEvaluationIntoABaseDirectoryWithBlanks) {
    TempDir root;
    const std::filesystem::path base = root.Path() / "Mein Log $HOME";
    std::filesystem::create_directories(base / "Log");
    WriteBytes(base / "Kestrel.ini", "[General]\r\nMyCall=DL1TST\r\n");

    const CommandResult r = RunTabulon(" " + ShellQuote(base.string() + "/"), root.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string page = ReadBytes(base / "Auswertung.htm");
    EXPECT_NE(page.find("Auswertung des Logs DL1TST"), std::string::npos);
}

TEST(Tabulon, RefusesAWrongCallWithAGermanMessage) {
    TempDir root;
    const struct {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"", 2, "Aufruf: Tabulon BASISVERZEICHNIS"},
        {" a b", 2, "Aufruf: Tabulon BASISVERZEICHNIS"},
        {" /nicht/da/", 1, "Keine Einstellungsdatei /nicht/da/Kestrel.ini"},
    };
    for (const auto& c : cases) {
        const CommandResult r = RunTabulon(c.arguments, root.Path());
        EXPECT_EQ(r.exitCode, c.status) << c.arguments;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace kestrel::test
