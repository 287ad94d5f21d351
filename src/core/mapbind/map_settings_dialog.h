#pragma once
// The map settings dialog TKartenEinstellungen: how the map draws a contact and whether it
// shows the locator grid. The program keeps the flags for the map library, which reads them
// from the settings file itself.

#include "core/config/ini_file.h"
#include "core/config/station_settings.h"

namespace kestrel {

struct KartenEinstellungen {
    bool radioButton1 = false;  // "Verbindung als Linie"  (MapLine)
    bool radioButton2 = false;  // "Verbindung als Punkt"  (MapPoint)
    bool checkBox1 = false;     // "Locatornetz Anzeigen"  (MapLocator)
};

// The controls as the dialog opens. The two options are one group: when the settings file
// holds both flags, the point option (set last) wins; with neither, neither is selected.
KartenEinstellungen OpenKartenEinstellungen(const StationSettings& settings);

// "&Übernehmen": writes "MapPoint", "MapLine" and "MapLocator" under "Modes" in this order,
// then takes the three flags into the settings. A failed write throws SettingsWriteError; the
// keys written before it stay written and the settings keep their old flags.
void AcceptKartenEinstellungen(const KartenEinstellungen& dialog, IniFile& ini,
                               StationSettings& settings);

}  // namespace kestrel
