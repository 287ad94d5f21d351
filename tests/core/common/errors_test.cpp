#include <gtest/gtest.h>

#include <cerrno>

#include "core/common/codepage.h"
#include "core/common/errors.h"

namespace kestrel {
namespace {

// The first line is the one the operator knows; the file and a German reason follow, and a
// caller can add what it knows (for example that the log was left unchanged).
TEST(IoErrorMessage, FirstLineThenFileThenReason) {
    struct Case {
        int err;
        std::string path;
        const char* expected;  // UTF-8
    };
    const Case cases[] = {
        {ENOSPC, "/home/op/Kestrel/Log/DL1ABC.LOG",
         "E/A-Fehler 28\nDatei: /home/op/Kestrel/Log/DL1ABC.LOG\nKein Platz mehr auf dem Datenträger"},
        {EACCES, "/home/op/Kestrel/Kestrel.ini",
         "E/A-Fehler 13\nDatei: /home/op/Kestrel/Kestrel.ini\nZugriff verweigert"},
        {EROFS, "", "E/A-Fehler 30\nDer Datenträger ist schreibgeschützt"},
    };
    for (const auto& c : cases) {
        IoError e(c.err, c.path);
        EXPECT_EQ(Cp1252ToUtf8(e.what()), c.expected);
        EXPECT_EQ(e.FirstLine(), "E/A-Fehler " + std::to_string(c.err));
    }
    IoError e(ENOSPC, "/x/DL1ABC.LID");
    e.AddLine(Cp1252FromUtf8("Das Log blieb unverändert."));
    EXPECT_EQ(Cp1252ToUtf8(e.what()),
              "E/A-Fehler 28\nDatei: /x/DL1ABC.LID\nKein Platz mehr auf dem Datenträger\n"
              "Das Log blieb unverändert.");
}

}  // namespace
}  // namespace kestrel
