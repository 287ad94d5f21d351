// The additions around the log in the main window, driven the way the operator's keys arrive.

#include <QApplication>
#include <filesystem>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/common/datetime.h"
#include "core/store/qso_file.h"
#include "gui/t_main.h"
#include "support/temp_dir.h"
#include "ui_t_main.h"

using namespace kestrel;

class StationTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<test::TempBaseDir> dir_;
    FixedClock clock_{DateToValue({2024, 5, 17}), TimeToValue({14, 35, 0, 0})};
    NoMapPort map_;
    std::unique_ptr<gui::TMain> window_;

    Ui::TMain& Form() { return window_->Form(); }

    static void Keys(const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    static void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    void Entry(const QString& text) {
        Keys(text);
        Key(Qt::Key_Return);
    }

    // Answers the next message box with the given button and keeps its text.
    static void AnswerMessageBox(QMessageBox::StandardButton which, QString* text,
                                 QString* details) {
        QTimer::singleShot(0, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            *text = box->text();
            *details = box->informativeText();
            box->button(which)->click();
        });
    }

    void StartWindow() {
        StationSettings settings;
        settings.myCall = "DL1TST";
        settings.myLocator = "JO62QM";
        window_ = std::make_unique<gui::TMain>(dir_->Base(), settings, clock_, map_);
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

  private slots:
    void init() { dir_ = std::make_unique<test::TempBaseDir>(); }

    void cleanup() {
        window_.reset();
        dir_.reset();
    }

    void typingShowsSuperCheckMatchesAndANewCallGetsItsHistory() {
        std::filesystem::create_directory(dir_->Path() / "DatenBanken");
        test::WriteBytes(dir_->Path() / "DatenBanken" / "MASTER.SCP",
                         "# Release\nDL1ABC\nDL1AX\nXDL1A\nK1ABC\nDL 1A\n");
        test::WriteBytes(dir_->Path() / "DatenBanken" / "WAG_call_history.txt",
                         "#\nDL1HIS,B01\nbroken line\n");
        StartWindow();
        auto* scp = window_->findChild<QLabel*>(QStringLiteral("ScpZeile"));
        auto* status = window_->findChild<QLabel*>(QStringLiteral("StationStatus"));
        QVERIFY(scp != nullptr);
        QVERIFY(status != nullptr);
        // Both damaged lines are counted and named.
        QVERIFY2(status->text().contains(QStringLiteral("MASTER.SCP: 1 fehlerhafte Zeilen")),
                 qPrintable(status->text()));
        QVERIFY(status->text().contains(QStringLiteral("WAG_call_history.txt: 1 fehlerhafte")));

        Keys(QStringLiteral("dl1a"));
        QCOMPARE(scp->text(), QStringLiteral("DL1AX DL1ABC XDL1A"));
        QVERIFY(scp->isVisible());
        Key(Qt::Key_Backspace);
        Key(Qt::Key_Backspace);
        Key(Qt::Key_Backspace);
        QCOMPARE(scp->text(), QString());

        Key(Qt::Key_Backspace);
        Entry(QStringLiteral("DL1HIS"));
        QCOMPARE(Form().DOK->text(), QStringLiteral("B01"));
        QVERIFY2(status->text().startsWith(QStringLiteral("Vorschlag: DOK")),
                 qPrintable(status->text()));
    }

    void repeatedContestCallAsksBeforeSaving() {
        StartWindow();
        Entry(QStringLiteral("DL1ABC"));
        Entry(QStringLiteral("#Fieldday"));
        Key(Qt::Key_F12);
        QCOMPARE(CountQsos(window_->Model().Paths()), 1);

        Entry(QStringLiteral("DL1ABC"));
        Entry(QStringLiteral("#Fieldday"));
        QString text;
        QString details;
        AnswerMessageBox(QMessageBox::No, &text, &details);
        Key(Qt::Key_F12);
        QCOMPARE(text, QStringLiteral("Doppelte Verbindung – trotzdem speichern?"));
        QVERIFY2(details.contains(QStringLiteral("DL1ABC")), qPrintable(details));
        QCOMPARE(CountQsos(window_->Model().Paths()), 1);
        QCOMPARE(Form().Call->text(), QStringLiteral("DL1ABC"));
        QVERIFY(Form().AllLabel2->text().startsWith(QStringLiteral(">    1 ")));
        QTRY_COMPARE(QApplication::focusWidget(), Form().Eingabe);

        AnswerMessageBox(QMessageBox::Yes, &text, &details);
        Key(Qt::Key_F12);
        QCOMPARE(CountQsos(window_->Model().Paths()), 2);
        QCOMPARE(Form().Call->text(), QString());
    }
};

QTEST_MAIN(StationTest)
#include "station_test.moc"
