/*
 * Builds the message texts of the error types. The constructors put the short statement on the
 * first line and append details with AddLine, which FirstLine cuts off again. German literals with
 * umlauts pass through Cp1252FromUtf8, while text handed in is joined as it is and so has to be
 * Windows-1252 already.
 */
#include "core/common/errors.h"

#include <cerrno>
#include <cstring>

#include "core/common/codepage.h"

namespace kestrel {

// Without a line end, find returns npos and substr yields the whole message.
std::string KestrelError::FirstLine() const { return message_.substr(0, message_.find('\n')); }

// Changes the string what() points into, so a pointer taken from what() earlier must not be used
// afterwards.
void KestrelError::AddLine(const std::string& line) {
    message_ += '\n';
    message_ += line;
}

std::string ErrorReasonText(int errorNumber) {
    const char* text = nullptr;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so a case of its own would not compile.
    switch (errorNumber) {
        case ENOENT: text = "Datei oder Ordner nicht gefunden"; break;
        case EACCES:
        case EPERM: text = "Zugriff verweigert"; break;
        case ENOSPC: text = "Kein Platz mehr auf dem Datenträger"; break;
        case EDQUOT: text = "Speicherkontingent auf dem Datenträger erschöpft"; break;
        case EROFS: text = "Der Datenträger ist schreibgeschützt"; break;
        case EIO: text = "Lese- oder Schreibfehler des Datenträgers"; break;
        case EISDIR: text = "Das ist ein Ordner, keine Datei"; break;
        case ENOTDIR: text = "Ein Teil des Pfads ist kein Ordner"; break;
        case ENAMETOOLONG: text = "Der Dateiname ist zu lang"; break;
        case ELOOP: text = "Zu viele symbolische Verknüpfungen im Pfad"; break;
        case EFBIG: text = "Die Datei ist zu groß"; break;
        case EMFILE:
        case ENFILE: text = "Zu viele offene Dateien"; break;
        case EBUSY:
        case ETXTBSY: text = "Die Datei wird gerade benutzt"; break;
        case EAGAIN: text = "Die Datei ist von einem anderen Programm gesperrt"; break;
        case EEXIST: text = "Die Datei gibt es schon"; break;
        case ENXIO:
        case ENODEV: text = "Das Gerät ist nicht vorhanden"; break;
        case EINVAL: text = "Der Vorgang ist für diese Datei nicht möglich"; break;
        case EINTR: text = "Der Vorgang wurde unterbrochen"; break;
        default: break;
    }
    if (text != nullptr) {
        return Cp1252FromUtf8(text);
    }
    // A rare number: the platform's own words are better than none.
    return "Fehler " + std::to_string(errorNumber) + " (" + std::strerror(errorNumber) + ")";
}

// Error 28 (ENOSPC on Linux) with a path gives three lines: "E/A-Fehler 28", "Datei: " with the
// path, and the reason. Without a path the middle line is left out. The body reads path_, since
// path has been moved from by then.
IoError::IoError(int errorNumber, std::string path, const std::string& reason)
    : KestrelError("E/A-Fehler " + std::to_string(errorNumber)),
      errorNumber_(errorNumber),
      path_(std::move(path)),
      reason_(reason.empty() ? ErrorReasonText(errorNumber) : reason) {
    if (!path_.empty()) {
        AddLine(Cp1252FromUtf8("Datei: ") + path_);
    }
    AddLine(reason_);
}

ConvertError::ConvertError(const std::string& text)
    : KestrelError("'" + text + "'" + Cp1252FromUtf8(" ist kein gültiger Integerwert")),
      text_(text) {}

SettingsWriteError::SettingsWriteError(const std::string& path, int errorNumber)
    : KestrelError("nach " + path + " kann nicht geschrieben werden") {
    // 0 stands for no known error number and leaves the message at one line.
    if (errorNumber != 0) {
        AddLine(ErrorReasonText(errorNumber));
    }
}

}  // namespace kestrel
