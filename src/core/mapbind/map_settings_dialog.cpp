#include "core/mapbind/map_settings_dialog.h"

namespace kestrel {

KartenEinstellungen OpenKartenEinstellungen(const StationSettings& settings) {
    KartenEinstellungen dialog;
    dialog.checkBox1 = settings.mapLocator;
    dialog.radioButton1 = settings.mapLine;
    dialog.radioButton2 = settings.mapPoint;
    if (dialog.radioButton2) {
        dialog.radioButton1 = false;
    }
    return dialog;
}

void AcceptKartenEinstellungen(const KartenEinstellungen& dialog, IniFile& ini,
                               StationSettings& settings) {
    ini.WriteBool("Modes", "MapPoint", dialog.radioButton2);
    ini.WriteBool("Modes", "MapLine", dialog.radioButton1);
    ini.WriteBool("Modes", "MapLocator", dialog.checkBox1);
    settings.mapPoint = dialog.radioButton2;
    settings.mapLine = dialog.radioButton1;
    settings.mapLocator = dialog.checkBox1;
}

}  // namespace kestrel
