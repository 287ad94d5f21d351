// Reading ADIF as other loggers write it. The fixtures are written by hand here.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/codepage.h"
#include "core/interchange/adif_reader.h"

namespace kestrel {
namespace {

// Runs hand-written ADI and ADX text through the reader and compares the results as flat strings.
// Fields joins a record's name=value pairs in their order and turns the Windows-1252 values into
// UTF-8, so expectations can be plain UTF-8 literals. The parameterised suite covers well-formed
// ADI, and the tests after it cover damaged input, ADX and character references. For reading
// record by record, the whole-document parse serves as the reference. The last test checks end
// offsets and that a parsed document does not depend on the text it came from.
std::string Fields(const AdifRecord& r) {
    std::string s;
    for (const AdifField& f : r.fields) {
        s += std::string(f.name) + "=" + Cp1252ToUtf8(f.value) + "|";
    }
    return s;
}

// The file text goes to the reader unchanged; records holds the expected Fields string of each
// record in file order, so its size is also the expected record count.
struct AdiCase {
    const char* what;
    std::string file;
    std::vector<std::string> records;
};

class AdiFiles : public ::testing::TestWithParam<AdiCase> {};

TEST_P(AdiFiles, ReadAsWritten) {
    const AdifDocument doc = ParseAdif(GetParam().file);
    // ParseAdif is told no format, so this checks its own choice. Some cases start with < just as
    // XML does and must still come out as Adi.
    EXPECT_EQ(doc.format, AdifFormat::Adi);
    // Stops the test on a count mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(doc.records.size(), GetParam().records.size());
    for (std::size_t i = 0; i < doc.records.size(); ++i) {
        EXPECT_EQ(Fields(doc.records[i]), GetParam().records[i]);
        EXPECT_EQ(doc.records[i].number, i + 1);
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(doc.problems.empty()) << doc.problems.front();
}

// Lengths count stored bytes: Jürgen is 7 long in the UTF-8 case and 6 in the Windows-1252 one,
// and both must give the same text. COMMENT:9 covers a<b>c<d>e in full; ending the value at the
// next < would leave just the a. Tests are named by index because GoogleTest does not accept the
// spaces and punctuation of the descriptions in a name.
INSTANTIATE_TEST_SUITE_P(
    OtherLoggers, AdiFiles,
    ::testing::Values(
        AdiCase{"header, CRLF, upper case",
                "Log of somebody\r\n<ADIF_VER:5>3.1.0\r\n<EOH>\r\n"
                "<CALL:6>DL1ABC <QSO_DATE:8>20260501 <EOR>\r\n",
                {"CALL=DL1ABC|QSO_DATE=20260501|"}},
        AdiCase{"no header, lower case names, lower case eor, LF",
                "<call:5>G4XYZ<band:2>2m<eor>\n<call:4>F1AA<band:4>70CM<EoR>\n",
                {"CALL=G4XYZ|BAND=2m|", "CALL=F1AA|BAND=70CM|"}},
        AdiCase{"type indicators and extra fields",
                "<EOH><CALL:6:S>OK1ABC<FREQ:7:N>144.300<APP_OTHER_X:3>abc<EOR>",
                {"CALL=OK1ABC|FREQ=144.300|APP_OTHER_X=abc|"}},
        AdiCase{"length counts bytes: the value may hold < and >",
                "<EOH><COMMENT:9>a<b>c<d>e<CALL:3>X1Y<EOR>",
                {"COMMENT=a<b>c<d>e|CALL=X1Y|"}},
        AdiCase{"stray text and broken tags between fields are skipped",
                "header <with> text <EOH> <CALL:3>A1B junk < more <x y> <QTH:3>Ort<EOR>",
                {"CALL=A1B|QTH=Ort|"}},
        AdiCase{"UTF-8 file: lengths are bytes, text comes out as Windows-1252",
                "<EOH><NAME:7>J\xC3\xBCrgen<QTH:5>K\xC3\xB6ln<EOR>",
                {"NAME=Jürgen|QTH=Köln|"}},
        AdiCase{"Windows-1252 file",
                "<EOH><NAME:6>J\xFCrgen<QTH:4>G\xF6rl<EOR>",
                {"NAME=Jürgen|QTH=Görl|"}},
        AdiCase{"zero length field", "<CALL:4>W1AW<COMMENT:0><EOR>", {"CALL=W1AW|COMMENT=|"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(AdiProblems, AreReportedAndWhatIsWholeIsKept) {
    // A length beyond the end of the file, a bad length and fields without <EOR>.
    AdifDocument doc = ParseAdi("<CALL:3>AB1<EOR><CALL:x>Q<EOR><CALL:99>short");
    // The length x costs the second record its field but not the record itself, which its <EOR>
    // still closes. The trailing CALL:99 has no <EOR> and adds no third record.
    ASSERT_EQ(doc.records.size(), 2u);
    EXPECT_EQ(Fields(doc.records[0]), "CALL=AB1|");
    EXPECT_EQ(Fields(doc.records[1]), "");
    EXPECT_EQ(doc.problems.size(), 2u);

    doc = ParseAdi("<CALL:3>AB1<EOR><CALL:3>CD2");
    // CD2 is a complete field, yet without an <EOR> it must not turn into a record; the loss has
    // to show up as a problem instead.
    EXPECT_EQ(doc.records.size(), 1u);
    ASSERT_EQ(doc.problems.size(), 1u);
    EXPECT_NE(doc.problems[0].find("EOR"), std::string::npos);
}

// The CALL inside HEADER must not leak into a record. Element names come out in upper case, an APP
// element is named from its attributes (kestrel and mode give APP_KESTREL_MODE), USERDEF takes its
// FIELDNAME, and an empty element remains as a field without text. Entities are decoded, while
// CDATA is taken literally.
TEST(AdxFiles, RecordsWithInternationalAndApplicationFields) {
    const std::string file =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- written by hand -->\n"
        "<ADX><HEADER><ADIF_VER>3.1.4</ADIF_VER><CALL>NOTME</CALL></HEADER>\n"
        "<RECORDS>\n"
        "<RECORD><call>DL1ABC</call><NAME_INTL>J&#252;rgen &amp; Co</NAME_INTL>"
        "<QTH_INTL>K\xC3\xB6ln</QTH_INTL><COMMENT><![CDATA[a<b]]></COMMENT>"
        "<APP PROGRAMID=\"kestrel\" FIELDNAME=\"mode\" TYPE=\"S\">Digi</APP>"
        "<USERDEF FIELDNAME=\"EPC\">42</USERDEF><EMPTY/></RECORD>\n"
        "<RECORD><CALL>G4X</CALL></RECORD>\n"
        "</RECORDS></ADX>\n";
    const AdifDocument doc = ParseAdif(file);
    EXPECT_EQ(doc.format, AdifFormat::Adx);
    ASSERT_EQ(doc.records.size(), 2u);
    EXPECT_EQ(Fields(doc.records[0]),
              "CALL=DL1ABC|NAME_INTL=Jürgen & Co|QTH_INTL=Köln|COMMENT=a<b|APP_KESTREL_MODE=Digi|"
              "EPC=42|EMPTY=|");
    EXPECT_EQ(Fields(doc.records[1]), "CALL=G4X|");
    EXPECT_TRUE(doc.problems.empty());
}

// A character reference, decimal or hex (x in either case), becomes its UTF-8; one that names
// no character (a surrogate, zero, past U+10FFFF, no digits) stays as written.
TEST(AdxFiles, CharacterReferences) {
    // Pairs of reference and expected UTF-8. Decimal 252 and hex FC are both U+00FC, which UTF-8
    // stores as C3 BC.
    const std::pair<const char*, const char*> cases[] = {
        {"&#252;", "\xC3\xBC"},   {"&#xFC;", "\xC3\xBC"}, {"&#XFC;", "\xC3\xBC"},
        {"&#xD800;", "&#xD800;"}, {"&#0;", "&#0;"},       {"&#x110000;", "&#x110000;"},
        {"&#x;", "&#x;"}};
    for (const auto& [reference, text] : cases) {
        SCOPED_TRACE(reference);
        // The reference sits inside a word, so the letters on both sides must survive as well.
        const AdifDocument doc = ParseAdif(std::string("<ADX><RECORDS><RECORD><CALL>A1A</CALL>") +
                                           "<NAME_INTL>J" + reference +
                                           "rgen</NAME_INTL></RECORD></RECORDS></ADX>");
        ASSERT_EQ(doc.records.size(), 1u);
        EXPECT_EQ(Fields(doc.records[0]), std::string("CALL=A1A|NAME_INTL=J") + text + "rgen|");
    }
}

// The inputs are a record left open, a closing tag that does not match, a comment without an end
// and an attribute without a value. Just the presence of a problem is required; which records are
// kept is left open.
TEST(AdxFiles, BrokenXmlIsReportedNotFollowed) {
    for (const char* file : {"<ADX><RECORDS><RECORD><CALL>A1A</CALL>",
                             "<ADX><RECORDS><RECORD><CALL>A1A</QTH></RECORD></RECORDS></ADX>",
                             "<ADX><RECORDS><RECORD><CALL>A1A<!-- open",
                             "<?xml version=\"1.0\"?><ADX><RECORDS><RECORD><CALL a=>x</CALL>"}) {
        const AdifDocument doc = ParseAdif(file);
        EXPECT_FALSE(doc.problems.empty()) << file;
    }
}

// Reading record by record hands on exactly what the whole document holds: a file of several
// thousand records, texts that need converting and names in lower case, with a field that
// fails to read in between.
TEST(AdifRecordByRecord, GivesTheRecordsOfTheWholeDocument) {
    // Puts number, end offset, fields and the originals of changed texts into one string, so a
    // single comparison covers them all.
    const auto line = [](const AdifRecord& r) {
        std::string s = std::to_string(r.number) + "@" + std::to_string(r.end) + ":" + Fields(r);
        for (const AdifChangedText& c : r.changed) {
            s += "~" + c.name + "=" + c.original;
        }
        return s;
    };
    std::string adi = "header <EOH>\n";
    std::string adx = "<?xml version=\"1.0\"?><ADX><RECORDS>\n";
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        // The length is the digits plus two for DL: DL7 gives 3, DL2999 gives 6.
        adi += "<CALL:" + std::to_string(n.size() + 2) + ">DL" + n + "<name:7>J\xC3\xBCrgen";
        adx += "<RECORD><CALL>DL" + n + "</CALL><name>J\xC3\xBCrgen</name>";
        for (int f = 0; f < 24; ++f) {
            adi += "<F" + std::to_string(f) + ":1>" + std::string(1, char('a' + f));
            adx += "<F" + std::to_string(f) + ">" + std::string(1, char('a' + f)) + "</F" +
                   std::to_string(f) + ">";
        }
        // True for six records, 7 to 2507. Ł and ź do not exist in Windows-1252, so these texts
        // cannot be converted without a change.
        if (i % 500 == 7) {
            // The literal is split before the d because d is a hex digit and would otherwise be
            // read as part of the \xB3 escape.
            adi += "<QTH:x>Ort<COMMENT:4>\xC5\x81\xC3\xB3" "d\xC5\xBA";
            adx += "<APP PROGRAMID=\"Other\" FIELDNAME=\"q\">&#x141;&lt;</APP>"
                   "<COMMENT_INTL>\xC5\x81\xC3\xB3" "d\xC5\xBA</COMMENT_INTL>";
        }
        adi += "<EOR>\n";
        adx += "</RECORD>\n";
    }
    adx += "</RECORDS></ADX>";
    for (const std::string& file : {adi, adx}) {
        const AdifDocument whole = ParseAdif(file);
        std::vector<std::string> expected;
        for (const AdifRecord& r : whole.records) {
            expected.push_back(line(r));
        }
        std::vector<std::string> taken;
        // The taker returns true to go on. Records reach it one at a time, and the returned
        // document carries format and problems but no records.
        const AdifDocument read = ReadAdifRecords(file, [&](const AdifRecord& r) {
            taken.push_back(line(r));
            return true;
        });
        // A fixed count, so that two equally short or empty lists cannot pass as a match.
        ASSERT_EQ(expected.size(), 3000u);
        EXPECT_EQ(taken, expected);
        EXPECT_EQ(read.problems, whole.problems);
        EXPECT_EQ(read.format, whole.format);
        EXPECT_TRUE(read.records.empty());

        // A taker that has enough stops the reading there.
        std::size_t calls = 0;
        // The first six calls return true and the seventh returns false, so an eighth call would
        // mean the answer was ignored.
        ReadAdifRecords(file, [&](const AdifRecord&) { return ++calls < 7; });
        EXPECT_EQ(calls, 7u);
    }
}

// Each record knows where in the file it ends (what the import's progress counts), byte order
// mark included; the fields stay readable when the text they were read from is gone.
TEST(AdifRecords, KnowWhereTheyEndAndOutliveTheirText) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string file;
        std::vector<std::string> ends;  // the text each record ends with
    };
    // A self-closed <RECORD/> counts as a record, </record> closes <RECORD> despite its case, and
    // blanks after the last <eor> add nothing.
    const std::vector<Case> cases = {
        {bom + "hdr<EOH><call:3>A1A<EOR>\n<CALL:3>B2B<eor>  ", {"<EOR>", "<eor>"}},
        {bom + "<?xml version=\"1.0\"?><ADX><RECORDS><RECORD><CALL>A1A</CALL></RECORD>\n"
               "<RECORD/><RECORD><CALL>B2B</CALL></record></RECORDS></ADX>",
         {"</RECORD>", "<RECORD/>", "</record>"}},
    };
    for (const Case& c : cases) {
        AdifDocument doc;
        {
            std::string file = c.file;
            doc = ParseAdif(file);
            // Overwrites the text before it is freed. A field still pointing into it would then
            // read as x's instead of passing by luck on memory not yet reused.
            file.assign(file.size(), 'x');
        }
        ASSERT_EQ(doc.records.size(), c.ends.size()) << c.file;
        std::size_t from = 0;
        for (std::size_t i = 0; i < c.ends.size(); ++i) {
            // Searching on from the previous end finds the tags in order, and adding the tag's
            // size gives the offset just behind it. In the first file that is 27: 3 for the mark,
            // 3 for hdr, 5 for <EOH>, 8 for the tag, 3 for A1A and 5 for <EOR>.
            from = c.file.find(c.ends[i], from) + c.ends[i].size();
            EXPECT_EQ(doc.records[i].end, from) << c.file << " " << i;
        }
        EXPECT_EQ(doc.records.front().Get("CALL"), "A1A");
        EXPECT_EQ(doc.records.back().Get("CALL"), "B2B");
    }
}

}  // namespace
}  // namespace kestrel
