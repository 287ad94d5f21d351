// The main window's wiring: typing into the input line, the hidden F12 save, the "+" key, a
// button of the master-data question and the exit question.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "core/common/datetime.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "gui/dialogs.h"
#include "gui/t_main.h"
#include "support/temp_dir.h"
#include "ui_t_main.h"

using namespace kestrel;

class TMainTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<test::TempBaseDir> dir_;
    FixedClock clock_{DateToValue({2024, 5, 17}), TimeToValue({14, 35, 0, 0})};
    NoMapPort map_;
    std::unique_ptr<gui::TMain> window_;

    Ui::TMain& Form() { return window_->Form(); }

    void Type(const QString& entry) {
        QTest::keyClicks(Form().Eingabe, entry);
        QTest::keyClick(Form().Eingabe, Qt::Key_Return);
    }

    // Presses the named button of the next modal dialog once it is open.
    static void AnswerNextDialog(const QString& buttonName) {
        QTimer::singleShot(0, [buttonName] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog != nullptr);
            auto* button = dialog->findChild<QPushButton*>(buttonName);
            QVERIFY(button != nullptr);
            button->click();
        });
    }

    static void AnswerMessageBox(QMessageBox::StandardButton which) {
        QTimer::singleShot(0, [which] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            QCOMPARE(box->text(), QStringLiteral("Programm Kestrel wirklich beenden..?"));
            box->button(which)->click();
        });
    }

  private slots:
    void init() {
        dir_ = std::make_unique<test::TempBaseDir>();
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

    void startsWithTheFocusInTheInputLine() {
        QCOMPARE(QApplication::focusWidget(), Form().Eingabe);
        QCOMPARE(window_->windowTitle(), QStringLiteral("Windows Kestrel UKW-Logbuch v0.5.0 Beta"));
        QCOMPARE(Form().QRGbox->currentText(), QStringLiteral("2m"));
        QCOMPARE(Form().ModeBox->currentText(), QStringLiteral("SSB"));
    }

    void typedCallAndEnterStartAContact() {
        Type("dl1abc");
        QCOMPARE(Form().Call->text(), QStringLiteral("DL1ABC"));
        QCOMPARE(Form().Zeit->text(), QStringLiteral("14:35"));
        QCOMPARE(Form().Eingabe->text(), QString());
        Type("57");
        QCOMPARE(Form().RSTe->text(), QStringLiteral("57"));
    }

    void plusIsTypedAsSlash() {
        QTest::keyClicks(Form().Eingabe, "q1abc+p");
        QCOMPARE(Form().Eingabe->text(), QStringLiteral("q1abc/p"));
    }

    void f12SavesAlthoughItsMenuIsHidden() {
        QVERIFY(!Form().Funktionen1->menuAction()->isVisible());
        Type("dl1abc");
        QTest::keyClick(window_.get(), Qt::Key_F12);
        const LogPaths paths = BuildLogPaths(dir_->Base(), "DL1TST");
        QCOMPARE(CountQsos(paths), 1);
        QCOMPARE(Form().QSO->text(), QStringLiteral("2"));
        QCOMPARE(Form().Call->text(), QString());
        QVERIFY(Form().AllLabel2->text().startsWith(" "));
    }

    void decisionButtonChangesTheMasterRecord() {
        const LogPaths paths = BuildLogPaths(dir_->Base(), "DL1TST");
        Type("dl1abc");
        Form().Name->setText("Hans");
        QTest::keyClick(window_.get(), Qt::Key_F12);
        Type("dl1abc");
        QCOMPARE(Form().Name->text(), QStringLiteral("Hans"));
        Form().Name->setText(QStringLiteral("Jürgen"));
        AnswerNextDialog("Button2");  // "Ändern"
        QTest::keyClick(window_.get(), Qt::Key_F12);
        QCOMPARE(CountQsos(paths), 2);
        QCOMPARE(CountMasters(paths), 1);
        MasterRecord m{};
        ReadMaster(paths, 0, m);
        QCOMPARE(m.name.Str(), std::string("J\xFCrgen"));
    }

    void exitOnlyAfterOk() {
        QSignalSpy spy(window_.get(), &gui::TMain::exitConfirmed);
        AnswerMessageBox(QMessageBox::Abort);
        window_->close();
        QCOMPARE(spy.count(), 0);
        QVERIFY(window_->isVisible());
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        AnswerMessageBox(QMessageBox::Ok);
        QTest::keyClick(window_.get(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
    }
};

QTEST_MAIN(TMainTest)
#include "t_main_test.moc"
