#pragma once
// The logbook status: file names, counts and first and last dates of the current log.

#include <QDialog>
#include <memory>

#include "core/logview/logbook_status.h"

namespace Ui {
class TLogbuchStatus;
}

namespace kestrel::gui {

class TLogbuchStatus : public QDialog {
    Q_OBJECT
  public:
    TLogbuchStatus(QWidget* parent, const LogbookStatus& status);
    ~TLogbuchStatus() override;

    [[nodiscard]] Ui::TLogbuchStatus& Form() { return *ui_; }

  private:
    std::unique_ptr<Ui::TLogbuchStatus> ui_;
};

}  // namespace kestrel::gui
