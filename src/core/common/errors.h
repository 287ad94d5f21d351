#pragma once
// The typed failures of the core. Messages are Windows-1252 like every core text; the GUI and
// the command line convert them at their boundary. The event handlers catch them at one place.
//
// The first line of a message is the one the operator knows ("E/A-Fehler 28"); the lines
// below it say which file and why, so the operator can act on it.

#include <stdexcept>
#include <string>

namespace kestrel {

class KestrelError : public std::runtime_error {
public:
    explicit KestrelError(const std::string& message)
        : std::runtime_error(message), message_(message) {}
    [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }
    // The message up to its first line end.
    [[nodiscard]] std::string FirstLine() const;
    // Adds a line below the message, for what a caller knows and the thrower did not (for
    // example whether the log was left unchanged).
    void AddLine(const std::string& line);

private:
    std::string message_;
};

// The German reason for an error number of the platform, as a Windows-1252 text.
std::string ErrorReasonText(int errorNumber);

// A failed file operation, carrying the platform's error number ("E/A-Fehler %d"), the file
// and the reason. An empty reason is taken from the error number.
class IoError : public KestrelError {
public:
    explicit IoError(int errorNumber, std::string path = {}, const std::string& reason = {});
    [[nodiscard]] int ErrorNumber() const { return errorNumber_; }
    [[nodiscard]] const std::string& Path() const { return path_; }
    // The German reason alone, for a message that names the file in its own words.
    [[nodiscard]] const std::string& Reason() const { return reason_; }

private:
    int errorNumber_;
    std::string path_;
    std::string reason_;
};

// A text that should have been a whole number ("'%s' ist kein gültiger Integerwert").
class ConvertError : public KestrelError {
public:
    explicit ConvertError(const std::string& text);
    [[nodiscard]] const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// The settings file could not be written ("nach %s kann nicht geschrieben werden"); with an
// error number the reason follows on the next line.
class SettingsWriteError : public KestrelError {
public:
    explicit SettingsWriteError(const std::string& path, int errorNumber = 0);
};

// A limit of the file layout would be exceeded; refused before anything is written.
class LimitError : public KestrelError {
public:
    using KestrelError::KestrelError;
};

}  // namespace kestrel
