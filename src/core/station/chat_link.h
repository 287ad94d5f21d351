#pragma once
// The VHF chat over telnet: log-in with the operator's own call and password, the room chosen
// from the server's menu, then messages both ways and the user list ("/SH US") every two
// minutes. Like the cluster link it runs on a thread of its own and hands plain values to the
// GUI thread; a lost connection or a refused log-in is tried again after a growing pause.
//
// The password lives only in this object's memory: it is never part of the settings, of a
// status text or of anything written.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/station/chat_text.h"
#include "core/station/cluster_spot.h"

namespace kestrel {

class TcpClient;

inline constexpr const char* kChatSection = "Chat";

struct ChatSettings {
    bool enabled = false;
    std::string host = "www.on4kst.info";
    int port = 23000;
    std::string call;   // the chat account
    int room = 2;       // 144/432 MHz
    int firstRetryMs = 5000;  // the first pause before a new try (not saved)
    int userListMs = 120'000;  // how often the user list is asked for (not saved)

    bool operator==(const ChatSettings&) const = default;
};

// [Chat] of the settings file; nothing of it is written while the chat was never switched on.
ChatSettings LoadChatSettings(const std::string& baseDir);
void SaveChatSettings(const std::string& baseDir, const ChatSettings& settings);

struct ChatStatus {
    bool inChat = false;
    std::string message;  // German
    int retryMs = 0;
    std::uint64_t serial = 0;
};

class ChatLink {
  public:
    ChatLink(ChatSettings settings, std::string password);
    ~ChatLink();
    ChatLink(const ChatLink&) = delete;
    ChatLink& operator=(const ChatLink&) = delete;

    // Queues a line for the room (a "/cq CALL text" goes to one station); sent once in the chat.
    void Send(const std::string& typed);
    [[nodiscard]] std::vector<ChatMessage> TakeMessages();
    // The latest user list and a number that rises with each new one.
    [[nodiscard]] std::vector<ChatUser> Users(std::uint64_t& serial) const;
    [[nodiscard]] ChatStatus Status() const;

  private:
    // The state of one connection, from the log-in to its end.
    struct Conversation;

    void Run(std::stop_token stop);
    // Talks to the server until the connection ends or stop; returns why it ended (empty
    // when stopped).
    std::string Converse(TcpClient& client, std::stop_token stop, int& retryMs);
    // Answers the log-in prompt pending in c's stream; false when the answer could not be
    // sent. A log-in the server refuses sets ended.
    bool AnswerPrompt(Conversation& c, TcpClient& client, std::stop_token stop,
                      SpotStream::Output& out, std::string& ended);
    // Takes the user lists and messages of the lines read; entering the room resets retryMs.
    void TakeLines(Conversation& c, const SpotStream::Output& out, int& retryMs);
    // Sends the queued lines and, when due, the request for the user list; false on failure.
    bool SendQueued(Conversation& c, TcpClient& client);
    void Publish(bool inChat, std::string message, int retryMs = 0);

    ChatSettings settings_;
    std::string password_;
    std::string where_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    ChatStatus status_;
    std::vector<ChatMessage> messages_;
    std::vector<ChatUser> users_;
    std::uint64_t usersSerial_ = 0;
    std::deque<std::string> outgoing_;
    std::jthread thread_;
};

}  // namespace kestrel
