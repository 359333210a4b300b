/*
 * Runs the replay host from end to end and checks what a script makes it print. The fixture's play
 * writes the script into a scratch folder and hands its path to run, which calls hosts::replay
 * with string streams and keeps its status, records and errors. Status 0 stands for a replay that
 * went through, 1 for output that could not be written and 2 for a refused script or option. Files
 * that a test puts in the folder, such as a stored progress, must be there before play is called.
 */
#include "hosts/replay/replay.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>

#include "hosts/replay/simulation.h"
#include "levels/level_list.h"
#include "platform/store/file_store.h"
#include "support/child_process.h"
#include "support/listeners.h"
#include "support/scratch_folder.h"

namespace tests {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using Arguments = std::vector<std::string>;

struct ReplayHost : testing::Test {
  struct Result {
    int status;
    std::string out;
    std::string errors;
  };

  static Result run(const Arguments& arguments) {
    std::ostringstream out, errors;
    const int status = hosts::replay(arguments, out, errors);
    return {status, out.str(), errors.str()};
  }

  // Puts the script's path ahead of the options. They are taken by value, so the insertion leaves
  // the caller's list as it was.
  Result play(const std::string& script, Arguments options = {}) {
    folder.write("script", script);
    options.insert(options.begin(), folder / "script");
    return run(options);
  }

  // In a process of its own, as a second game would be. Gives no output.
  Result play_in_a_child(const std::string& script, Arguments options) {
    folder.write("script", script);
    options.insert(options.begin(), folder / "script");
    ChildProcess child([&](ChildProcess& parent) {
      const Result result = run(options);
      std::istringstream lines(result.errors);
      for (std::string line; std::getline(lines, line);) parent.say(line);
      return result.status;
    });
    std::string errors;
    // An empty line ends the hearing, so an empty line among the child's errors would cut them
    // short there. The status is waited for only after that. The records stay in the child, hence
    // the empty output.
    for (std::string line; !(line = child.hear()).empty();) errors += line + '\n';
    return {child.wait(), "", errors};
  }

  // A refusal leaves the output empty even when the fault is on the script's last line, so a
  // script has to be checked whole before the first record is written. Counting newlines holds the
  // message to a single line.
  static void expect_refusal(const Result& result, const std::string& naming) {
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.errors, HasSubstr(naming));
    EXPECT_EQ(std::ranges::count(result.errors, '\n'), 1);
  }

  ScratchFolder folder;
};

TEST_F(ReplayHost, PrintsTimedTabSeparatedRecordsAndTheSameOnEveryRun) {
  const std::string script = R"(# to the map and back, then the sound off
0.5 dump
12 down 0 698 296   # play
12 up 0

13.5 down 1 5 5
13.5 move 1 6 7
14 down 0 936 679   # home
14 up 0
15.5 down 0 945 119
16 end
)";
  const Result result = play(script);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  // Each entry is looked for on its own, so only the lines joined within one entry are held to
  // their order. The log of 6 and 7 comes from the move at 13.5, not from the press at 5, 5 of the
  // same moment.
  for (const char* lines : {
           "0.000\tstore\tisRunMoreThanOnce\ttrue\n0.000\tflush\n0.000\tstore\tGet_Level\t0\n",
           "0.500\tnode\tLoadinddot.png\t695\t440\t1\t1\t0\t255\t0\t0\n",
           "0.500\tnode\t4 %\t513\t381\t1\t1\t0\t255\t1\t0\n",
           "0.500\tnode\tLoadindbar_2.png\t518\t300\t1\t1\t0\t255\t1\t5\n",
           "10.117\tad\tadmob-banner\n",
           "10.117\tmusic\tBG music.mp3\n10.117\tmusic-volume\t10\n",
           "12.000\teffect\tButton.mp3\tonce\n12.000\teffects-volume\t10\n",
           "13.500\tlog\tX==>6.000000,Y==7.000000\n",
           "15.500\tstop-effects\n",
       }) {
    EXPECT_THAT(result.out, HasSubstr(lines));
  }
  // Fails if anything carries over from the first run in this process, or if the real clock or a
  // changing seed gets into the records.
  EXPECT_EQ(play(script).out, result.out);
}

TEST_F(ReplayHost, OptionsSetTheStoreTheViewAndTheFrameRate) {
  folder.write("progress", "isRunMoreThanOnce=true\nGet_Level=3\nGet_Current_Level=4\n");
  const Result result = play("0.26 dump\n1 end\n",
                             {"--store", folder / "progress", "--size", "512x1536", "--fps", "10"});
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.out, HasSubstr("Get_Level============================================3\n"));
  // At 10 frames a second the dump asked for at 0.26 is made at the next frame, 0.3. The view is
  // half as wide and twice as high as the usual one, so the bar at 518, 300 lands at 259, 600 with
  // scales 0.5 and 2. Ending there also means that nothing is recorded from the dump to the end.
  EXPECT_THAT(result.out,
              EndsWith("0.300\tnode\tLoadindbar_2.png\t259\t600\t0.5\t2\t0\t255\t1\t3\n"));
}

TEST_F(ReplayHost, TheGamesWarningsGoToStderr) {
  folder.write("progress", "isRunMoreThanOnce=true\nGet_Level=5\nGet_Current_Level=99\n");
  const Result result = play("1 end\n", {"--store", folder / "progress"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors,
            "keysneak-replay: mended the stored progress: Get_Current_Level was 99, out of its "
            "range 1 to "
            "10, now 6\n");
  // The value has to be mended before the game logs or stores it, or 99 would turn up in the
  // records.
  EXPECT_THAT(result.out, Not(HasSubstr("99")));
}

TEST_F(ReplayHost, ASecondGameOnTheStoreSavesToo) {
  const std::string win = "level 1\n1.5 down 0 372 645\n9 up 0\n9 end\n";
  folder.write("progress", "isRunMoreThanOnce=true\nGet_Level=0\nGet_Current_Level=1\n");
  WarningLog log;
  // Lives until the test ends, so the child finds the store already open in another process. The
  // file must be written before this opens it.
  const platform::FileStore first_game(folder / "progress", log);
  const Result second_game = play_in_a_child(win, {"--store", folder / "progress"});
  EXPECT_EQ(second_game.status, 0);
  EXPECT_EQ(second_game.errors, "");
  // The win moves both numbers on by one, from 0 and 1, and shows that the child's save reached
  // the file.
  EXPECT_EQ(folder.read("progress"), "isRunMoreThanOnce=true\nGet_Level=1\nGet_Current_Level=2\n");
}

TEST_F(ReplayHost, AStoreThatIsNoFileIsLeftAlone) {
  const Result result = play("1 end\n", {"--store", "/dev/null"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors,
            "keysneak-replay: /dev/null cannot be read; progress will not be saved\n");
  // The store is given up without leaving a lock file beside it.
  EXPECT_FALSE(std::filesystem::exists("/dev/null.lock"));
}

TEST_F(ReplayHost, OutputThatCannotBeWrittenIsAnError) {
  // As on a full disk.
  struct Full final : std::streambuf {
    // The buffer has no room of its own, so each character put comes here, and the eof sets the
    // stream's badbit. The host can learn of the failure only from the stream's state.
    int overflow(int) override { return traits_type::eof(); }
  } full;
  std::ostream out(&full);
  std::ostringstream errors;
  folder.write("script", "1 dump\n1 end\n");
  EXPECT_EQ(hosts::replay(Arguments{folder / "script"}, out, errors), 1);
  EXPECT_EQ(errors.str(), "keysneak-replay: cannot write the output\n");
}

TEST(Simulation, FramesKeepTheirTimeUpToTheLatestAtTheHighestRate) {
  using namespace std::chrono_literals;
  using hosts::Simulation;
  // Times are cut to whole nanoseconds, not rounded, and are worked out from the frame's number:
  // adding up three frames of 333'333'333 would fall one short of the second.
  EXPECT_EQ(Simulation::time_of(1, 3), 333'333'333ns);
  EXPECT_EQ(Simulation::time_of(2, 3), 666'666'666ns);
  EXPECT_EQ(Simulation::time_of(3, 3), 1s);
  // Frame 10'000'000'001 times a billion is about 1.0e19, past the 9.2e18 that a signed 64-bit
  // number holds, so multiplying before dividing in that type would overflow.
  EXPECT_EQ(Simulation::time_of(10'000'000'001, 10'000), 1'000'000'000'100'000ns);
}

TEST_F(ReplayHost, OpeningLinesChooseTheLevelAndTheRandomValues) {
  const Result result = play("level 5\nrandom 0\n30 dump\n30 end\n");
  EXPECT_THAT(result.out, HasSubstr("30.000\tnode\tLevel_bg.png"));
  EXPECT_THAT(result.out, Not(HasSubstr("Loadindbar")));
  // Only the random line differs, so the values given there must reach play. It takes one value or
  // several, while a bare one is refused.
  EXPECT_NE(play("level 5\nrandom 3 1\n30 dump\n30 end\n").out, result.out);
}

TEST_F(ReplayHost, RefusesABadScriptNamingItsLine) {
  const std::string past_the_last = "level " + std::to_string(keysneak::level_count() + 1);
  const std::pair<std::string, const char*> cases[] = {
      {"# a comment\n\n1 jump\n2 end\n", "line 3: unknown command 'jump'"},
      {"level 0\n1 end\n", "line 1"},
      {past_the_last + "\n1 end\n", "line 1"},
      {"random\n1 end\n", "line 1"},
      {"1 dump\nlevel 2\n2 end\n", "line 2"},
      {"2 dump\n1 end\n", "line 2"},
      {"-1 end\n", "line 1"},
      {"nan end\n", "line 1"},
      {"1e300 end\n", "line 1"},
      {"1 down 0 5\n2 end\n", "line 1"},
      {"1 down 0 5 5 5\n2 end\n", "line 1"},
      {"1 down 0 5 5\n1 down 0 5 5\n2 end\n", "line 2"},
      {"1 up 0\n2 end\n", "line 1"},
      {"1 end\n2 dump\n", "line 2"},
      {"1 dump\n", "no 'end'"},
  };
  for (const auto& [script, naming] : cases) {
    SCOPED_TRACE(script);
    expect_refusal(play(script), naming);
  }
}

TEST_F(ReplayHost, RefusesABadOptionNamingIt) {
  const Arguments cases[] = {{"--fast"},         {"second-script"},   {"--store"},
                             {"--fps", "0"},     {"--fps", "many"},   {"--size", "640"},
                             {"--size", "0x10"}, {"--size", "640x-1"}};
  for (const Arguments& options : cases) {
    // Traced by the last argument, since several cases share the same option, while the message
    // must name the option itself.
    SCOPED_TRACE(options.back());
    expect_refusal(play("1 end\n", options), options.front());
  }
  expect_refusal(run({}), "usage");
  expect_refusal(run({folder / "absent"}), "absent");
}

}  // namespace
}  // namespace tests
