#pragma once
// Hamlib's network daemons (rigctld, rotctld) with their dummy devices on a loopback port,
// started for one test and stopped after it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/station/hamlib_link.h"

namespace kestrel::test {

// A port free at this moment, from the system's own choice.
inline int FreeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(s);
        throw std::runtime_error("no free loopback port");
    }
    ::close(s);
    return ntohs(a.sin_port);
}

inline bool Accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

class HamlibDaemon {
  public:
    // program: "rigctld" or "rotctld"; model 1 is the dummy device.
    explicit HamlibDaemon(const std::string& program, int model = 1)
        : port_(FreeLoopbackPort()) {
        // Before any rig_init of the test races a link thread's.
        if (const std::string problem = PrepareHamlib(); !problem.empty()) {
            throw std::runtime_error(problem);
        }
        std::vector<std::string> args = {program, "-m", std::to_string(model), "-T",
                                         "127.0.0.1", "-t", std::to_string(port_)};
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) {
            throw std::runtime_error(program + " cannot be started");
        }
        if (pid_ == 0) {
            // The daemon dies with the test process, however that ends, and never holds the
            // test runner's output pipe open: an orphan would keep ctest waiting.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) {
                ::_exit(1);
            }
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
            ::execvp(program.c_str(), argv.data());
            ::_exit(127);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Accepts(port_)) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                throw std::runtime_error(program + " cannot be started (libhamlib-utils missing?)");
            }
            if (std::chrono::steady_clock::now() > until) {
                Stop();
                throw std::runtime_error(program + " does not listen");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~HamlibDaemon() { Stop(); }
    HamlibDaemon(const HamlibDaemon&) = delete;
    HamlibDaemon& operator=(const HamlibDaemon&) = delete;

    [[nodiscard]] int Port() const { return port_; }
    [[nodiscard]] std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = 0;
        }
    }

  private:
    int port_;
    pid_t pid_ = 0;
};

// Polls check every 20 ms until it holds or the time is up.
template <typename Check>
bool WaitFor(Check check, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace kestrel::test
