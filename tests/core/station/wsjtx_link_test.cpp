// The WSJT-X link on loopback: the test's sender is first checked against the protocol's
// reference receiver (udp_daemon of Debian's wsjtx package), then aimed at Kestrel's
// listener, with everything a busy evening sends: heartbeats, both messages of each contact,
// repeats, messages out of order and datagrams that are no messages at all.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "core/common/codepage.h"
#include "core/config/ini_file.h"
#include "core/interchange/adif_export.h"
#include "core/session/session_fixture.h"
#include "core/station/wsjtx_listener.h"
#include "core/station/wsjtx_logbook.h"
#include "core/station/wsjtx_support.h"
#include "support/run_command.h"

namespace kestrel::test {
namespace {

class Sender {
  public:
    Sender() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~Sender() { ::close(fd_); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    void To(int port, std::string_view bytes) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                           sizeof to),
                  static_cast<ssize_t>(bytes.size()));
    }

    // A datagram sent back to this socket within the time, or nothing.
    std::optional<std::string> Receive(std::chrono::milliseconds wait) const {
        timeval tv{0, static_cast<suseconds_t>(wait.count() * 1000)};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string buffer(65536, '\0');
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n < 0) {
            return std::nullopt;
        }
        buffer.resize(static_cast<std::size_t>(n));
        return buffer;
    }

  private:
    int fd_;
};

int FreeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

const SentContact kSp3{"SP3XYZ", "JO82", 144'174'300, "FT8", "-12", "-07", {2024, 5, 17, 18, 29, 45},
                       "Jurek"};

TEST(WsjtxLink, TheReferenceReceiverReadsWhatTheTestSends) {
    const char* daemon = "/usr/bin/udp_daemon";
    if (!std::filesystem::exists(daemon)) {
        GTEST_SKIP() << "udp_daemon (Debian package wsjtx) is not installed";
    }
    const int port = FreeUdpPort();
    CommandResult printed;
    std::thread receiver([&] {
        printed = RunCommand("timeout -s INT 3 " + std::string(daemon) + " -p " +
                                 std::to_string(port),
                             std::filesystem::temp_directory_path().string());
    });
    // The receiver needs a moment to bind; what it misses is sent again.
    SentContact jtdx = kSp3;
    jtdx.call = "OK1KT";
    Sender sender;
    for (int round = 0; round < 8; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        sender.To(port, wsjtx::SerializeMessage(wsjtx::Heartbeat{"WSJT-X", 3, "2.6.1", "t"}));
        sender.To(port, wsjtx::SerializeMessage(QsoLoggedOf(kSp3)));
        sender.To(port, wsjtx::SerializeMessage(LoggedAdifOf(kSp3)));
        sender.To(port, wsjtx::SerializeMessage(QsoLoggedOf(jtdx, /*local time*/ 0)));
    }
    receiver.join();
    // The summary goes to standard output, the fields as Qt sees them to standard error.
    const std::string& out = printed.out;
    const std::string& err = printed.err;
    EXPECT_NE(out.find("Discovered WSJT-X instance"), std::string::npos) << out;
    EXPECT_NE(out.find("Logged SP3XYZ grid: JO82 power:  sent: -12 recd: -07 freq: 144174300 "
                       "time_off: 2024-05-17 18:30:45.0"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("<call:6>SP3XYZ"), std::string::npos) << out;
    EXPECT_NE(err.find("time_on: QDateTime(2024-05-17 18:29:45.000 UTC Qt::UTC)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("dx_call: \"SP3XYZ\" grid: \"JO82\" freq: 144174300 mode: \"FT8\" "
                       "rpt_sent: \"-12\" rpt_rcvd: \"-07\""),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Qt::LocalTime) dx_call: \"OK1KT\""), std::string::npos) << err;
}

TEST(WsjtxLink, SettingsAreWrittenOnlyOnceTheLinkWasOn) {
    TempBaseDir dir;
    const std::string ini = "[General]\r\nMyCall=DL1TST\r\n";
    WriteBytes(dir.Path() / "Kestrel.ini", ini);
    WsjtxSettings s = LoadWsjtxSettings(dir.Base());
    EXPECT_EQ(s, WsjtxSettings{});
    SaveWsjtxSettings(dir.Base(), s);
    EXPECT_EQ(ReadBytes(dir.Path() / "Kestrel.ini"), ini);

    std::string message;
    ASSERT_TRUE(FromForm({true, "2238", "127.0.0.1", "239.255.0.1"}, s, message)) << message;
    SaveWsjtxSettings(dir.Base(), s);
    EXPECT_EQ(LoadWsjtxSettings(dir.Base()), s);
    s.enabled = false;
    SaveWsjtxSettings(dir.Base(), s);
    EXPECT_FALSE(LoadWsjtxSettings(dir.Base()).enabled);
    EXPECT_EQ(LoadWsjtxSettings(dir.Base()).port, 2238);

    const struct {
        WsjtxFormTexts form;
        const char* message;
    } refused[] = {
        {{true, "70000", "127.0.0.1", ""}, "Port: '70000' ist keine Portnummer (1 bis 65535)"},
        {{true, "2237", "localhost", ""}, "Adresse: 'localhost' ist keine IPv4-Adresse"},
        {{true, "2237", "127.0.0.1", "10.0.0.1"},
         "Multicast: '10.0.0.1' ist keine Multicast-Adresse (224.0.0.0 bis 239.255.255.255)"},
    };
    for (const auto& r : refused) {
        WsjtxSettings unchanged = s;
        EXPECT_FALSE(FromForm(r.form, unchanged, message));
        EXPECT_EQ(Cp1252ToUtf8(message), r.message);
        EXPECT_EQ(unchanged, s);
    }
    // Switched off, a half-typed port is no reason to refuse.
    EXPECT_TRUE(FromForm({false, "abc", "", ""}, s, message));
}

TEST(WsjtxLink, AnsweringGoesBackToTheSenderOfTheLastMessage) {
    WsjtxSettings settings;
    settings.port = 0;
    WsjtxListener listener(settings);
    ASSERT_EQ(listener.Problem(), "");
    Sender sender;
    sender.To(listener.BoundPort(), "garbage is never answered");
    listener.Answer(wsjtx::SerializeMessage(wsjtx::Heartbeat{"Kestrel", 3, "0.5.0", ""}));
    EXPECT_FALSE(sender.Receive(std::chrono::milliseconds(300)));

    sender.To(listener.BoundPort(), wsjtx::SerializeMessage(wsjtx::Heartbeat{"WSJT-X", 3, "", ""}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (listener.Counts().read == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const wsjtx::HighlightCallsign highlight{"WSJT-X", "OK1KT", wsjtx::StreamColor::Rgb(0, 128, 0),
                                             {}, false};
    listener.Answer(wsjtx::SerializeMessage(highlight));
    const auto answer = sender.Receive(std::chrono::seconds(5));
    ASSERT_TRUE(answer);
    const wsjtx::ParsedDatagram parsed = wsjtx::ParseDatagram(*answer);
    ASSERT_EQ(parsed.outcome, wsjtx::ParseOutcome::Read);
    EXPECT_EQ(std::get<wsjtx::HighlightCallsign>(*parsed.message), highlight);
}

TEST(WsjtxLink, APortInUseIsSaidNotHidden) {
    WsjtxSettings settings;
    settings.port = 0;
    const WsjtxListener first(settings);
    settings.port = first.BoundPort();
    const WsjtxListener second(settings);
    EXPECT_EQ(Cp1252ToUtf8(second.Problem()),
              "WSJT-X: Port " + std::to_string(settings.port) +
                  " belegt (läuft ein anderes Programm auf diesem Port?)");
}

class WsjtxEveningTest : public SessionTest {};

// A heartbeat and twenty contacts, each reported by both messages, some twice and some in the
// other order, with garbage in between: twenty QSOs, in UTC, with their bands, modes,
// reports and locators.
TEST_F(WsjtxEveningTest, TwentyContactsBecomeTwentyQsos) {
    Start();
    WsjtxSettings linkSettings;
    linkSettings.port = 0;
    WsjtxListener listener(linkSettings);
    ASSERT_EQ(listener.Problem(), "");
    const int port = listener.BoundPort();

    struct Band {
        std::uint64_t hz;
        const char* mode;
        const char* band;
    };
    const Band kinds[] = {{144'174'000, "FT8", "2m"},
                          {50'313'000, "FT8", "6m"},
                          {144'360'000, "MSK144", "2m"},
                          {1'296'065'000, "Q65", "23cm"}};
    std::vector<SentContact> contacts;
    for (int i = 0; i < 20; ++i) {
        const Band& k = kinds[i % 4];
        SentContact c;
        c.call = "DL" + std::to_string(i + 1) + "ABC";
        const char square[] = {static_cast<char>('J' + i % 3), static_cast<char>('N' + i % 2),
                               static_cast<char>('0' + i % 10), static_cast<char>('0' + (i * 7) % 10),
                               '\0'};
        c.grid = i % 5 == 0 ? std::string(square) + "LX" : std::string(square);
        c.hz = k.hz + static_cast<std::uint64_t>(i) * 100;
        c.mode = k.mode;
        c.sent = std::to_string(-(i % 24));
        c.received = std::to_string(-(i % 17));
        // Around midnight, so the date follows the UTC time too.
        const int minute = 23 * 60 + 50 + i;
        c.on = {2024, 5, minute >= 24 * 60 ? 18 : 17, (minute / 60) % 24, minute % 60, 15};
        contacts.push_back(c);
    }

    Sender sender;
    sender.To(port, wsjtx::SerializeMessage(wsjtx::Heartbeat{"WSJT-X", 3, "2.6.1", "x"}));
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const std::string logged = wsjtx::SerializeMessage(QsoLoggedOf(contacts[i]));
        const std::string adif = wsjtx::SerializeMessage(LoggedAdifOf(contacts[i]));
        if (i % 3 == 1) {
            sender.To(port, adif);
            sender.To(port, logged);
        } else {
            sender.To(port, logged);
            sender.To(port, adif);
        }
        if (i % 4 == 2) {
            sender.To(port, logged);
            sender.To(port, logged.substr(0, logged.size() / 2));  // cut short
        }
        if (i % 7 == 0) {
            sender.To(port, adif);
            sender.To(port, "\xad\xbc\xcb\xda garbage");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    DigitalLogbook book;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t shown = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const wsjtx::Message& m : listener.Take()) {
            book.Receive(m);
        }
        for (const LoggedDigitalContact& logged : book.SaveWaiting(Paths(), settings)) {
            window->ShowQsoSavedBeside(logged.qso, logged.recordNumber, logged.countBefore);
            ++shown;
        }
        const WsjtxCounts counts = listener.Counts();
        if (counts.read == 1 + 40 + 5 + 3 && counts.refused == 5 + 3) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const wsjtx::Message& m : listener.Take()) {
        book.Receive(m);
    }
    shown += book.SaveWaiting(Paths(), settings).size();

    EXPECT_EQ(listener.Counts().refused, 5U + 3U);
    ASSERT_EQ(CountQsos(Paths()), 20);
    EXPECT_EQ(shown, 20U);
    std::set<std::string> seen;
    for (std::uint16_t n = 0; n < 20; ++n) {
        const QsoRecord q = SavedQso(n);
        const auto it = std::find_if(contacts.begin(), contacts.end(),
                                     [&](const SentContact& c) { return c.call == q.call.Str(); });
        ASSERT_NE(it, contacts.end()) << q.call.Str();
        EXPECT_TRUE(seen.insert(it->call).second) << it->call;
        const auto i = static_cast<std::size_t>(it - contacts.begin());
        char time[8];
        std::snprintf(time, sizeof time, "%02d:%02d", it->on.hour, it->on.minute);
        EXPECT_EQ(q.startTime.Str(), time) << it->call;
        EXPECT_EQ(q.datum.Str(), it->on.day == 18 ? "18.05.2024" : "17.05.2024") << it->call;
        EXPECT_EQ(q.band.Str(), kinds[i % 4].band) << it->call;
        EXPECT_EQ(q.mode.Str(), "Digi") << it->call;
        EXPECT_EQ(q.rstSent.Str(), it->sent) << it->call;
        EXPECT_EQ(q.rstReceived.Str(), it->received) << it->call;
        EXPECT_EQ(q.locator.Str(), it->grid) << it->call;
        EXPECT_GT(q.qrb.Get(), 0) << it->call;
    }
    EXPECT_EQ(window->view.qso, "21");

    // The export names each digital mode as ADIF does: Q65 is a submode of MFSK.
    const AdifExport adif = ExportAdif(Paths(), settings, clock, AdifFormat::Adi);
    EXPECT_EQ(adif.qsoCount, 20U);
    const auto count = [&adif](const std::string& text) {
        std::size_t n = 0;
        for (auto at = adif.content.find(text); at != std::string::npos;
             at = adif.content.find(text, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("<MODE:3>FT8"), 10U) << adif.content;
    EXPECT_EQ(count("<MODE:6>MSK144"), 5U);
    EXPECT_EQ(count("<MODE:4>MFSK <SUBMODE:3>Q65"), 5U) << adif.content;
    EXPECT_EQ(count("<APP_KESTREL_MODE"), 0U);
}

}  // namespace
}  // namespace kestrel::test
