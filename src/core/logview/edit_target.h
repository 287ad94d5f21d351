#pragma once
// The part of the main window's logging state that the list windows and the edit dialog read
// and change: the QSO and master data being edited and the QSO number a rewrite goes to. The
// windows are modal, so they borrow it from the main window for their whole life.

#include <cstdint>

#include "core/store/log_paths.h"
#include "core/store/records.h"

namespace kestrel {

struct EditTarget {
    LogPaths paths;
    QsoRecord& currentQso;
    MasterRecord& currentMaster;
    // 1-based QSO number that the edit dialog or the QSL toggle rewrites; 0 = the last QSO.
    std::int32_t& editIndex;
};

// What a line click opens outside QSL mode: the edit dialog on currentQso/currentMaster,
// shown modally. The program shows TLogEditScreen; tests run its model with scripted edits.
class QsoEditor {
  public:
    virtual ~QsoEditor() = default;
    virtual void EditCurrentQso() = 0;
};

}  // namespace kestrel
