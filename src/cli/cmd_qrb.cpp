// kestrel-cli qrb OWN OTHER: distance and bearing as the main window's QRB and Winkel fields
// show them.

#include "cli/cli_command.h"
#include "core/common/codepage.h"
#include "core/geo/distance.h"

namespace kestrel::cli {
namespace {

const CommandRegistration kQrb([](CLI::App& app) {
    static std::string own;
    static std::string other;
    Command command;
    command.subcommand = app.add_subcommand(
        "qrb", "Entfernung (km) und Richtung (Grad) vom eigenen Standort zur Gegenstation");
    command.subcommand
        ->add_option("OWN", own,
                     "eigener Locator (Maidenhead, QRA) oder Koordinaten, z. B. +8:30/+50:06")
        ->required();
    command.subcommand->add_option("OTHER", other, "Locator oder Koordinaten der Gegenstation")
        ->required();
    command.run = [](const CliContext&) {
        const std::string ownText = Cp1252FromUtf8(own);
        const std::string otherText = Cp1252FromUtf8(other);
        // The main window shows "0" and "0" for the own locator without computing anything.
        DistanceBearingTexts texts{"0", "0"};
        if (ownText != otherText) {
            for (const std::string& text : {ownText, otherText}) {
                if (!LocationToPosition(text)) {
                    throw CliFailure{"'" + Cp1252ToUtf8(text) +
                                     "' ist weder Locator (JO40AA, EK74h, EK74h/2) noch "
                                     "Koordinate (+8:30/+50:06)"};
                }
            }
            texts = DistanceAndBearingText(ownText, otherText, 0);
        }
        PrintLine("QRB:    " + texts.distance + " km");
        PrintLine(Cp1252FromUtf8("Winkel: ") + texts.bearing + Cp1252FromUtf8("°"));
        return 0;
    };
    return command;
});

}  // namespace
}  // namespace kestrel::cli
