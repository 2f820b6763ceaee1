// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/devices/output_refresh.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/case_names.hpp"

namespace platform::emulated {
namespace {

struct FakeClock final : HostClock {
    uint64_t now = 1000;
    uint64_t milliseconds() override { return now; }
};

// Keeps the first row as it stood at every showing.
struct Showings final : ScreenObserver {
    std::vector<std::string> rows;
    void bell(const Screen&) override {}
    void before_key_read(const Screen&) override {}
    void output_pending(const Screen& screen) override { rows.push_back(screen.row_bytes(0)); }
};

// One step of a program's run: write `text` (may be empty: a service that
// writes nothing) after `later_ms`, then a key read or a slice's end.
struct Step {
    uint64_t later_ms;
    const char* text;
    enum Then { nothing, key_read, slice_end } then = nothing;
};

struct RefreshCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> shown;  // the first row's start at each showing
};

class RefreshCases : public testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshCases, ShowTheScreenWhenDue) {
    FakeClock clock;
    Showings showings;
    Screen screen;
    OutputRefresh refresh(&showings, &clock);
    refresh.shown(screen);
    for (const Step& step : GetParam().steps) {
        clock.now += step.later_ms;
        for (const char* p = step.text; *p != '\0'; ++p) screen.teletype(static_cast<uint8_t>(*p));
        refresh.after_service(screen);
        if (step.then == Step::key_read) refresh.shown(screen);
        if (step.then == Step::slice_end) refresh.at_slice_end(screen);
    }
    std::vector<std::string> starts;
    for (size_t i = 0; i < showings.rows.size(); ++i)
        starts.push_back(showings.rows[i].substr(0, GetParam().shown.at(i).size()));
    EXPECT_EQ(starts, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Output, RefreshCases,
    testing::Values(
        // Within the interval of the last showing: nothing yet.
        RefreshCase{"QuickWritesWait", {{10, "a"}, {10, "b"}, {10, "c"}}, {}},
        RefreshCase{"AWriteAfterTheIntervalShows", {{10, "a"}, {45, "b"}}, {"ab"}},
        // The interval runs from the last showing, not from the last write.
        RefreshCase{"EveryIntervalOneShowing",
                    {{50, "a"}, {20, "b"}, {20, "c"}, {20, "d"}, {20, "e"}},
                    {"a", "abcd"}},
        // A service that writes nothing shows what is unshown once due.
        RefreshCase{"AQuietServiceShowsWhatIsDue", {{10, "a"}, {60, ""}, {60, ""}}, {"a"}},
        RefreshCase{"NothingWrittenShowsNothing", {{60, ""}, {60, ""}}, {}},
        // A key read has shown the screen: the interval starts again.
        RefreshCase{"AKeyReadStartsTheIntervalAgain",
                    {{40, "a", Step::key_read}, {40, "b"}, {20, "c"}},
                    {"abc"}},
        RefreshCase{"ASliceEndShowsWhatIsUnshown",
                    {{10, "a", Step::slice_end}, {10, "", Step::slice_end}, {10, "b"}},
                    {"a"}},
        RefreshCase{"ASliceEndAlsoStartsTheInterval",
                    {{10, "a", Step::slice_end}, {45, "b"}, {10, "c"}},
                    {"a", "abc"}}),
    testing_support::CaseName());

TEST(OutputRefresh, TheSliceEndsOnlyOnceTheProgramWentQuietWithOutputUnshown) {
    FakeClock clock;
    Showings showings;
    Screen screen;
    OutputRefresh refresh(&showings, &clock);
    refresh.shown(screen);
    EXPECT_FALSE(refresh.slice_end_wanted()) << "nothing written";
    screen.teletype('a');
    refresh.after_service(screen);
    EXPECT_FALSE(refresh.slice_end_wanted()) << "a service came in this slice";
    EXPECT_TRUE(refresh.slice_end_wanted()) << "quiet for a slice, with output unshown";
    refresh.at_slice_end(screen);
    EXPECT_FALSE(refresh.slice_end_wanted()) << "shown";
    // Shown at the output call, once due: nothing left for the slice.
    clock.now += OutputRefresh::interval_ms;
    screen.teletype('b');
    refresh.after_service(screen);
    EXPECT_FALSE(refresh.slice_end_wanted());
    EXPECT_FALSE(refresh.slice_end_wanted());
    EXPECT_EQ(showings.rows.size(), 2u);
}

TEST(OutputRefresh, WithoutAClockOnlyTheSliceShows) {
    Showings showings;
    Screen screen;
    OutputRefresh refresh(&showings, nullptr);
    refresh.shown(screen);
    for (int i = 0; i < 100; ++i) {
        screen.teletype('x');
        refresh.after_service(screen);
    }
    EXPECT_TRUE(showings.rows.empty());
    refresh.slice_end_wanted();
    EXPECT_TRUE(refresh.slice_end_wanted());
    refresh.at_slice_end(screen);
    EXPECT_EQ(showings.rows.size(), 1u);
}

}  // namespace
}  // namespace platform::emulated
