#include "core/logview/line_format.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace kestrel {

namespace {

// The field and blanks up to width; a longer field is kept whole.
void AppendPadded(std::string& line, std::string_view field, std::size_t width) {
    const std::size_t at = line.size();
    line.resize(at + std::max(field.size(), width), ' ');
    field.copy(line.data() + at, field.size());
}

// Right-aligned in width columns; a wider number keeps all its digits.
void AppendNumber(std::string& line, std::uint32_t number, std::size_t width) {
    char digits[10];
    const std::size_t count =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    if (count < width) {
        line.append(width - count, ' ');
    }
    line.append(digits, count);
}

}  // namespace

std::string FormatSummaryLine(const QsoRecord& record, std::uint32_t number) {
    std::string line;
    line.reserve(64);
    AppendNumber(line, number, 5);
    line += "  ";
    line += record.datum.View();
    line += "  ";
    line += record.startTime.View();
    line += "  ";
    AppendPadded(line, record.call.View(), 10);
    AppendPadded(line, record.rstSent.View(), 3);
    line += ' ';
    AppendPadded(line, record.rstReceived.View(), 3);
    line += ' ';
    AppendPadded(line, record.mode.View(), 5);
    AppendPadded(line, record.locator.View(), 6);
    line += "  ";
    AppendNumber(line, record.qrb.Get(), 0);
    return line;
}

void AssignListLine(std::string& out, const QsoRecord& record, std::uint32_t number) {
    std::string& line = out;
    line.clear();
    // One column more than the number needs, so that the info mark takes the place of a
    // padding blank and never hides a digit of a five-digit number.
    AppendNumber(line, number, 6);
    line += "  ";
    line += record.datum.View();
    line += "  ";
    line += record.startTime.View();
    line += "  ";
    AppendPadded(line, record.call.View(), 14);
    AppendPadded(line, record.rstSent.View(), 6);
    AppendPadded(line, record.rstReceived.View(), 6);
    AppendPadded(line, record.locator.View(), 9);
    AppendPadded(line, record.band.View(), 7);
    AppendPadded(line, record.mode.View(), 11);
    line += record.qslAn.Get() ? 'x' : ' ';
    line += '/';
    if (record.qslAb.Get()) {
        line += 'x';
    }
    if (record.infoMark.Get()) {
        if (line.front() == ' ') {
            line.front() = '>';
        } else {
            line.insert(line.begin(), '>');
        }
    }
}

std::string FormatListLine(const QsoRecord& record, std::uint32_t number) {
    std::string line;
    AssignListLine(line, record, number);
    return line;
}

}  // namespace kestrel
