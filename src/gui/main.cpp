// Start-up of the program: base directory, service library, settings (with the settings
// dialog at the very first start), then the main window.

#include <QApplication>
#include <QFont>
#include <QMessageBox>

#include "core/common/errors.h"
#include "core/common/service_library.h"
#include "core/config/station_settings.h"
#include "core/mapbind/map_binding.h"
#include "gui/deferred_icons.h"
#include "gui/dialogs.h"
#include "gui/font_warmup.h"
#include "gui/german.h"
#include "gui/qt_text.h"
#include "gui/t_main.h"

int main(int argc, char* argv[]) {
    using namespace kestrel;
    gui::FontConfigWarmUp fonts;
    QApplication app(argc, argv);
    QApplication::setStyle(gui::DeferExtensionIcons(QApplication::style()));
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 10));
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(gui::ToQt(kApplicationTitle));
    gui::UseGermanQtTexts(app);

    const std::string baseDir = BaseDirFromWorkingDirectory();
    // The map library is probed before anything else is bound; without it "&Europa-Karte"
    // is hidden and the library is never called.
    MapBinding map(LoadMapLibrary(baseDir));

    auto library = LoadServiceLibrary(baseDir);
    if (!library) {
        fonts.Wait();
        QMessageBox::critical(nullptr, gui::ToQt(kApplicationTitle),
                              gui::ToQt(baseDir + "KestrelDLL.DLL nicht gefunden."));
        return 0;
    }
    const ServiceClock clock(std::move(*library));

    // A settings file that exists but cannot be read ends the program with its path and the
    // reason: starting on defaults would log into a log of a call sign that is not ours.
    LoadedSettings loaded;
    try {
        loaded = LoadStationSettings(baseDir);
    } catch (const KestrelError& e) {
        fonts.Wait();
        QMessageBox::critical(nullptr, gui::ToQt(kApplicationTitle), gui::ToQt(e.what()));
        return 1;
    }
    fonts.Wait();
    if (!loaded.fileExisted) {
        gui::TEinstellungenBox dialog(nullptr, loaded.settings, SettingsPath(baseDir));
        // Without an own call sign there is no log to write into: a cancelled first start
        // ends the program, having written nothing.
        if (dialog.exec() != QDialog::Accepted) {
            return 0;
        }
    }

    gui::TMain window(baseDir, loaded.settings, clock, map);
    window.BindMap(map);
    QObject::connect(&window, &gui::TMain::exitConfirmed, &app,
                     [](int code) { QCoreApplication::exit(code); });
    window.show();
    return QApplication::exec();
}
