// Conversations with partners as the server relays them in a bughouse game:
// another copy of this engine, sjeng and fairy-stockfish, line by line with
// the replies each must get, and the engine's clock ending its sitting.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/engineprocess.h"
#include "tests/playfixture.h"

namespace vantrel {
namespace {

struct Line {
    const char* sent;
    const char* reply;
};

struct Conversation {
    const char* name;
    std::vector<Line> lines;
};

const Conversation CONVERSATIONS[] = {
    {"AnotherCopyOfThisEngine",
     {{"ptell Hi.  Thanks for being my partner.  Tell me \"help\" for the commands I understand", ""},
      {"ptell I understand the following commands:  sitting/frozen, sit, go/move, flag and abort.", ""},
      {"ptell sit means to sit, go means to stop sitting.", ""},  // a help line, no request to sit
      {"ptell sit (I am in trouble)", "tellics ptell sitting\n"},
      {"ptell go (I am ok)", ""},
      {"ptell hi!", "tellics ptell hi!\n"},
      {"ptell hi!", ""},  // said once while nothing changed: no greeting loop
      {"ptell moving on, my clock is low", ""}}},
    {"Sjeng",
     {{"ptell Hello! I am Sjeng and hope you enjoy playing with me.", "tellics ptell hi!\n"},
      {"e2e4", ""},
      {"ptell Greetings.", ""},  // its answer to our greeting: greeted once a game
      {"ptell Ok, I'm moving.", ""},
      {"ptell For help on some commands that I understand, ptell me 'help'", ""},
      {"ptell ---trades", ""},
      {"ptell Commands that I understand are : sit, go, fast, slow, abort, flag, "
       "+/++/+++/-/--/---{p,n,b,r,q,d,h,trades}, x, dead, formula, help.",
       ""},
      {"ptell Ok, I sit next move. Tell me when to go.", ""},
      {"ptell Sorry, but I don't understand that command.", ""},
      {"ptell whatever else", "tellics ptell Sorry , I didn't understand whatever else\n"},
      {"ptell whatever else", ""}}},  // at most once
    {"FairyStockfish",
     {{"ptell partner Fairy-Stockfish is an engine. Ask it 'help' for supported commands.", ""},
      {"ptell I listen to the commands help, sit, go, move, fast, slow, dead, x, time, and otim.", ""},
      {"ptell Tell 'help sit', etc. for details.", ""},
      {"ptell I sit, tell me 'go' to continue", ""},
      {"ptell I play fast, tell me 'slow' to play normally again", ""},
      {"ptell time 5998", ""},  // clock reports meant for a partner of its own kind
      {"ptell otim 5996", ""},
      {"ptell x", ""},
      {"ptell fast", ""},
      {"ptell dead", ""}}},
};

class PartnerTalk : public ::testing::TestWithParam<Conversation> {};

TEST_P(PartnerTalk, EachLineGetsItsReplyAndNoneLoops) {
    EngineFolders folders;
    EngineProcess engine(folders);
    engine.exchange("variant bughouse\nforce\n");
    for (const Line& l : GetParam().lines)
        EXPECT_EQ(engine.exchange(std::string(l.sent) + "\n"), l.reply) << l.sent;
    EXPECT_EQ(engine.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Partners, PartnerTalk, ::testing::ValuesIn(CONVERSATIONS),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A partner that sits mated waits for "go": the engine tells it at its next
// search, having no mate of its own to wait for.
TEST(PartnerTalkInPlay, AMatedPartnerIsToldToGoOn) {
    EngineFolders folders;
    EngineProcess engine(folders, fixedParameters());
    engine.exchange("variant bughouse\nptell I am forcedly mated (dead). Tell me 'go' to start moving into it.\n");
    engine.send("time 6000\notim 6000\nwhite\ngo\n");
    const std::string text = engine.takeUntil("\nmove ", 20000);
    EXPECT_NE(text.find("tellics ptell go\n"), std::string::npos) << text;
    EXPECT_EQ(engine.quit(), 0);
}

// With its clock at the floor the engine cannot sit for anybody.
TEST(PartnerTalkInPlay, ALowClockDeclinesToSit) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("variant bughouse\nforce\ntime 300\notim 900\nptell sit\n"),
              " \ntellics ptell moving on, my clock is low\n");
    EXPECT_EQ(engine.quit(), 0);
}

// Sitting for the partner goes on until the engine's own clock falls to the
// floor (5 s here), then it says so and moves.
TEST(PartnerTalkInPlay, SittingEndsAtTheFloorWithOneLineAndAMove) {
    EngineFolders folders;
    EngineProcess engine(folders, fixedParameters());
    // 8 s against 7 s: ahead on the clock, whichever colour "go" gives it.
    engine.exchange("variant bughouse\nforce\ntime 800\notim 700\nptell sit\n");
    const auto asked = std::chrono::steady_clock::now();
    engine.send("white\ngo\n");
    const std::string text = engine.takeUntil("\nmove ", 15000);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_NE(text.find("tellics ptell moving on, my clock is low\n"), std::string::npos) << text;
    EXPECT_GT(took, 2.5);  // it did sit
    EXPECT_LT(took, 5.0);  // and moved with time to spare
    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace
}  // namespace vantrel
