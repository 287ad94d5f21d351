#include "core/logview/log_list.h"

#include <algorithm>
#include <utility>

#include "core/logview/line_format.h"
#include "core/store/master_file.h"
#include "core/store/log_transaction.h"
#include "core/store/qso_file.h"
#include "core/store/qso_page.h"

namespace kestrel {

namespace {

constexpr const char* kWholeLogCaption = "Lister der QSO's ";
constexpr const char* kFoundQsosCaption = "Lister der schon gef\xFChrten QSO's";
constexpr const char* kWholeLogHeader =
    "  QSOnr   Datum     Zeit    Call        RSTe  RSTg   Locator  Band   Mode  QSL AN/AB";
constexpr const char* kFoundQsosHeader =
    " QSOnr   Datum     Zeit    Call        RSTe  RSTg   Locator  Band   Mode  QSL AN/AB";

}  // namespace

LogList::LogList(EditTarget target, QsoEditor& editor, Source source)
    : target_(std::move(target)), editor_(editor), source_(source) {}

LogList LogList::WholeLog(EditTarget target, QsoEditor& editor) {
    LogList list(std::move(target), editor, Source::WholeLog);
    list.caption = kWholeLogCaption;
    list.header = kWholeLogHeader;
    list.totalCount_ = CountQsos(list.target_.paths);
    list.ShowPage(0);
    return list;
}

LogList LogList::FoundQsos(EditTarget target, QsoEditor& editor,
                           std::vector<std::int32_t> foundList) {
    LogList list(std::move(target), editor, Source::FoundQsos);
    list.caption = kFoundQsosCaption;
    list.header = kFoundQsosHeader;
    list.foundList_ = std::move(foundList);
    list.ShowPage(0);
    return list;
}

std::int32_t LogList::EntryCount() const {
    return source_ == Source::WholeLog ? totalCount_ : static_cast<std::int32_t>(foundList_.size());
}

void LogList::ShowPage(std::int32_t start) {
    const std::int32_t n = EntryCount();
    std::int32_t entries = kListLines;
    if (n < kListLines) {
        start = 0;
        entries = n;
    } else {
        start = std::clamp(start, 0, n - kListLines);
    }
    // The whole page is one read of the QSO file; a slot without a record is blank.
    std::array<std::int32_t, kListLines> records;
    records.fill(-1);
    for (std::int32_t i = 0; i < entries; ++i) {
        const std::int32_t position = start + i;
        records[static_cast<std::size_t>(i)] =
            source_ == Source::WholeLog ? position
                                        : foundList_[static_cast<std::size_t>(position)] - 1;
    }
    ReadQsoPage(target_.paths, records, slots_);
    lastShown_ = std::max(start + entries, kListLines);
    for (int k = 0; k < kListLines; ++k) {
        DrawLine(k);
    }
}

std::int32_t LogList::NumberOfLine(int line) const {
    if (source_ == Source::WholeLog) {
        return lastShown_ - 9 + line;
    }
    const std::int32_t position = lastShown_ - kListLines + line;
    return position < static_cast<std::int32_t>(foundList_.size())
               ? foundList_[static_cast<std::size_t>(position)]
               : 0;
}

void LogList::DrawLine(int line) {
    const QsoRecord& slot = slots_[static_cast<std::size_t>(line)];
    // A record without a call is no QSO: its line is not written and keeps its text.
    if (!slot.call.Empty()) {
        AssignListLine(lines[static_cast<std::size_t>(line)], slot,
                       static_cast<std::uint32_t>(NumberOfLine(line)));
    }
}

void LogList::Button5Click() {
    lastShown_ = std::max(lastShown_, 110);
    ShowPage(lastShown_ - 110);
}

void LogList::Button1Click() {
    lastShown_ = std::max(lastShown_, 20);
    ShowPage(lastShown_ - 20);
}

void LogList::Button2Click() {
    lastShown_ = std::max(lastShown_, 11);
    ShowPage(lastShown_ - 11);
}

void LogList::Button3Click() {
    ShowPage(lastShown_ - 9);
}

void LogList::Button4Click() {
    ShowPage(lastShown_);
}

void LogList::Button7Click() {
    ShowPage(lastShown_ + 90);
}

void LogList::Button8Click() {
    focusLines = true;
    if (qslButtonFontHeight == kQslButtonNormalHeight) {
        qslButtonFontHeight = kQslButtonQslModeHeight;
        qslButtonBold = true;
        qslMode_ = true;
    } else {
        qslButtonFontHeight = kQslButtonNormalHeight;
        qslButtonBold = false;
        qslMode_ = false;
    }
}

void LogList::Button6Click() {
    qslMode_ = false;
    closed = true;
}

void LogList::LineClick(int line) {
    if (line < 0 || line >= kListLines) {
        return;
    }
    currentLine = line;
    const std::int32_t number = NumberOfLine(line);
    auto& slot = slots_[static_cast<std::size_t>(line)];
    target_.editIndex = number;
    target_.currentQso = slot;
    if (target_.currentQso.call.Empty()) {
        return;
    }
    // A QSO whose master record is missing edits blank master data, not the previous
    // station's.
    target_.currentMaster = MasterRecord{};
    ReadMaster(target_.paths, static_cast<std::uint16_t>(target_.currentQso.masterIndex.Get()),
               target_.currentMaster);
    if (qslMode_) {
        ToggleQslAn();
    } else {
        editor_.EditCurrentQso();
    }
    slot = target_.currentQso;
    DrawLine(line);
}

void LogList::ToggleQslAn() {
    // Under the lock, the mark flipped on the record as the file holds it now, so another
    // station's correction of the same QSO stays; the record's rewrite is journaled.
    LogTransaction change(target_.paths);  // QSL mark in store/log_changes.h
    const std::int32_t index =
        target_.editIndex == 0 ? change.QsoCount() - 1 : target_.editIndex - 1;
    QsoRecord q = target_.currentQso;
    change.ReadQso(index, q);
    q.qslAn.Set(!q.qslAn.Get());
    change.RewriteQso(index, q);
    change.Commit();
    target_.currentQso = q;
}

void LogList::KeyPress(ListKey key) {
    const int lastLine = std::min(EntryCount(), kListLines) - 1;
    switch (key) {
        case ListKey::Up:
            if (currentLine > 0) {
                --currentLine;
            } else {
                Button2Click();
            }
            break;
        case ListKey::Down:
            if (currentLine < lastLine) {
                ++currentLine;
            } else {
                Button3Click();
            }
            break;
        case ListKey::PageUp:
            Button1Click();
            break;
        case ListKey::PageDown:
            Button4Click();
            break;
        case ListKey::Home:
            ShowPage(0);
            currentLine = 0;
            break;
        case ListKey::End:
            ShowPage(EntryCount());
            currentLine = std::max(lastLine, 0);
            break;
        case ListKey::Enter:
            LineClick(currentLine);
            break;
    }
}

}  // namespace kestrel
