// The service library's call index sort on files of any length and content: it either refuses
// the file or leaves the same records, sorted.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_support.h"
#include "kestreldll/call_index_sort.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestreldll;
    const std::string path = kestrel::fuzz::ScratchDir() + "calls.idx";
    kestrel::fuzz::WriteFile(path, kestrel::fuzz::AsView(data, size));
    if (SortCallIndexFile(path.c_str()) != 0) {
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string sorted((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (sorted.size() != size) {
        std::abort();
    }
    const auto records = [](const char* bytes, std::size_t n) {
        std::vector<CallIndexRecord> out(n / sizeof(CallIndexRecord));
        if (!out.empty()) {
            std::memcpy(out.data(), bytes, out.size() * sizeof(CallIndexRecord));
        }
        return out;
    };
    std::vector<CallIndexRecord> before = records(reinterpret_cast<const char*>(data), size);
    const std::vector<CallIndexRecord> after = records(sorted.data(), sorted.size());
    if (!std::is_sorted(after.begin(), after.end(), KeyLess)) {
        std::abort();
    }
    const auto byBytes = [](const CallIndexRecord& a, const CallIndexRecord& b) {
        return a.bytes < b.bytes;
    };
    std::vector<CallIndexRecord> afterCopy = after;
    std::sort(before.begin(), before.end(), byBytes);
    std::sort(afterCopy.begin(), afterCopy.end(), byBytes);
    if (!std::equal(before.begin(), before.end(), afterCopy.begin(), afterCopy.end(),
                    [](const CallIndexRecord& a, const CallIndexRecord& b) { return a.bytes == b.bytes; })) {
        std::abort();
    }
    return 0;
}
