#include "core/station/chat_link.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/config/ini_file.h"
#include "core/config/station_settings.h"
#include "core/station/tcp_client.h"

namespace kestrel {

namespace {

constexpr int kMaxRetryMs = 300'000;
constexpr int kConnectTimeoutMs = 10'000;
constexpr int kReadSliceMs = 100;
// The server drops a log-in whose answers arrive before its prompts are read.
constexpr int kAnswerPauseMs = 300;
constexpr std::size_t kMaxQueued = 1000;

enum class Phase { Login, Password, Room, Entering, InChat };

bool PromptFor(const std::string& text, const char* word) {
    const std::string upper = UpperCaseAscii(text);
    const auto end = upper.find_last_not_of(" \t");
    return end != std::string::npos && (upper[end] == ':' || upper[end] == '>') &&
           upper.find(word) != std::string::npos;
}

}  // namespace

ChatSettings LoadChatSettings(const std::string& baseDir) {
    const IniFile ini(SettingsPath(baseDir));
    ChatSettings s;
    s.enabled = ini.ReadBool(kChatSection, "Aktiv", false);
    s.host = ini.ReadString(kChatSection, "Host", s.host);
    s.port = ini.ReadInteger(kChatSection, "Port", s.port);
    if (s.port < 1 || s.port > 65535) {
        s.port = ChatSettings{}.port;
    }
    s.call = UpperCaseAscii(ini.ReadString(kChatSection, "Rufzeichen", ""));
    s.room = ini.ReadInteger(kChatSection, "Raum", s.room);
    if (ChatRoomName(s.room).empty()) {
        s.room = ChatSettings{}.room;
    }
    return s;
}

void SaveChatSettings(const std::string& baseDir, const ChatSettings& settings) {
    IniFile ini(SettingsPath(baseDir));
    const bool present = ini.ReadString(kChatSection, "Aktiv", "\x01") != "\x01";
    if (!settings.enabled && !present) {
        return;
    }
    ini.WriteBool(kChatSection, "Aktiv", settings.enabled);
    ini.WriteString(kChatSection, "Host", settings.host);
    ini.WriteInteger(kChatSection, "Port", settings.port);
    ini.WriteString(kChatSection, "Rufzeichen", settings.call);
    ini.WriteInteger(kChatSection, "Raum", settings.room);
}

ChatLink::ChatLink(ChatSettings settings, std::string password)
    : settings_(std::move(settings)),
      password_(std::move(password)),
      where_(settings_.host + ":" + std::to_string(settings_.port)) {
    status_.message = Cp1252FromUtf8("Chat wird verbunden …");
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

ChatLink::~ChatLink() {
    thread_.request_stop();
    if (thread_.joinable()) {
        thread_.join();
    }
    // The password leaves no copy in freed memory that a later allocation could show;
    // volatile, so the stores are not dropped as dead before the free.
    volatile char* bytes = password_.data();
    for (std::size_t i = 0; i < password_.size(); ++i) {
        bytes[i] = '\0';
    }
}

void ChatLink::Send(const std::string& typed) {
    const std::string line = ChatOutgoing(typed);
    if (line.empty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (outgoing_.size() < kMaxQueued) {
        outgoing_.push_back(line);
    }
}

std::vector<ChatMessage> ChatLink::TakeMessages() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
}

std::vector<ChatUser> ChatLink::Users(std::uint64_t& serial) const {
    std::lock_guard lock(mutex_);
    serial = usersSerial_;
    return users_;
}

ChatStatus ChatLink::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void ChatLink::Publish(bool inChat, std::string message, int retryMs) {
    std::lock_guard lock(mutex_);
    status_.inChat = inChat;
    status_.message = std::move(message);
    status_.retryMs = retryMs;
    ++status_.serial;
}

struct ChatLink::Conversation {
    SpotStream stream;
    Phase phase = Phase::Login;
    // Inside a user list: its lines come one by one and replace the last list at its end.
    bool collecting = false;
    std::vector<ChatUser> list;
    std::chrono::steady_clock::time_point nextUserList = std::chrono::steady_clock::now();
    std::string bytes;
    std::string reason;  // of the last failed call
};

void ChatLink::Run(std::stop_token stop) {
    int retryMs = settings_.firstRetryMs;
    while (!stop.stop_requested()) {
        TcpClient client;
        std::string reason;
        std::string ended;
        if (!client.Connect(settings_.host, settings_.port, stop, kConnectTimeoutMs, reason)) {
            ended = "Chat " + where_ + Cp1252FromUtf8(" nicht erreichbar: ") + reason;
        } else {
            Publish(false, "Chat verbunden: " + where_ + ", Anmeldung …");
            ended = Converse(client, stop, retryMs);
        }
        if (stop.stop_requested()) {
            return;
        }
        Publish(false, ended + "; neuer Versuch in " + std::to_string((retryMs + 999) / 1000) +
                           " s",
                retryMs);
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, stop, std::chrono::milliseconds(retryMs), [] { return false; });
        }
        retryMs = std::min(retryMs * 2, kMaxRetryMs);
    }
}

std::string ChatLink::Converse(TcpClient& client, std::stop_token stop, int& retryMs) {
    Conversation c;
    std::string ended;
    while (!stop.stop_requested() && ended.empty()) {
        const TcpClient::Read r = client.Receive(c.bytes, kReadSliceMs, c.reason);
        if (r == TcpClient::Read::Closed || r == TcpClient::Read::Failed) {
            if (c.phase != Phase::Login && c.phase != Phase::InChat) {
                return "Anmeldung am Chat abgelehnt (Rufzeichen oder Passwort?)";
            }
            if (r == TcpClient::Read::Closed) {
                return "Chat hat die Verbindung beendet";
            }
            return "Verbindung zum Chat unterbrochen: " + c.reason;
        }
        SpotStream::Output out;
        if (r == TcpClient::Read::Data) {
            c.stream.Feed(c.bytes, out);
        }
        if (!AnswerPrompt(c, client, stop, out, ended)) {
            return "Verbindung zum Chat unterbrochen: " + c.reason;
        }
        TakeLines(c, out, retryMs);
        if (c.phase == Phase::InChat && !SendQueued(c, client)) {
            return "Verbindung zum Chat unterbrochen: " + c.reason;
        }
    }
    return ended;
}

bool ChatLink::AnswerPrompt(Conversation& c, TcpClient& client, std::stop_token stop,
                            SpotStream::Output& out, std::string& ended) {
    const auto answer = [&](const std::string& text, Phase next) {
        // A short pause: the server refuses answers that run ahead of its prompts.
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, stop, std::chrono::milliseconds(kAnswerPauseMs),
                       [] { return false; });
        lock.unlock();
        c.phase = next;
        return client.Send(text + "\r\n", c.reason);
    };
    const std::string& pending = c.stream.Pending();
    if (c.phase == Phase::Login && PromptFor(pending, "LOGIN")) {
        c.stream.EndPrompt(out);
        return answer(settings_.call, Phase::Password);
    }
    if (c.phase == Phase::Password && PromptFor(pending, "PASSWORD")) {
        c.stream.EndPrompt(out);
        return answer(password_, Phase::Room);
    }
    if ((c.phase == Phase::Room || c.phase == Phase::Entering) && PromptFor(pending, "LOGIN")) {
        // Asked to log in again: the server did not take the call or the password.
        ended = "Anmeldung am Chat abgelehnt (Rufzeichen oder Passwort?)";
    } else if (c.phase == Phase::Room && PromptFor(pending, "CHOICE")) {
        c.stream.EndPrompt(out);
        return answer(std::to_string(settings_.room), Phase::Entering);
    } else if (!pending.empty() && ParseChatLine(pending).kind == ChatLine::Kind::Prompt) {
        c.stream.EndPrompt(out);
    }
    return true;
}

void ChatLink::TakeLines(Conversation& c, const SpotStream::Output& out, int& retryMs) {
    std::vector<ChatMessage> messages;
    for (const std::string& text : out.lines) {
        const ChatLine line = ParseChatLine(text);
        if (line.kind == ChatLine::Kind::User) {
            if (!c.collecting) {
                c.list.clear();
            }
            c.collecting = true;
            c.list.push_back(line.user);
            continue;
        }
        if (c.collecting) {
            c.collecting = false;
            std::lock_guard lock(mutex_);
            users_ = c.list;
            ++usersSerial_;
        }
        if (line.kind == ChatLine::Kind::Prompt && c.phase == Phase::Entering) {
            c.phase = Phase::InChat;
            retryMs = settings_.firstRetryMs;
            Publish(true, "Im Chat " + ChatRoomName(settings_.room) + " als " + settings_.call);
        } else if (line.kind == ChatLine::Kind::Message) {
            messages.push_back(line.message);
        }
    }
    if (messages.empty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    for (ChatMessage& m : messages) {
        messages_.push_back(std::move(m));
    }
    if (messages_.size() > kMaxQueued) {
        messages_.erase(messages_.begin(),
                        messages_.end() - static_cast<std::ptrdiff_t>(kMaxQueued));
    }
}

bool ChatLink::SendQueued(Conversation& c, TcpClient& client) {
    std::deque<std::string> lines;
    {
        std::lock_guard lock(mutex_);
        lines.swap(outgoing_);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= c.nextUserList) {
        lines.push_back("/SH US");
        c.nextUserList = now + std::chrono::milliseconds(settings_.userListMs);
    }
    for (const std::string& line : lines) {
        if (!client.Send(line + "\r\n", c.reason)) {
            return false;
        }
    }
    return true;
}

}  // namespace kestrel
