#include "core/logview/line_format.h"

#include <string>

#include "core/common/text.h"

namespace kestrel {

std::string FormatSummaryLine(const QsoRecord& record, std::uint32_t number) {
    std::string line = PadLeft(std::to_string(number), ' ', 5);
    line += "  ";
    line += record.datum.View();
    line += "  ";
    line += record.startTime.View();
    line += "  ";
    line += PadRight(record.call.View(), ' ', 10);
    line += PadRight(record.rstSent.View(), ' ', 3);
    line += ' ';
    line += PadRight(record.rstReceived.View(), ' ', 3);
    line += ' ';
    line += PadRight(record.mode.View(), ' ', 5);
    line += PadRight(record.locator.View(), ' ', 6);
    line += "  ";
    line += std::to_string(record.qrb.Get());
    return line;
}

std::string FormatListLine(const QsoRecord& record, std::uint32_t number) {
    std::string line = PadLeft(std::to_string(number), ' ', 6);
    line += "  ";
    line += record.datum.View();
    line += "  ";
    line += record.startTime.View();
    line += "  ";
    line += PadRight(record.call.View(), ' ', 14);
    line += PadRight(record.rstSent.View(), ' ', 6);
    line += PadRight(record.rstReceived.View(), ' ', 6);
    line += PadRight(record.locator.View(), ' ', 9);
    line += PadRight(record.band.View(), ' ', 7);
    line += PadRight(record.mode.View(), ' ', 11);
    line += record.qslAn.Get() ? "x/" : " /";
    if (record.qslAb.Get()) {
        line += 'x';
    }
    // QSO numbers have at most five digits in the six-wide column, so the mark takes the
    // place of a padding blank; it never hides a digit.
    if (record.infoMark.Get()) {
        if (line[0] == ' ') {
            line[0] = '>';
        } else {
            line.insert(line.begin(), '>');
        }
    }
    return line;
}

}  // namespace kestrel
