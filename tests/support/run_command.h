#pragma once
// Runs a program as a user would from a shell and keeps what it printed.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <array>
#include <cstdio>
#include <string>

namespace kestrel::test {

struct CommandResult {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Single quotes for the shell; a quote inside becomes '\''.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// command is a shell command line; it runs in workDir.
inline CommandResult RunCommand(const std::string& command, const std::string& workDir) {
    CommandResult result;
    // Standard error goes to a file of this call's own: tests run in parallel, often from the
    // same working folder.
    char errTemplate[] = "/tmp/kestrel-stderr-XXXXXX";
    const int errFd = ::mkstemp(errTemplate);
    if (errFd < 0) {
        return result;
    }
    ::close(errFd);
    const std::string errFile = errTemplate;
    const std::string line = "cd " + ShellQuote(workDir) + " && " + command + " 2>" + ShellQuote(errFile);
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        result.out.append(buf.data(), n);
    }
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* e = std::fopen(errFile.c_str(), "r")) {
        while ((n = std::fread(buf.data(), 1, buf.size(), e)) > 0) {
            result.err.append(buf.data(), n);
        }
        std::fclose(e);
        std::remove(errFile.c_str());
    }
    return result;
}

}  // namespace kestrel::test
