#include "core/logview/line_format.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <string>

#include "core/common/text.h"

namespace kestrel {

namespace {

// The list windows format ten lines per page turn, so a line is put together in a buffer on
// the stack, the columns padded in place, and copied into its text once. Every column has a
// bounded width (the record's field capacity or the column width), and the buffer holds the
// widest line the record can give.
class LineBuffer {
  public:
    void Append(std::string_view text) {
        std::memcpy(buf_ + size_, text.data(), text.size());
        size_ += text.size();
    }
    void Append(char c) { buf_[size_++] = c; }
    void AppendPadded(std::string_view text, std::size_t width) {
        Append(text);
        Blanks(width, text.size());
    }
    void AppendNumber(std::uint32_t number, std::size_t width) {
        char digits[10];
        const auto [end, ec] = std::to_chars(std::begin(digits), std::end(digits), number);
        const auto size = static_cast<std::size_t>(end - digits);
        Blanks(width, size);
        Append(std::string_view(digits, size));
    }
    [[nodiscard]] std::string_view View() const { return {buf_, size_}; }
    char& Front() { return buf_[0]; }

  private:
    void Blanks(std::size_t width, std::size_t used) {
        if (used < width) {
            std::memset(buf_ + size_, ' ', width - used);
            size_ += width - used;
        }
    }

    // Every text of a record is at most 255 bytes; no line has more than fifteen columns.
    char buf_[16 * 256];
    std::size_t size_ = 0;
};

}  // namespace

std::string FormatSummaryLine(const QsoRecord& record, std::uint32_t number) {
    LineBuffer line;
    line.AppendNumber(number, 5);
    line.Append("  ");
    line.Append(record.datum.View());
    line.Append("  ");
    line.Append(record.startTime.View());
    line.Append("  ");
    line.AppendPadded(record.call.View(), 10);
    line.AppendPadded(record.rstSent.View(), 3);
    line.Append(' ');
    line.AppendPadded(record.rstReceived.View(), 3);
    line.Append(' ');
    line.AppendPadded(record.mode.View(), 5);
    line.AppendPadded(record.locator.View(), 6);
    line.Append("  ");
    line.AppendNumber(record.qrb.Get(), 0);
    return std::string(line.View());
}

void AssignListLine(std::string& out, const QsoRecord& record, std::uint32_t number) {
    LineBuffer line;
    // One column more than the number needs, so that the info mark takes the place of a
    // padding blank and never hides a digit of a five-digit number.
    const bool mark = record.infoMark.Get();
    line.AppendNumber(number, 6);
    line.Append("  ");
    line.Append(record.datum.View());
    line.Append("  ");
    line.Append(record.startTime.View());
    line.Append("  ");
    line.AppendPadded(record.call.View(), 14);
    line.AppendPadded(record.rstSent.View(), 6);
    line.AppendPadded(record.rstReceived.View(), 6);
    line.AppendPadded(record.locator.View(), 9);
    line.AppendPadded(record.band.View(), 7);
    line.AppendPadded(record.mode.View(), 11);
    line.Append(record.qslAn.Get() ? "x/" : " /");
    if (record.qslAb.Get()) {
        line.Append('x');
    }
    if (mark && line.Front() == ' ') {
        line.Front() = '>';
        out.assign(line.View());
    } else if (mark) {
        out.assign(1, '>');
        out.append(line.View());
    } else {
        out.assign(line.View());
    }
}

std::string FormatListLine(const QsoRecord& record, std::uint32_t number) {
    std::string line;
    AssignListLine(line, record, number);
    return line;
}

}  // namespace kestrel
