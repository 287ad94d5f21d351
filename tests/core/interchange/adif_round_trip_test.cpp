// A realistic log through ADX and back: export, import into an empty log, export again.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "core/geo/distance.h"
#include "core/interchange/adif_export.h"
#include "core/interchange/adif_import.h"
#include "core/interchange/log_snapshot.h"
#include "log_builder.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::MakeMaster;
using test::MakeQso;
using test::MasterSpec;
using test::QsoSpec;

// Builds a log of 420 QSOs in a temporary directory, exports it, imports the text into an empty
// log and exports that again, once as ADX and once as ADI. The builder derives its varying values
// from the loop index, so each run gets the same log. ADX must return identical text and, apart
// from the links to master records, identical record bytes. ADI must be plain ASCII and give the
// same text again on the second export. Both exports of a test share one fixed clock, so the time
// of export cannot make them differ.
constexpr const char* kLocators[] = {"JO62QM", "JO40AA", "JN58TD", "JO31NK", "",
                                     "JO53AB", "JN49EJ", "JO71XA", "IO91WM", "JN39AS"};
constexpr const char* kNames[] = {"Jürgen", "Bärbel", "Hans-Peter", "Ölaf", "Renée", "Sven"};
// Umlauts, spaces and an & make the export convert and escape the text; in ADX a bare & would be
// broken XML.
constexpr const char* kQths[] = {"München",        "Görlitz", "Köln",
                                 "Straße am Hang", "Zürich",  "Hamburg & Umland"};

StationSettings Station() {
    StationSettings s;
    s.myCall = "DL9XYZ";
    s.myDok = "Z99";
    s.myLocator = "JO62QM";
    s.utc = 0;
    return s;
}

// 420 QSOs with 60 stations; every seventh QSO of a station brings changed master data (and
// some go back to earlier data), so stations end up with several variants.
void BuildRealisticLog(const LogPaths& log) {
    // What was last written for a station. An index of -1 means that no master record exists yet,
    // and variants count from 1.
    struct Station {
        std::int32_t masterIndex = -1;
        std::uint8_t variant = 0;
        MasterSpec data;
    };
    std::map<std::string, Station> stations;
    std::int32_t masterCount = 0;
    for (int i = 0; i < 420; ++i) {
        // 37 and 60 share no factor, so any 60 QSOs in a row visit each station once, and each
        // ends up with seven. For i = 1 this gives s = 37 and the call DL7ADC.
        const int s = (i * 37) % 60;
        QsoSpec spec;
        const std::string base =
            "DL" + std::to_string(s % 10) + "A" + static_cast<char>('A' + s / 10) + "C";
        // Portable wins where both divisors fit, as at i = 55. The master data stays filed under
        // the call without its suffix.
        spec.call = i % 5 == 0 ? base + "/P" : (i % 11 == 0 ? base + "/M" : base);
        spec.datum = (i / 100 + 1 < 10 ? "0" : "") + std::to_string(i / 100 + 1) + ".06.2026";
        // A hundred QSOs a day, 13 minutes apart: the last starts at minute 1287, which is 21:27,
        // so start times rise within a day and do not pass midnight.
        const int minutes = (i % 100) * 13;
        char t[8];
        std::snprintf(t, sizeof t, "%02d:%02d", minutes / 60 % 24, minutes % 60);
        spec.time = t;
        std::snprintf(t, sizeof t, "%02d:%02d", minutes / 60 % 24, (minutes + 2) % 60);
        spec.endTime = t;
        spec.bandIndex = i % 9;
        spec.modeIndex = i % 10;
        spec.locator = kLocators[i % 10];
        const DistanceBearingTexts db = DistanceAndBearingText(spec.ownLocator, spec.locator, 0);
        // std::stoi throws on an empty text, so a missing distance or bearing is stored as 0.
        // Every tenth QSO has no locator.
        spec.qrb = db.distance.empty() ? 0 : std::stoi(db.distance);
        spec.winkel = db.bearing.empty() ? 0 : std::stoi(db.bearing);
        spec.rstSent = i % 10 == 1 ? "599" : "59";
        spec.rstReceived = i % 3 == 0 ? "55" : "59";
        // Numbers and text take turns here; the <b> must come back as text and not as markup.
        spec.info = i % 4 == 0 ? std::to_string(i % 300) : (i % 9 == 0 ? "Grüße <b>" : "");
        spec.infoMark = i % 13 == 0;
        spec.portable = i % 17 == 0;
        spec.mobile = i % 19 == 0;
        spec.qslAn = i % 2 == 0;
        spec.qslAb = i % 3 == 1;
        spec.remark =
            i % 6 == 0 ? "Contest: Fieldday \"Süd\"" : (i % 7 == 0 ? "Rapport über FM-Relais" : "");

        const std::string masterCall = base;
        Station& st = stations[masterCall];
        // Station 0 is worked at i = 0, 60, 120 and so on to 360, which gives the changes 0, 2, 2,
        // 1, 1, 0, 0 and so four variants.
        const int change = i / 7 % 3;
        MasterSpec data{kNames[(s + change) % 6], kQths[(s + change * 2) % 6],
                        change == 1 ? "" : "C" + std::to_string(s % 40), s % 8 == 0};
        // Compares with the station's latest data only. Going back to older data therefore writes
        // a new master record and not a link to the earlier one.
        const bool same = st.masterIndex >= 0 && data.name == st.data.name &&
                          data.qth == st.data.qth && data.dok == st.data.dok &&
                          data.yl == st.data.yl;
        if (!same) {
            st.variant = static_cast<std::uint8_t>(st.variant + 1);
            st.masterIndex = masterCount++;
            st.data = data;
            // The master goes in before the QSO that refers to it. Its index is its place in the
            // order of appending, which is right only if the log starts out empty.
            AppendMaster(log, MakeMaster(spec, data, st.variant), Durability::Unsynced);
        }
        AppendQso(log, MakeQso(spec, st.masterIndex, st.variant), Durability::Unsynced);
    }
}

TEST(AdifRoundTrip, AdxExportImportExportIsIdentical) {
    test::TempBaseDir original;
    test::TempBaseDir copy;
    const StationSettings station = Station();
    // Both logs belong to the same call, so the separate base directories are what keeps them
    // apart.
    const LogPaths from = BuildLogPaths(original.Base(), station.myCall);
    const LogPaths to = BuildLogPaths(copy.Base(), station.myCall);
    BuildRealisticLog(from);
    // More than 100 masters for 60 stations proves that there are stations with several variants;
    // without them the test would say little about variants.
    ASSERT_GT(CountMasters(from), 100);

    const FixedClock clock(DateToValue({2026, 6, 30}), TimeToValue({18, 4, 5}));
    const AdifExport first = ExportAdif(from, station, clock, AdifFormat::Adx);
    EXPECT_TRUE(first.problems.empty());
    ASSERT_EQ(first.qsoCount, 420u);

    const ImportSummary summary = ImportAdif(to, station, first.content);
    EXPECT_EQ(summary.imported, 420u);
    EXPECT_EQ(summary.duplicates, 0u);
    EXPECT_TRUE(summary.refused.empty());
    EXPECT_TRUE(summary.mappedModes.empty()) << "Digi must come back as Digi, not as a mapping";

    const AdifExport second = ExportAdif(to, station, clock, AdifFormat::Adx);
    EXPECT_EQ(second.content, first.content);

    // Every QSO byte for byte, apart from which master record number it points at.
    const auto a = ReadAllQsos(from);
    const auto b = ReadAllQsos(to);
    ASSERT_EQ(a.size(), b.size());
    const auto masters = ReadAllMasters(to);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The link fields are taken over from the imported record because the import may number
        // masters differently. memcmp then covers the whole stored record, including bytes that no
        // accessor shows.
        QsoRecord expected = a[i];
        expected.masterIndex = b[i].masterIndex.Get();
        expected.masterVariant = b[i].masterVariant;
        EXPECT_EQ(std::memcmp(&expected, &b[i], sizeof(QsoRecord)), 0) << "QSO " << i + 1;
        // at() throws on an index outside the list, and a negative one becomes huge in the cast,
        // so a bad link fails the test instead of reading stray memory.
        const MasterRecord& m = masters.at(static_cast<std::size_t>(b[i].masterIndex.Get()));
        EXPECT_EQ(m.variant, b[i].masterVariant);
        // Cuts the call at the slash: DL7ADC/P must link to DL7ADC. Without a slash, find returns
        // npos and substr keeps the whole call.
        EXPECT_EQ(m.call.View(), b[i].call.View().substr(0, b[i].call.View().find('/')));
    }
    EXPECT_EQ(ReadLogIndex(to).size(), 420u);
}

TEST(AdifRoundTrip, AdiKeepsEverythingButTheUmlauts) {
    test::TempBaseDir original;
    test::TempBaseDir copy;
    const StationSettings station = Station();
    const LogPaths from = BuildLogPaths(original.Base(), station.myCall);
    const LogPaths to = BuildLogPaths(copy.Base(), station.myCall);
    BuildRealisticLog(from);
    const FixedClock clock(DateToValue({2026, 6, 30}), TimeToValue({18, 4, 5}));
    const AdifExport first = ExportAdif(from, station, clock, AdifFormat::Adi);
    for (const char c : first.content) {
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // pass as less than 0x80.
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "ADI must be plain ASCII";
    }
    EXPECT_EQ(ImportAdif(to, station, first.content).imported, 420u);
    // Once transliterated, the text stays the same through further round trips.
    EXPECT_EQ(ExportAdif(to, station, clock, AdifFormat::Adi).content, first.content);
}

}  // namespace
}  // namespace kestrel
