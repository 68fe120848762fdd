// Partner talk as the server relays it: "partner" and "ptell" lines in,
// "tellics" lines out, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "tests/engineprocess.h"

namespace vantrel {
namespace {

const std::string GREETING =
    "tellics ptell Hi.  Thanks for being my partner.  Tell me \"help\" for the commands I understand and "
    "please visit https://vantrel.example.org\n";

struct Reply {
    const char* line;
    std::string expected;
};

// Outside a crazyhouse game, in the order given (some lines depend on the ones before).
const Reply PARTNER_LINES[] = {
    {"partner X1", GREETING + "tellics set formula f4 && f1 \ntellics unseek\n"},
    {"partner X1", ""},  // the same partner again
    {"partner x1", GREETING + "tellics set formula f4 && f1 \ntellics unseek\n"},  // handles are case-sensitive
    {"partner", "tellics set formula f4 && f2\n"},
    {"partner \aRinger", GREETING + "tellics set formula f4 && f1 \ntellics unseek\n"},
    {"partner Ringer", ""},  // the bell is not part of the handle
    {"partner \aRinger", ""},  // nor when the server rings it again
    {"ptell help",
     "tellics ptell I understand the following commands:  sitting/frozen, sit, go/move, flag and abort. "
     "Also If you tell me a move then I'll play it. Tell me help <the command> for help on that command.\n"},
    {"ptell HELP sit", "tellics ptell sit means to sit, go means to stop sitting. \n"},
    {"ptell help Go", "tellics ptell sit means to sit, go means to stop sitting. \n"},
    {"ptell help sitting",
     "tellics ptell if you tell me that you are sitting I know that no stuff comes for me or my opponent. \n"},
    {"ptell Help FROZEN",
     "tellics ptell if you tell me that you are sitting I know that no stuff comes for me or my opponent. \n"},
    {"ptell help flag",
     "tellics ptell Use flag to tell me to flag my opponent (I usally have autoflag on, but sometimes I "
     "forget).\n"},
    {"ptell help abort", "tellics ptell Use abort to make me offer or accept an abort request\n"},
    {"ptell help intro", GREETING},
    {"ptell help foo", "tellics ptell Sorry I don't have help on foo\n"},
    {"ptell help move", "tellics ptell Sorry I don't have help on move\n"},
    {"ptell hi", "tellics ptell hi!\n"},
    // Greeted once: no line is told twice while the game has not changed,
    // so two programs cannot greet each other for ever. No apology either.
    {"ptell Hello there", ""},
    {"ptell HIYA", ""},
    {"ptell hi!", ""},
    {"ptell flag", "tellics flag\n"},
    {"ptell ABORT", "tellics abort\n"},
    {"ptell sit", "tellics ptell sitting\n"},
    {"ptell Sit down", ""},  // already told
    {"ptell sitting", ""},
    {"ptell frozen", ""},
    {"ptell go", ""},
    {"ptell cancel", ""},
    {"ptell e2e4", ""},  // reads as a move: move now, no reply
    {"ptell Nf3", ""},
    {"ptell N@e4", ""},  // a move word need not be legal
    {"ptell bla bla", "tellics ptell Sorry , I didn't understand bla bla\n"},
    {"ptell bla", "tellics ptell Sorry , I didn't understand bla \n"},
    {"ptell", "tellics ptell Sorry , I didn't understand  \n"},
    {"ptell Sorry, what?", ""},
    {"ptell OK, fine", ""},
    {"ptell xSorryx", ""},
    {"ptell ok, fine", ""},  // sjeng acknowledges with "Ok, ..."
    // The greeting, help and status lines of another copy of this engine,
    // and sjeng's, are no commands; its piece requests have no counterpart.
    {"ptell Hi.  Thanks for being my partner.", ""},
    {"ptell I understand the following commands:", ""},
    {"ptell if you tell me that you are sitting", ""},
    {"ptell Use flag to tell me", ""},
    {"ptell moving on, my clock is low", ""},
    {"ptell For help on some commands that I understand", ""},
    {"ptell ---trades", ""},
    {"ptell ++n", ""},
    {"ptell move", ""},  // the help's "go/move"
    {"ptell Sorry, but I don't understand that command.", ""},
};

TEST(Partner, EveryLineOutsideACrazyhouseGame) {
    EngineFolders folders;
    EngineProcess engine(folders);
    for (const Reply& r : PARTNER_LINES)
        EXPECT_EQ(engine.exchange(std::string(r.line) + "\n"), r.expected) << r.line;
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Partner, BughouseGameHearsThePartner) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("variant bughouse\nforce\n"), " \n");
    EXPECT_EQ(engine.exchange("ptell sit\n"), "tellics ptell sitting\n");
    EXPECT_EQ(engine.exchange("ptell what now\n"), "tellics ptell Sorry , I didn't understand what now\n");
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Partner, CrazyhouseGameIgnoresAllButHelp) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("variant crazyhouse\nforce\n"), " \n");
    const Reply lines[] = {
        {"ptell sit", ""},
        {"ptell bla bla", ""},
        {"ptell flag", ""},
        {"ptell hi", ""},
        {"ptell help sit", "tellics ptell sit means to sit, go means to stop sitting. \n"},
    };
    for (const Reply& r : lines) EXPECT_EQ(engine.exchange(std::string(r.line) + "\n"), r.expected) << r.line;
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Partner, APartnerSuppressesTheGameEndNotice) {
    EngineFolders folders;
    EngineProcess engine(folders);
    EXPECT_EQ(engine.exchange("ptell hi\nxboard\n"), "tellics ptell hi!\n");
    EXPECT_EQ(engine.exchange(""), "");  // a main-loop pass has run since
    // The partnership ends: the notice follows.
    engine.send("partner\n");
    EXPECT_EQ(engine.takeUntil("tellics gameend4\n"),
              "tellics set formula f4 && f2\n"
              "tellics gameend1\ntellics gameend2\ntellics gameend3\ntellics gameend4\n");
    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace
}  // namespace vantrel
