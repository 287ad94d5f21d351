#include "core/store/log_limits.h"

#include "core/common/codepage.h"
#include "core/store/records.h"
#include "core/store/record_file.h"

namespace kestrel {
namespace {

std::int64_t CountOf(const std::string& path, std::size_t recordSize) {
    auto file = RecordFile::OpenExisting(path, false);
    if (!file) {
        return 0;
    }
    const auto count = file->Count(recordSize);
    file->Close();
    return count;
}

}  // namespace

LimitError LogFullError() {
    return LimitError(Cp1252FromUtf8(
        "Das Log ist voll: es fasst höchstens 65536 QSOs. Bitte ein neues Log anlegen."));
}

LimitError MasterFileFullError() {
    return LimitError(Cp1252FromUtf8(
        "Die Stammdaten-Datei ist voll: sie fasst höchstens 65536 Stammsätze. "
        "Bitte ein neues Log anlegen."));
}

void RefuseOversizedFile(const std::string& path, std::int64_t count, bool masterFile) {
    if (count <= kMaxRecordsPerFile) {
        return;
    }
    LimitError error = masterFile ? MasterFileFullError() : LogFullError();
    error.AddLine(Cp1252FromUtf8("Datei: ") + path);
    error.AddLine(Cp1252FromUtf8("Sie ist mit " + std::to_string(count) +
                                 " Datensätzen größer, als ein Log sein kann, und wird nicht "
                                 "gelesen."));
    throw error;
}

void RefuseWhenLogFull(const LogPaths& log) {
    if (CountOf(log.logPath, sizeof(QsoRecord)) >= kMaxRecordsPerFile ||
        CountOf(log.lidPath, sizeof(LogIndexRecord)) >= kMaxRecordsPerFile) {
        throw LogFullError();
    }
}

void RefuseWithoutOwnCall(const std::string& myCall) {
    if (myCall.empty()) {
        throw KestrelError(Cp1252FromUtf8(
            "Kein eigenes Rufzeichen eingestellt: bitte unter Einstellungen/Allgemein ein "
            "Rufzeichen eintragen. Es wurde nichts gespeichert."));
    }
}

}  // namespace kestrel
