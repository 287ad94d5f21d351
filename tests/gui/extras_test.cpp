// The wiring of the map, help and add-on menus and the about box in the main window.

#include <dlfcn.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QTest>
#include <filesystem>

#include "core/common/datetime.h"
#include "core/mapbind/map_binding.h"
#include "gui/t_about_box.h"
#include "gui/t_hilfe.h"
#include "gui/t_main.h"
#include "support/temp_dir.h"
#include "ui_t_about_box.h"
#include "ui_t_main.h"

using namespace kestrel;

namespace {

class RecordingDesktop final : public DesktopPort {
  public:
    void OpenDocument(const std::string& path) override { calls.push_back({path, {}}); }
    void StartDetached(const std::string& program,
                       const std::vector<std::string>& arguments) override {
        calls.push_back({program, arguments});
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
};

void Touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    test::WriteBytes(path, "#!/bin/sh\n");
}

std::string Journal(const std::string& library) {
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return "(nicht geladen)";
    }
    const std::string text =
        reinterpret_cast<const char* (*)()>(::dlsym(handle, "FakeMapJournal"))();
    ::dlclose(handle);
    return text;
}

}  // namespace

class ExtrasTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<test::TempDir> root_;
    std::string base_;
    FixedClock clock_{DateToValue({2024, 5, 17}), TimeToValue({14, 35, 0, 0})};
    std::unique_ptr<MapBinding> map_;
    std::unique_ptr<gui::TMain> window_;
    RecordingDesktop desktop_;

    Ui::TMain& Form() { return window_->Form(); }

    void Start() {
        StationSettings settings;
        settings.myCall = "DL1TST";
        settings.myLocator = "JO62QM";
        map_ = std::make_unique<MapBinding>(LoadMapLibrary(base_));
        window_ = std::make_unique<gui::TMain>(base_, settings, clock_, *map_);
        window_->BindMap(*map_);
        window_->SetDesktop(desktop_);
        window_->show();
    }

  private slots:
    void init() {
        root_ = std::make_unique<test::TempDir>();
        // Blanks in the base directory, as in a home folder named after its owner.
        base_ = (root_->Path() / "Log buch DL1TST").string() + "/";
        std::filesystem::create_directories(base_ + "Log");
        desktop_.calls.clear();
    }

    void cleanup() {
        window_.reset();
        map_.reset();
        root_.reset();
    }

    void addOnMenuFollowsTheProgramsPresent_data() {
        QTest::addColumn<bool>("tabulon");
        QTest::addColumn<bool>("halcyon");
        QTest::newRow("keines") << false << false;
        QTest::newRow("nur Tabulon") << true << false;
        QTest::newRow("nur Halcyon") << false << true;
        QTest::newRow("beide") << true << true;
    }

    void addOnMenuFollowsTheProgramsPresent() {
        QFETCH(bool, tabulon);
        QFETCH(bool, halcyon);
        if (tabulon) {
            Touch(base_ + "AddOn/Tabulon");
        }
        if (halcyon) {
            Touch(base_ + "AddOn/Halcyon");
        }
        Start();
        QCOMPARE(Form().AddOns1->menuAction()->isVisible(), tabulon || halcyon);
        QCOMPARE(Form().Auswertung1->isVisible(), tabulon);
        QCOMPARE(Form().HalcyonSkyreel1->isVisible(), halcyon);
    }

    void addOnsGetTheBaseDirectoryAsTheirOnlyArgument() {
        Touch(base_ + "AddOn/Tabulon");
        Touch(base_ + "AddOn/Halcyon");
        Start();
        Form().Auswertung1->trigger();
        Form().HalcyonSkyreel1->trigger();
        QCOMPARE(desktop_.calls.size(), std::size_t{2});
        QCOMPARE(desktop_.calls[0].first, base_ + "AddOn/Tabulon");
        QCOMPARE(desktop_.calls[0].second, std::vector<std::string>{base_});
        QCOMPARE(desktop_.calls[1].first, base_ + "AddOn/Halcyon");
        QCOMPARE(desktop_.calls[1].second, std::vector<std::string>{base_});
    }

    // The help opens in a window of our own, with its links; "Dokumentation" hands its
    // document to the desktop when it is installed and shows the help otherwise; "&Index"
    // is never offered.
    void helpAlwaysOpens() {
        std::filesystem::create_directories(base_ + "Hilfe");
        std::filesystem::copy_file(KESTREL_HELP_DOCUMENT, base_ + "Hilfe/Hilfe.htm");
        Start();
        QVERIFY(!Form().Index->isVisible());
        auto* hilfe = window_->findChild<QAction*>("HilfeAnzeigen");
        QVERIFY(hilfe != nullptr);
        QCOMPARE(hilfe->text(), QStringLiteral("&Hilfe"));
        QVERIFY(Form().Hilfe1->actions().contains(hilfe));
        hilfe->trigger();
        auto* help = window_->findChild<gui::THilfe*>();
        QVERIFY(help != nullptr);
        QVERIFY(help->isVisible());
        QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("Was die Eingabezeile erkennt")));
        QCOMPARE(help->Browser()->source(),
                 QUrl::fromLocalFile(QString::fromStdString(base_ + "Hilfe/Hilfe.htm")));
        // A link of the contents list stays in the window and in the document.
        help->Browser()->setSource(QUrl(QStringLiteral("#tasten")));
        QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("Strg+X")));
        hilfe->trigger();  // no second window
        QCOMPARE(window_->findChildren<gui::THilfe*>().size(), 1);
        help->close();
        QTRY_VERIFY(window_->findChild<gui::THilfe*>() == nullptr);

        Form().Dokumentation1->trigger();  // no documentation installed: the help
        QVERIFY(window_->findChild<gui::THilfe*>() != nullptr);
        QVERIFY(desktop_.calls.empty());
        Touch(base_ + "Hilfe/ZVNE - UKW-Logbuch.doc");
        Form().Dokumentation1->trigger();
        QCOMPARE(desktop_.calls.size(), std::size_t{1});
        QCOMPARE(desktop_.calls[0].first, base_ + "Hilfe/ZVNE - UKW-Logbuch.doc");
    }

    // Without the document, or with one that cannot be read, the window says so and names it.
    void helpNamesAMissingOrUnreadableDocument() {
        Start();
        window_->findChild<QAction*>("HilfeAnzeigen")->trigger();
        auto* help = window_->findChild<gui::THilfe*>();
        QVERIFY(help != nullptr);
        QCOMPARE(help->Browser()->toPlainText(),
                 QString::fromStdString("Die Hilfe ist nicht installiert: " + base_ +
                                        "Hilfe/Hilfe.htm fehlt."));
        help->close();
        QTRY_VERIFY(window_->findChild<gui::THilfe*>() == nullptr);
        std::filesystem::create_directories(base_ + "Hilfe/Hilfe.htm");
        window_->findChild<QAction*>("HilfeAnzeigen")->trigger();
        help = window_->findChild<gui::THilfe*>();
        QVERIFY(help != nullptr);
        QCOMPARE(help->Browser()->toPlainText(),
                 QString::fromStdString("Die Hilfe " + base_ +
                                        "Hilfe/Hilfe.htm kann nicht gelesen werden: keine Datei"));
    }

    void eachInfoOpensItsOwnAboutBox() {
        Start();
        Form().InfoBox->trigger();
        Form().InfoBox->trigger();
        auto boxes = window_->findChildren<gui::TAboutBox*>();
        QCOMPARE(boxes.size(), 2);
        for (gui::TAboutBox* box : boxes) {
            QVERIFY(box->isVisible());
            QVERIFY(!box->isModal());
            QCOMPARE(box->windowTitle(), QStringLiteral("Info "));
            QCOMPARE(box->Form().ProductName->text(),
                     QStringLiteral("Windows Kestrel   Logging-Projekt"));
            QCOMPARE(box->Form().Version->text(), QStringLiteral(" Version 0.5.0 Beta"));
        }
        QPointer<gui::TAboutBox> first = boxes[0];
        QPointer<gui::TAboutBox> second = boxes[1];
        QTest::mouseClick(first->Form().OKButton, Qt::LeftButton);
        QTRY_VERIFY(first.isNull());  // closed and discarded
        QVERIFY(!second.isNull());
        QVERIFY(second->isVisible());
    }

    void withoutMapLibraryTheEntryIsHidden() {
        Start();
        QVERIFY(!Form().EUKarte1->isVisible());
    }

    void tickingTheMapCallsTheLibraryAndMovesTheWindow() {
        std::filesystem::create_directories(base_ + "DLL");
        std::filesystem::copy_file(FAKE_MAP_COMPLETE, base_ + "DLL/Map.so");
        Start();
        QVERIFY(Form().EUKarte1->isVisible());

        Form().EUKarte1->trigger();
        QVERIFY(Form().EUKarte1->isChecked());
        QCOMPARE(window_->pos(), QPoint(0, 259));
        char handle[32];
        std::snprintf(handle, sizeof handle, "%p",
                      static_cast<void*>(static_cast<QWidget*>(window_.get())));
        QCOMPARE(Journal(base_ + "DLL/Map.so"),
                 "ShowMap " + std::string(handle) + "\nSetMyLocatorMap JO62QM\n");

        QTest::keyClicks(Form().Eingabe, "jo50ab");
        QTest::keyClick(Form().Eingabe, Qt::Key_Return);
        Form().EUKarte1->trigger();
        QVERIFY(!Form().EUKarte1->isChecked());
        QCOMPARE(Journal(base_ + "DLL/Map.so"),
                 "ShowMap " + std::string(handle) +
                     "\nSetMyLocatorMap JO62QM\nSetOtherLocatorMap JO50AB JO62QM\nDeShowMap " +
                     handle + "\n");
    }

    // Our own map library: its window belongs to the main window. Releasing the library while
    // the map is open must not leave a window whose code is gone: either the library unloads
    // and takes its window along, or it stays loaded (the C++ runtime can pin it). Closing the
    // main window afterwards, in cleanup, destroys whatever is left.
    void ourMapOpensItsWindowAndSurvivesBeingReleased() {
        std::filesystem::create_directories(base_ + "DLL");
        std::filesystem::copy_file(KESTREL_MAP_LIBRARY, base_ + "DLL/Map.so");
        Start();
        QVERIFY(Form().EUKarte1->isVisible());
        Form().EUKarte1->trigger();
        QWidget* map = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->windowTitle() == QStringLiteral("Europa-Karte")) {
                map = w;
            }
        }
        QVERIFY(map != nullptr);
        QVERIFY(map->isVisible());
        QCOMPARE(map->parentWidget(), static_cast<QWidget*>(window_.get()));
        map_->SetOtherLocator("JO50AB", "JO62QM");
        QPointer<QWidget> guard(map);
        map_->Free();
        void* still = ::dlopen((base_ + "DLL/Map.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        QVERIFY(guard.isNull() || still != nullptr);
        if (still != nullptr) {
            ::dlclose(still);
        }
    }
};

QTEST_MAIN(ExtrasTest)
#include "extras_test.moc"
