#pragma once
// The commands of kestrel-cli. Each command file registers itself, so adding a command never
// touches another command's file.

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/clock.h"
#include "core/config/station_settings.h"
#include "core/store/log_paths.h"

namespace kestrel::cli {

// What every command shares: the base directory the program would run in.
struct CliContext {
    std::string baseDir;  // ends with "/"

    // The station settings; fails with a clear message when Kestrel.ini is missing.
    [[nodiscard]] StationSettings Settings() const;
    // The files of the current log (the own call sign in Kestrel.ini).
    [[nodiscard]] LogPaths CurrentLog() const;
    // The log's clock as the program has it: the service library's, bound from DLL/; without
    // the library the computer's UTC clock stands in.
    [[nodiscard]] std::unique_ptr<Clock> LogClock() const;
};

// Exit codes: 0 done, 1 the command failed (message on stderr names the file and the reason),
// 2 the command line itself was wrong.
inline constexpr int kUsageError = 2;

// Raised by a command for a failure it reports itself; main prints it and exits with exitCode
// (kUsageError when the arguments themselves are wrong).
struct CliFailure {
    std::string message;  // UTF-8
    int exitCode = 1;
};

// A subcommand and what runs when it was chosen; run returns the exit code.
struct Command {
    CLI::App* subcommand = nullptr;
    std::function<int(const CliContext& context)> run;
};

using CommandSetup = std::function<Command(CLI::App& app)>;

struct CommandRegistration {
    explicit CommandRegistration(CommandSetup setup);
};

std::vector<CommandSetup>& RegisteredCommands();

// Core texts are Windows-1252; the terminal speaks UTF-8.
void PrintLine(const std::string& cp1252Text);
void PrintError(const std::string& cp1252Text);

}  // namespace kestrel::cli
