#include "core/logview/line_format.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/common/text.h"

namespace kestrel {

namespace {

// The list windows format ten lines per page turn, so a line is put together in a buffer on
// the stack and copied into its text once. A record's field is copied with its whole
// capacity and the blanks of its column written in one go, both of a size known when
// compiling: a few stores each instead of copies of a length known only at run time. What
// such a store writes past the field is overwritten by the next column or not taken.
//
// The buffer is a separate object from the writer, so that the write position stays in a
// register instead of being reloaded after every store into the line.
class LineWriter {
  public:
    // Every column is at most its field's capacity or its width wide, and a store writes at
    // most both past the end: far less than this for the fifteen columns of a line.
    using Buffer = char[1024];
    explicit LineWriter(Buffer& buffer) : begin_(buffer), end_(buffer) {}

    template <std::size_t K>
    void Append(const char (&literal)[K]) {
        std::memcpy(end_, literal, K - 1);
        end_ += K - 1;
    }
    void Append(char c) { *end_++ = c; }
    template <std::size_t N>
    void Append(const FixedString<N>& field) {
        std::memcpy(end_, field.chars.data(), N);
        end_ += field.View().size();
    }
    // The field and blanks up to width; a longer field is kept whole.
    template <std::size_t Width, std::size_t N>
    void AppendPadded(const FixedString<N>& field) {
        const std::size_t length = field.View().size();
        std::memcpy(end_, field.chars.data(), N);
        std::memset(end_ + length, ' ', Width);
        end_ += std::max(length, Width);
    }
    // Right-aligned in width columns; a wider number keeps all its digits. The digits are
    // written from the right straight into the line.
    template <std::size_t Width>
    void AppendNumber(std::uint32_t number) {
        std::size_t count = 1;
        for (std::uint32_t rest = number / 10; rest != 0; rest /= 10) {
            ++count;
        }
        std::memset(end_, ' ', Width);
        end_ += std::max(count, Width);
        char* digit = end_;
        do {
            *--digit = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
    }
    [[nodiscard]] std::string_view View() const {
        return {begin_, static_cast<std::size_t>(end_ - begin_)};
    }
    char& Front() { return *begin_; }

  private:
    char* begin_;
    char* end_;
};

}  // namespace

std::string FormatSummaryLine(const QsoRecord& record, std::uint32_t number) {
    LineWriter::Buffer buffer;
    LineWriter line(buffer);
    line.AppendNumber<5>(number);
    line.Append("  ");
    line.Append(record.datum);
    line.Append("  ");
    line.Append(record.startTime);
    line.Append("  ");
    line.AppendPadded<10>(record.call);
    line.AppendPadded<3>(record.rstSent);
    line.Append(' ');
    line.AppendPadded<3>(record.rstReceived);
    line.Append(' ');
    line.AppendPadded<5>(record.mode);
    line.AppendPadded<6>(record.locator);
    line.Append("  ");
    line.AppendNumber<0>(record.qrb.Get());
    return std::string(line.View());
}

void AssignListLine(std::string& out, const QsoRecord& record, std::uint32_t number) {
    LineWriter::Buffer buffer;
    LineWriter line(buffer);
    // One column more than the number needs, so that the info mark takes the place of a
    // padding blank and never hides a digit of a five-digit number.
    const bool mark = record.infoMark.Get();
    line.AppendNumber<6>(number);
    line.Append("  ");
    line.Append(record.datum);
    line.Append("  ");
    line.Append(record.startTime);
    line.Append("  ");
    line.AppendPadded<14>(record.call);
    line.AppendPadded<6>(record.rstSent);
    line.AppendPadded<6>(record.rstReceived);
    line.AppendPadded<9>(record.locator);
    line.AppendPadded<7>(record.band);
    line.AppendPadded<11>(record.mode);
    line.Append(record.qslAn.Get() ? 'x' : ' ');
    line.Append('/');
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
