// The network windows. The DX cluster: a loopback node replays a recorded session, the spot
// window shows exactly the spots of the log's bands with marks from the log, and Enter on a
// spot types its call into the input line and tunes the dummy rig of Hamlib's rigctld. The
// chat: log-in against a loopback chat server with the password asked for, the user list with
// distance and bearing, F9 turning rotctld's dummy rotator, a sked sent; no file keeps the
// password.

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QTimer>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <map>

#include <hamlib/rig.h>
#include <hamlib/rotator.h>

#include <filesystem>

#include "core/common/datetime.h"
#include "core/store/qso_file.h"
#include "gui/t_main.h"
#include "support/chat_server.h"
#include "support/cluster_replay.h"
#include "support/hamlib_daemon.h"
#include "support/temp_dir.h"
#include "ui_t_main.h"

using namespace kestrel;

class ClusterTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<test::TempBaseDir> dir_;
    FixedClock clock_{DateToValue({2024, 5, 17}), TimeToValue({14, 35, 0, 0})};
    NoMapPort map_;
    std::unique_ptr<gui::TMain> window_;

    void StartWindow() {
        StationSettings settings;
        settings.myCall = "DL1TST";
        settings.myLocator = "JO62QM";
        window_ = std::make_unique<gui::TMain>(dir_->Base(), settings, clock_, map_);
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    QWidget* OpenSpotWindow() {
        auto* action = window_->findChild<QAction*>(QStringLiteral("DxCluster1"));
        if (action == nullptr) {
            return nullptr;
        }
        action->trigger();
        auto* spots = window_->findChild<QWidget*>(QStringLiteral("DxClusterFenster"));
        if (spots != nullptr && !QTest::qWaitForWindowActive(spots)) {
            return nullptr;
        }
        return spots;
    }

    static double DummyRigHz(const std::string& address) {
        RIG* rig = rig_init(2);
        rig_set_conf(rig, rig_token_lookup(rig, "rig_pathname"), address.c_str());
        freq_t hz = 0;
        if (rig_open(rig) == RIG_OK) {
            rig_get_freq(rig, RIG_VFO_CURR, &hz);
            rig_close(rig);
        }
        rig_cleanup(rig);
        return hz;
    }

    static double DummyRotatorAzimuth(const std::string& address) {
        ROT* rot = rot_init(2);
        rot_set_conf(rot, rot_token_lookup(rot, "rot_pathname"), address.c_str());
        azimuth_t az = -1;
        elevation_t el = 0;
        if (rot_open(rot) == RIG_OK) {
            rot_get_position(rot, &az, &el);
            rot_close(rot);
        }
        rot_cleanup(rot);
        return az;
    }

  private slots:
    // The tests never reach the operator's own keyring: the session bus is one that is not there.
    void initTestCase() {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrel-test-bus");
    }

    void init() { dir_ = std::make_unique<test::TempBaseDir>(); }

    void cleanup() {
        window_.reset();
        dir_.reset();
    }

    void spotsOfTheLogsBandsWithMarksAndEnterTypesTheCallAndTunesTheRig() {
        test::ClusterReplay node;
        test::HamlibDaemon rigctld("rigctld");
        test::WriteBytes(dir_->Path() / "Kestrel.ini",
                         "[Rig]\nAktiv=1\nModell=2\nAnschluss=" + rigctld.Address() +
                             "\nAbfrage=100\n[Cluster]\nAktiv=1\nHost=127.0.0.1\nPort=" +
                             std::to_string(node.Port()) + "\nRufzeichen=DL9XYZ\n");
        // A log on 2m and 70cm: the window follows these two bands.
        struct Contact {
            const char* call;
            const char* locator;
            const char* band;
        };
        for (const Contact& c : {Contact{"DL1ABC", "JO50AB", "2m"},
                                 Contact{"OK1KIR", "JN69QR", "2m"},
                                 Contact{"G4DEF", "IO91WM", "70cm"}}) {
            QsoRecord q{};
            q.call = c.call;
            q.locator = c.locator;
            q.band = c.band;
            AppendQso(BuildLogPaths(dir_->Base(), "DL1TST"), q, Durability::Unsynced);
        }
        StartWindow();
        QWidget* spotWindow = OpenSpotWindow();
        QVERIFY(spotWindow != nullptr);
        auto* list = spotWindow->findChild<QTreeWidget*>(QStringLiteral("Spots"));
        auto* status = spotWindow->findChild<QLabel*>(QStringLiteral("ClusterStatus"));
        QVERIFY(list != nullptr && status != nullptr);
        // The session ends with the node closing the connection.
        QTRY_VERIFY2_WITH_TIMEOUT(status->text().startsWith(
                                      QStringLiteral("DX-Cluster hat die Verbindung beendet")),
                                  qPrintable(status->text()), 10000);
        QVERIFY2(status->text().contains(QStringLiteral("9 Zeilen übersprungen")),
                 qPrintable(status->text()));
        QCOMPARE(node.Logins(), std::vector<std::string>{"DL9XYZ"});

        // Of the 200 spots from 50 MHz to 24 GHz, the 24 on 2m and the 18 on 70cm.
        QCOMPARE(list->topLevelItemCount(), 42);
        std::map<QString, QTreeWidgetItem*> byCall;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            const double khz = QString(item->text(1)).replace(',', '.').toDouble();
            QVERIFY2((khz >= 144000 && khz <= 146000) || (khz >= 430000 && khz <= 440000),
                     qPrintable(item->text(1)));
            byCall[item->text(2)] = item;
        }
        QVERIFY(!byCall.contains(QStringLiteral("SP5XYZ")));  // the 10 GHz spot
        struct Mark {
            const char* call;
            const char* qrg;
            const char* mark;
        };
        for (const Mark& m : {Mark{"DL1ABC", "144300,0", "Gearbeitet"},
                              Mark{"OK1KIR", "432200,0", "Neues Feld"},
                              Mark{"G4DEF", "144174,0", ""}}) {
            QVERIFY2(byCall.contains(QString::fromLatin1(m.call)), m.call);
            QCOMPARE(byCall[QString::fromLatin1(m.call)]->text(1), QString::fromLatin1(m.qrg));
            QCOMPARE(byCall[QString::fromLatin1(m.call)]->text(4), QString::fromLatin1(m.mark));
        }

        // Enter on a spot: the call stands in the input line as if typed, the rig on the QRG.
        list->setCurrentItem(byCall[QStringLiteral("OK1KIR")]);
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(window_->Form().Eingabe->text(), QStringLiteral("OK1KIR"));
        QTRY_VERIFY(QApplication::focusWidget() == window_->Form().Eingabe);
        QTRY_COMPARE_WITH_TIMEOUT(DummyRigHz(rigctld.Address()), 432.2e6, 10000);
        // The operator's Enter then takes the call as always.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(window_->Form().Call->text(), QStringLiteral("OK1KIR"));
        // A double click on another spot does the same.
        QTreeWidgetItem* g4def = byCall[QStringLiteral("G4DEF")];
        list->scrollToItem(g4def);
        const QPoint at = list->visualItemRect(g4def).center();
        // As a mouse sends it: the first click, then the second one as a double click.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(window_->Form().Eingabe->text(), QStringLiteral("G4DEF"));
        QTRY_COMPARE_WITH_TIMEOUT(DummyRigHz(rigctld.Address()), 144.174e6, 10000);
    }

    void chatLogsInShowsTheUsersTurnsTheAntennaAndSendsASked() {
        const std::string password = "geheim!1";
        test::ChatServer server(password);
        test::HamlibDaemon rotctld("rotctld");
        test::WriteBytes(dir_->Path() / "Kestrel.ini",
                         "[Rotator]\nAktiv=1\nModell=2\nAnschluss=" + rotctld.Address() +
                             "\nAbfrage=100\n");
        QsoRecord q{};
        q.call = "OK1KIR";
        q.locator = "JN69QR";
        q.band = "70cm";
        AppendQso(BuildLogPaths(dir_->Base(), "DL1TST"), q, Durability::Unsynced);
        StartWindow();
        auto* action = window_->findChild<QAction*>(QStringLiteral("Chat1"));
        QVERIFY(action != nullptr);
        action->trigger();
        auto* chat = window_->findChild<QWidget*>(QStringLiteral("ChatFenster"));
        QVERIFY(chat != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(chat));
        QTRY_COMPARE(QApplication::activeWindow(), chat);

        // The account, the room and the server, typed where the focus is.
        const auto retype = [](const QString& text) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), text);
        };
        retype(QStringLiteral("dl9xyz"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(qobject_cast<QComboBox*>(QApplication::focusWidget())->currentText(),
                 QStringLiteral("144/432 MHz"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        retype(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ChatAnmelden"));
        // No keyring here: the password is asked for.
        bool asked = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isAncestorOf(QApplication::focusWidget())) {
                return;  // not yet up and holding the focus
            }
            answer.stop();
            asked = true;
            QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(password));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        answer.start(20);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(asked);
        auto* status = chat->findChild<QLabel*>(QStringLiteral("ChatStatus"));
        QTRY_VERIFY2_WITH_TIMEOUT(
            status->text().startsWith(QStringLiteral("Im Chat 144/432 MHz als DL9XYZ")),
            qPrintable(status->text()), 10000);
        // Without a keyring the password is not kept anywhere, and the window says so.
        QTRY_VERIFY2(status->text().endsWith(
                         QStringLiteral("; Passwort nicht gespeichert: Schlüsselbund nicht erreichbar")),
                     qPrintable(status->text()));
        QCOMPARE(server.Logins().front().password, password);
        QTRY_COMPARE(QApplication::activeWindow(), chat);

        // Every station but the own one, with distance and bearing from the own locator.
        auto* users = chat->findChild<QTreeWidget*>(QStringLiteral("ChatNutzer"));
        QTRY_COMPARE_WITH_TIMEOUT(users->topLevelItemCount(), 5, 10000);
        std::map<QString, QTreeWidgetItem*> byCall;
        for (int i = 0; i < users->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = users->topLevelItem(i);
            QVERIFY2(item->text(2).endsWith(QStringLiteral(" km")), qPrintable(item->text(0)));
            QVERIFY2(item->text(3).endsWith(QStringLiteral("°")), qPrintable(item->text(0)));
            byCall[item->text(0)] = item;
        }
        QCOMPARE(byCall[QStringLiteral("G4DEF")]->text(2), QStringLiteral("929 km"));
        QCOMPARE(byCall[QStringLiteral("G4DEF")]->text(3), QStringLiteral("268°"));
        QCOMPARE(byCall[QStringLiteral("OK1KIR")]->text(4), QStringLiteral("70cm"));
        QCOMPARE(byCall[QStringLiteral("G4DEF")]->text(4), QString());

        // F9 on a station turns the rotator to it.
        users->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() == users);
        users->setCurrentItem(byCall[QStringLiteral("SM7ABC")]);
        QCOMPARE(byCall[QStringLiteral("SM7ABC")]->text(3), QStringLiteral("6°"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(DummyRotatorAzimuth(rotctld.Address()) - 6) < 0.5,
                                  qPrintable(status->text()), 20000);

        // Enter on the station starts a message to it alone; Enter in the line sends it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ChatEingabe"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("sked 1240z 432.200?"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto r = server.Received();
                return std::find(r.begin(), r.end(), "/cq SM7ABC sked 1240z 432.200?") != r.end();
            }(),
            20000);
        auto* messages = chat->findChild<QListWidget*>(QStringLiteral("ChatNachrichten"));
        QTRY_VERIFY(messages->count() >= 2);
        QCOMPARE(messages->item(messages->count() - 1)->text(),
                 QStringLiteral("1201Z DL9XYZ (Peter) an SM7ABC: sked 1240z 432.200?"));

        // The settings were written; the password is in no file of the base folder.
        window_.reset();
        QVERIFY(test::ReadBytes(dir_->Path() / "Kestrel.ini").find("Rufzeichen=DL9XYZ") !=
                std::string::npos);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_->Path())) {
            if (entry.is_regular_file()) {
                QVERIFY2(test::ReadBytes(entry.path()).find(password) == std::string::npos,
                         qPrintable(QString::fromStdString(entry.path().string())));
            }
        }
    }

    void offByDefaultNothingConnectsAndTheSettingsFileStays() {
        const std::string ini = "[General]\r\nMyCall=DL1TST\r\n";
        test::WriteBytes(dir_->Path() / "Kestrel.ini", ini);
        StartWindow();
        QWidget* spotWindow = OpenSpotWindow();
        QVERIFY(spotWindow != nullptr);
        QCOMPARE(spotWindow->findChild<QLabel*>(QStringLiteral("ClusterStatus"))->text(),
                 QStringLiteral("DX-Cluster ausgeschaltet (Einstellungen …)"));
        QCOMPARE(spotWindow->findChild<QTreeWidget*>(QStringLiteral("Spots"))->topLevelItemCount(),
                 0);
        window_.reset();
        QCOMPARE(test::ReadBytes(dir_->Path() / "Kestrel.ini"), ini);
    }
};

QTEST_MAIN(ClusterTest)
#include "cluster_test.moc"
