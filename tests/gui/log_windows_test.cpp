// The list windows' and the edit dialog's wiring: a line click, a page button, the QSL
// button, F10 and F11 reaching their handlers.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/common/datetime.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "gui/t_log_edit.h"
#include "gui/t_log_edit_screen.h"
#include "gui/t_main.h"
#include "support/temp_dir.h"
#include "ui_t_log_edit.h"
#include "ui_t_log_edit_screen.h"
#include "ui_t_main.h"

using namespace kestrel;

class LogWindowsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<test::TempBaseDir> dir_;
    FixedClock clock_{DateToValue({2024, 5, 17}), TimeToValue({14, 35, 0, 0})};
    NoMapPort map_;
    std::unique_ptr<gui::TMain> window_;
    LogPaths paths_;

    // Twelve QSOs, "DL1ABC" twice (QSOs 3 and 12), each with a master record of its own.
    void WriteLog() {
        for (int n = 1; n <= 12; ++n) {
            QsoRecord q{};
            q.call = (n == 3 || n == 12) ? std::string("DL1ABC") : "DL" + std::to_string(n) + "X";
            q.masterIndex = n - 1;
            q.masterVariant = 1;
            SetQsoDate(q, "01.02.2024");
            SetQsoStartTime(q, "12:00");
            q.band = "2m";
            q.bandIndex = 1;
            q.mode = "SSB";
            AppendQso(paths_, q, Durability::Unsynced);
            MasterRecord m{};
            m.call = q.call.View();
            m.name = "Op" + std::to_string(n);
            m.variant = 1;
            AppendMaster(paths_, m, Durability::Unsynced);
        }
    }

    // Runs check on the next modal window once it is open, then closes it with the named
    // button.
    static void OnNextModal(const std::function<void(QWidget*)>& check, const QString& button) {
        QTimer::singleShot(0, [check, button] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal != nullptr);
            check(modal);
            auto* b = modal->findChild<QPushButton*>(button);
            QVERIFY(b != nullptr);
            b->click();
        });
    }

  private slots:
    void init() {
        dir_ = std::make_unique<test::TempBaseDir>();
        paths_ = BuildLogPaths(dir_->Base(), "DL1TST");
        WriteLog();
        StationSettings settings;
        settings.myCall = "DL1TST";
        settings.myLocator = "JO62QM";
        window_ = std::make_unique<gui::TMain>(dir_->Base(), settings, clock_, map_);
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    void cleanup() {
        window_.reset();
        dir_.reset();
    }

    void pageButtonAndLineClickReachTheList() {
        gui::TLogEdit list(window_.get(), window_->Model(), clock_);
        QCOMPARE(list.windowTitle(), QStringLiteral("Lister der QSO's "));
        QVERIFY(list.Line(0)->text().startsWith(QStringLiteral("     1  ")));
        QTest::mouseClick(list.Form().Button4, Qt::LeftButton);  // ">>"
        QVERIFY(list.Line(0)->text().startsWith(QStringLiteral("     3  ")));

        // Outside QSL mode a click opens the edit dialog on the clicked QSO.
        QString title;
        OnNextModal([&](QWidget* w) { title = w->windowTitle(); }, "Button2");
        QTest::mouseClick(list.Line(0), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Logeintrag von DL1ABC (Op3) bearbeiten"));
        QCOMPARE(window_->Model().state.editIndex, 3);

        // The QSL button's font is the mode's only sign; a click then flips the mark on disk.
        QCOMPARE(list.Form().Button8->font().pixelSize(), 11);
        QTest::mouseClick(list.Form().Button8, Qt::LeftButton);
        QCOMPARE(list.Form().Button8->font().pixelSize(), 16);
        QVERIFY(list.Form().Button8->font().bold());
        QTest::mouseClick(list.Line(1), Qt::LeftButton);
        QsoRecord q{};
        ReadQso(paths_, 3, q);
        QVERIFY(q.qslAn.Get());
        QVERIFY(list.Line(1)->text().endsWith(QStringLiteral("x/")));
    }

    void qslButtonStartsNormalInANewWindow() {
        {
            gui::TLogEdit list(window_.get(), window_->Model(), clock_);
            QTest::mouseClick(list.Form().Button8, Qt::LeftButton);
        }
        gui::TLogEdit list(window_.get(), window_->Model(), clock_);
        QCOMPARE(list.Form().Button8->font().pixelSize(), 11);
        QVERIFY(!list.Form().Button8->font().bold());
    }

    void f10ListsTheLookedUpCallsQsos() {
        // Before a lookup found anything F10 opens nothing.
        QTest::keyClick(window_.get(), Qt::Key_F10);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        QTest::keyClicks(window_->Form().Eingabe, "dl1abc");
        QTest::keyClick(window_->Form().Eingabe, Qt::Key_Return);
        QStringList lines;
        QString name;
        OnNextModal(
            [&](QWidget* w) {
                name = w->objectName();
                for (int k = 0; k < 3; ++k) {
                    lines << static_cast<gui::TLogEdit*>(w)->Line(k)->text().left(6);
                }
            },
            "Button6");
        QTest::keyClick(window_.get(), Qt::Key_F10);
        QCOMPARE(name, QStringLiteral("wLogEdit"));
        QCOMPARE(lines, (QStringList{"     3", "    12", ""}));
    }

    void f11EditsTheLastQso() {
        QString title;
        OnNextModal(
            [&](QWidget* w) {
                title = w->windowTitle();
                static_cast<gui::TLogEditScreen*>(w)->Form().Edit9->setText("F11");
            },
            "Button1");
        QTest::keyClick(window_.get(), Qt::Key_F11);
        QCOMPARE(title, QStringLiteral("Logeintrag von DL1ABC (Op12) bearbeiten"));
        QsoRecord q{};
        ReadQso(paths_, 11, q);
        QCOMPARE(q.bemerkung.Str(), std::string("F11"));
    }
};

QTEST_MAIN(LogWindowsTest)
#include "log_windows_test.moc"
