// The call index sort on any file content: it either refuses the file and leaves it as it was,
// or leaves the same records, each whole, in key order.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "kestreldll/call_index_sort.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Records(const std::string& bytes) {
    std::vector<std::string> records;
    for (std::size_t at = 0; at + 20 <= bytes.size(); at += 20) {
        records.push_back(bytes.substr(at, 20));
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestreldll;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = kestrel::fuzz::ScratchDir() + "calls.idx";
    kestrel::fuzz::WriteFile(path, input);
    const int err = SortCallIndexFile(path.c_str());
    const std::string output = ReadFile(path);
    if (err != 0) {
        if (output != input) {
            std::abort();
        }
        return 0;
    }
    if (output.size() != input.size()) {
        std::abort();
    }
    auto before = Records(input);
    auto after = Records(output);
    for (std::size_t i = 1; i < after.size(); ++i) {
        CallIndexRecord a;
        CallIndexRecord b;
        std::memcpy(a.bytes.data(), after[i - 1].data(), 20);
        std::memcpy(b.bytes.data(), after[i].data(), 20);
        if (KeyLess(b, a)) {
            std::abort();
        }
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after) {
        std::abort();
    }
    return 0;
}
