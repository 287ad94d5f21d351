// The map settings dialog: its controls show the flags, "&Übernehmen" writes them in order,
// "&Abbrechen" writes nothing.

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/config/station_settings.h"
#include "gui/t_karten_einstellungen.h"
#include "support/temp_dir.h"
#include "ui_t_karten_einstellungen.h"

using namespace kestrel;

class MapSettingsTest : public QObject {
    Q_OBJECT
  private slots:
    void acceptWritesTheThreeFlagsInOrder() {
        test::TempDir dir;
        const std::string path = (dir.Path() / "Kestrel.ini").string();
        test::WriteBytes(path, "; by hand\n[Modes]\nKWMode=1\n");
        StationSettings settings;  // first start: neither way of drawing is chosen
        gui::TKartenEinstellungen dialog(nullptr, settings, path);
        auto& form = dialog.Form();
        QVERIFY(!form.RadioButton1->isChecked());
        QVERIFY(!form.RadioButton2->isChecked());
        QVERIFY(!form.CheckBox1->isChecked());

        QTest::mouseClick(form.RadioButton2, Qt::LeftButton);
        QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(test::ReadBytes(path),
                 std::string("; by hand\n[Modes]\nKWMode=1\nMapPoint=1\nMapLine=0\nMapLocator=1\n"));
        QVERIFY(settings.mapPoint && !settings.mapLine && settings.mapLocator);
    }

    void cancelWritesNothing() {
        test::TempDir dir;
        const std::string path = (dir.Path() / "Kestrel.ini").string();
        StationSettings settings;
        settings.mapLine = true;
        gui::TKartenEinstellungen dialog(nullptr, settings, path);
        QVERIFY(dialog.Form().RadioButton1->isChecked());
        QTest::mouseClick(dialog.Form().RadioButton2, Qt::LeftButton);
        QTest::mouseClick(dialog.Form().Button2, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!std::filesystem::exists(path));
        QVERIFY(settings.mapLine && !settings.mapPoint);
    }
};

QTEST_MAIN(MapSettingsTest)
#include "map_settings_test.moc"
