// SPDX-License-Identifier: GPL-2.0-or-later
// A fuzz target without libFuzzer: its inputs run one after the other, N
// programs in all, and this process's memory is printed after the 100th, the
// 1,000th and every 2,500th, so that growth across programs shows.
//   replay_TARGET N INPUT...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size);

namespace {

// "VmRSS:" or "VmSize:" of /proc/self/status, in KiB.
long status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s N INPUT...\n", argv[0]);
        return 2;
    }
    const long programs = std::atol(argv[1]);
    std::vector<std::string> inputs;
    for (int i = 2; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    for (long i = 1; i <= programs; ++i) {
        const std::string& input = inputs[static_cast<size_t>(i) % inputs.size()];
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        if (i == 100 || i == 1000 || i % 2500 == 0 || i == programs)
            std::printf("program %ld: resident %ld KiB, address space %ld KiB\n", i,
                        status_kib("VmRSS:"), status_kib("VmSize:"));
    }
    return 0;
}
