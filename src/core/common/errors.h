#pragma once
// The typed failures of the core. Messages are Windows-1252 like every core text; the GUI and
// the command line convert them at their boundary. The event handlers catch them at one place.

#include <stdexcept>
#include <string>

namespace kestrel {

class KestrelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failed file operation, carrying the platform's error number ("E/A-Fehler %d").
class IoError : public KestrelError {
public:
    explicit IoError(int errorNumber);
    [[nodiscard]] int ErrorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

// A text that should have been a whole number ("'%s' ist kein gültiger Integerwert").
class ConvertError : public KestrelError {
public:
    explicit ConvertError(const std::string& text);
    [[nodiscard]] const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// The settings file could not be written ("nach %s kann nicht geschrieben werden").
class SettingsWriteError : public KestrelError {
public:
    explicit SettingsWriteError(const std::string& path);
};

// A limit of the file layout would be exceeded; refused before anything is written.
class LimitError : public KestrelError {
public:
    using KestrelError::KestrelError;
};

}  // namespace kestrel
