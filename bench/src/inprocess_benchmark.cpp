// SPDX-License-Identifier: GPL-2.0-or-later
// In-process figures: find first and find next over a host folder against
// one readdir pass over it, and print_text in BIOS mode into the emulated
// screen.
//   quorlix-bench-inprocess [--folder=DIR --pattern=PATTERN] [benchmark flags]
// Without --folder only the console benchmark runs.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "filecmd/filecmd.hpp"
#include "frontend/session.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/program_area.hpp"
#include "programs/programs.hpp"

namespace {

using frontend::Session;

// A session with `folder` as drive C: and a first process booted, so that
// the file services can be called directly as that process.
std::unique_ptr<Session> booted_session(const std::string& folder) {
    const std::string drive = "C=" + folder;
    const char* argv[] = {"quorlix-bench-inprocess", "--drive", drive.c_str()};
    const frontend::ProgramInfo info{argv[0], "In-process benchmarks"};
    auto session = frontend::start_session(3, argv, info, programs::standard_programs());
    if (!session) return nullptr;
    (*session)->machine().boot("");
    return std::move(*session);
}

void readdir_pass(benchmark::State& state, const std::string& folder) {
    for (auto _ : state) {
        DIR* directory = opendir(folder.c_str());
        if (directory == nullptr) {
            state.SkipWithError("cannot open the folder");
            return;
        }
        long entries = 0;
        while (readdir(directory) != nullptr) ++entries;
        closedir(directory);
        benchmark::DoNotOptimize(entries);
    }
}

void find_first_next(benchmark::State& state, const std::string& folder,
                     const std::string& pattern) {
    const auto session = booted_session(folder);
    if (!session) {
        state.SkipWithError("cannot set up the emulated PC");
        return;
    }
    platform::ProgramArea area{};
    area.dos = &session->machine();
    filecmd::FileCommands files{};
    files.area = &area;
    long matches = 0;
    for (auto _ : state) {
        for (bool found = filecmd::find_first_match(files, pattern.c_str()); found;
             found = filecmd::find_next_match(files)) {
            ++matches;
        }
    }
    state.counters["matches_per_pass"] =
        static_cast<double>(matches) / static_cast<double>(state.iterations());
}

// One MiB of screen-like lines: 79 code page 437 bytes, then 0Ah 0Dh.
std::string screen_text(size_t size) {
    std::string line(79, '\xCD');
    line.front() = '\xBA';
    line.replace(2, 26, "THE QUORLIX distribution ");
    line.back() = '\xBA';
    line += "\n\r";
    std::string text;
    while (text.size() + line.size() <= size) text += line;
    return text;
}

void print_text_bios(benchmark::State& state) {
    const std::string text = screen_text(static_cast<size_t>(state.range(0)));
    // As in the host programs: no trace file, so no trace lines kept.
    platform::emulated::Machine machine{platform::emulated::MachineConfig{}};
    console::Console writer{};
    writer.dos = &machine;
    console::set_bios_output(writer);
    for (auto _ : state) {
        console::print_text(writer, text.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Takes --NAME=VALUE out of the command line.
std::string take_flag(int& argc, char** argv, const char* name) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            std::string value = argv[i] + prefix.size();
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            return value;
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = take_flag(argc, argv, "folder");
    const std::string pattern = take_flag(argc, argv, "pattern");
    benchmark::RegisterBenchmark("print_text_bios", print_text_bios)
        ->Arg(1 << 20)
        ->Unit(benchmark::kMillisecond);
    if (!folder.empty()) {
        benchmark::RegisterBenchmark("readdir_pass", readdir_pass, folder)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("find_first_next", find_first_next, folder,
                                     pattern.empty() ? "*.*" : pattern)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
