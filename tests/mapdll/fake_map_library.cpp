// A stand-in for the map library that writes down every call it receives, so the tests see
// exactly what the program handed over and in which order. Built once complete and once
// without each entry point (FAKE_MAP_OMIT names the missing one).

#include <cstdio>
#include <string>

namespace {
std::string journal;

void Note(const std::string& line) {
    journal += line + "\n";
}

std::string Handle(void* handle) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", handle);
    return text;
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* FakeMapJournal() {
    return journal.c_str();
}
__attribute__((visibility("default"))) void FakeMapResetJournal() {
    journal.clear();
}

#if FAKE_MAP_OMIT != 1
__attribute__((visibility("default"))) void ShowMap(void* handle) {
    Note("ShowMap " + Handle(handle));
}
#endif
#if FAKE_MAP_OMIT != 2
__attribute__((visibility("default"))) void DeShowMap(void* handle) {
    Note("DeShowMap " + Handle(handle));
}
#endif
#if FAKE_MAP_OMIT != 3
__attribute__((visibility("default"))) void SetMyLocatorMap(const char* my) {
    Note(std::string("SetMyLocatorMap ") + my);
}
#endif
#if FAKE_MAP_OMIT != 4
__attribute__((visibility("default"))) void SetOtherLocatorMap(const char* other,
                                                               const char* home) {
    Note(std::string("SetOtherLocatorMap ") + other + " " + home);
}
#endif
}
