#pragma once
// The two one-line views of a QSO in fixed columns for a monospaced font: the summary line of
// the main window and the wider line of the list windows. Columns are padded with blanks and
// never cut, so an over-long field pushes the later columns to the right.

#include <cstdint>
#include <string>

#include "core/store/records.h"

namespace kestrel {

// The QSO number is record number + 1. It is wider than the 16-bit record numbers because
// the 65,536th QSO of a full log is number 65536, which a 16-bit value would show as 0.

// Number, date, time, call, reports, mode, locator and distance.
std::string FormatSummaryLine(const QsoRecord& record, std::uint32_t number);

// Number, date, time, call, reports, locator, band, mode and the QSL marks; ">" in the first
// column marks a QSO with an info mark.
std::string FormatListLine(const QsoRecord& record, std::uint32_t number);
// The same line written over out, reusing its storage: the list windows redraw ten lines
// per page turn.
void AssignListLine(std::string& out, const QsoRecord& record, std::uint32_t number);

}  // namespace kestrel
