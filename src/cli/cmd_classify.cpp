// kestrel-cli classify WORD...: what the input line would make of each entry.


#include "cli/cli_command.h"
#include "core/common/codepage.h"
#include "core/common/text.h"
#include "core/input/word_class.h"

namespace kestrel::cli {
namespace {

const CommandRegistration kClassify([](CLI::App& app) {
    static std::vector<std::string> words;
    Command command;
    command.subcommand = app.add_subcommand(
        "classify", "Zeigt, als was die Eingabezeile jedes Wort erkennt (Datum mit Jahr ergänzt)");
    command.subcommand->add_option("WORD", words, "Eingaben, je Wort eine Zeile")->required();
    command.run = [](const CliContext& context) {
        // The year of a short date comes from the log's clock for the station's offset, as in
        // the main window; without the service library the computer's UTC date stands in.
        const LoadedSettings loaded = LoadStationSettings(context.baseDir);
        const std::unique_ptr<Clock> logClock = context.LogClock();
        const Clock& clock = *logClock;
        for (const std::string& utf8Word : words) {
            const std::string word = Cp1252FromUtf8(utf8Word);
            const WordClass wordClass = ClassifyWord(word);
            std::string line =
                PadRight(word, ' ', 14) + " " + std::string(WordClassName(wordClass));
            if (wordClass == WordClass::Date) {
                line =
                    PadRight(line, ' ', 24) + " " + NormaliseDate(word, clock, loaded.settings.utc);
            }
            PrintLine(line);
        }
        return 0;
    };
    return command;
});

}  // namespace
}  // namespace kestrel::cli
