/*
 * Runs shell scripts through RunChild under TChildLimits and checks the TChildResult: how the
 * child ended, its exit status or signal, the captured standard output and the kept tail of
 * standard error. A parameterised suite covers the ways a child can end. The other tests cover the
 * stop flag, the error tail and output cap, and a program that cannot start.
 */
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using TEnd = TChildResult::TEnd;
using TClock = std::chrono::steady_clock;

// Each script goes to /bin/sh -c, so a case is one shell command line.
std::vector<std::string> Shell(const std::string& script)
{
    return {"/bin/sh", "-c", script};
}

struct TEndCase {
    std::string name;
    std::string script;
    TEnd end;
    int status;
    std::string out;
};

class ChildProcessEnds : public testing::TestWithParam<TEndCase> {};

TEST_P(ChildProcessEnds, TellsHowItEnded)
{
    TChildLimits limits;
    limits.TimeLimitMs = 1000;
    const auto start = TClock::now();
    const TChildResult result = RunChild(Shell(GetParam().script), limits);

    EXPECT_EQ(result.End, GetParam().end) << ChildEndText(result);
    EXPECT_EQ(result.Status, GetParam().status);
    EXPECT_EQ(result.Out, GetParam().out);
    // The time limit is 1000 ms. This outer bound makes a run the limit failed to end fail the
    // test instead of hanging it.
    EXPECT_LT(TClock::now() - start, std::chrono::seconds(10));
}

// "kill -SEGV $$" ends the shell itself, so Status holds signal 11. "exec sleep" puts the sleeper
// in the shell's place. The "oops" written to standard error never reaches Out. cat returns at
// once, so the child's standard input ends immediately.
INSTANTIATE_TEST_SUITE_P(
    Ends, ChildProcessEnds,
    testing::Values(
        TEndCase{"Exits", "printf 'one\\ntwo'; echo oops >&2; exit 3", TEnd::Exited, 3,
                 "one\ntwo"},
        TEndCase{"Crashes", "echo before; kill -SEGV $$", TEnd::Signalled, 11, "before\n"},
        TEndCase{"Hangs", "echo started; exec sleep 600", TEnd::TimedOut, 0, "started\n"},
        // What it leaves running keeps the pipe open: the run still ends with the child.
        TEndCase{"LeavesAChildBehind", "sleep 600 & echo done", TEnd::Exited, 0, "done\n"},
        TEndCase{"ReadsNothing", "cat; echo read", TEnd::Exited, 0, "read\n"}),
    [](const testing::TestParamInfo<TEndCase>& info) { return info.param.name; });

TEST(ChildProcess, StopFlagKillsItAtOnce)
{
    std::atomic<bool> stop{false};
    TChildLimits limits;
    limits.TimeLimitMs = 60000;
    limits.Stop = &stop;
    // The flag is raised after 200 ms while RunChild is blocked. The 60 s time limit ensures
    // Stopped, not TimedOut, is what ends the run.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    const auto start = TClock::now();
    const TChildResult result = RunChild(Shell("exec sleep 600"), limits);
    stopper.join();

    EXPECT_EQ(result.End, TEnd::Stopped);
    EXPECT_LT(TClock::now() - start, std::chrono::seconds(5));
}

TEST(ChildProcess, KeepsTheEndOfWhatItSaysAndLimitsWhatItPrints)
{
    TChildLimits limits;
    limits.KeptErrBytes = 8;
    limits.MaxOutBytes = 1000;
    const TChildResult talk = RunChild(Shell("echo 0123456789abcdef >&2"), limits);
    EXPECT_EQ(talk.Err.size(), 8u);
    // Only the last 8 of the 17 error bytes remain: "0123456789abcdef\n" ends in "9abcdef\n".
    EXPECT_EQ(talk.Err, "9abcdef\n");

    // yes prints forever, so only the 1000-byte output cap can end it.
    const TChildResult flood = RunChild(Shell("exec yes"), limits);
    EXPECT_EQ(flood.End, TEnd::TooMuchOutput);
}

TEST(ChildProcess, MissingProgramDoesNotStart)
{
    const TChildResult result = RunChild({"/nonexistent/imgarner-render"}, TChildLimits());
    EXPECT_EQ(result.End, TEnd::NotStarted);
    // The failure text joins "could not start: " with the system's error message.
    EXPECT_EQ(ChildEndText(result), "could not start: No such file or directory");
}

}  // namespace
