// Two engines play each other through a referee that relays the moves, the
// clocks (crazyhouse) and the hands (bughouse) and checks every move.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "board/attacks.h"
#include "position/setup.h"
#include "tests/engineprocess.h"
#include "tests/playfixture.h"

namespace vantrel {
namespace {

// A game that gets this far, 150 moves a side, passes without a mate.
constexpr int MAX_GAME_PLIES = 300;
constexpr int MOVE_TIMEOUT_MS = 30000;

using Clock = std::chrono::steady_clock;

// Both flags stay false when the ply limit or a failure ended the game. plies leaves out the final
// move of a decided game, since the break skips the increment.
struct GameEnd {
    int plies = 0;
    bool mated = false, noMove = false;
};

// Writes White's hand, then Black's, one letter per piece: two pawns and a queen against nothing
// gives [PPQ][]. letters is indexed by piece type, so its order has to follow PieceType.
std::string handText(const Board& b) {
    static const char letters[] = " PRNBQ";
    std::string text;
    for (Color c : {WHITE, BLACK}) {
        text += '[';
        for (PieceType t = PAWN; t <= QUEEN; ++t) text.append(std::size_t(b.holdings[c][t]), letters[t]);
        text += ']';
    }
    return text;
}

// In bughouse the captured pieces go to the partner's board; here the
// referee plays the partners' part by handing each piece to its capturer.
void handOverCapture(Referee& referee, PieceType captured, Color capturer) {
    if (captured == EMPTY || captured == KING) return;
    Board& b = referee.board();
    if (b.holdings[capturer][captured] < MAX_HOLDING) setHoldingCount(b, capturer, captured, b.holdings[capturer][captured] + 1);
}

GameEnd playGame(bool crazyhouse) {
    EngineFolders folders[2];
    // Indexed by color. Declared after the folders, the processes are destroyed before them.
    std::unique_ptr<EngineProcess> engines[2] = {std::make_unique<EngineProcess>(folders[0], fixedParameters()),
                                                 std::make_unique<EngineProcess>(folders[1], fixedParameters())};
    // Bughouse gets no clock updates during play, so a fixed depth of 4 bounds its searches
    // instead.
    const std::string setup = crazyhouse ? "xboard\nvariant crazyhouse\n" : "xboard\nvariant bughouse\nsd 4\n";
    int clockMs[2] = {20000, 20000};
    for (auto& e : engines) e->send(setup);
    std::size_t offsets[2] = {0, 0};
    Referee referee(crazyhouse);
    // Clock values go out in hundredths of a second, so 2000 matches the 20000 ms above. Black
    // gets no go; White's first move sets it thinking.
    engines[WHITE]->send("time 2000\notim 2000\ngo\n");

    GameEnd end;
    for (end.plies = 0; end.plies < MAX_GAME_PLIES; ++end.plies) {
        const Color mover = referee.sideToMove();
        EngineProcess& engine = *engines[mover];
        const auto started = Clock::now();
        std::string move = nextLine(engine, offsets[mover], "move ", MOVE_TIMEOUT_MS);
        // A bughouse engine that sits waits for its partner's word.
        if (move.empty() && !crazyhouse && engine.stdoutText().find("tellics ptell sitting", offsets[mover]) != std::string::npos) {
            engine.send("ptell go\n");
            move = nextLine(engine, offsets[mover], "move ", MOVE_TIMEOUT_MS);
        }
        // A fatal assertion can't be used in a function that returns a value, hence the separate
        // break; the checks after the loop still run.
        EXPECT_FALSE(move.empty()) << "no move at ply " << referee.ply() << "\n" << engine.stdoutText().substr(offsets[mover]);
        if (move.empty()) break;

        if (!referee.play(move)) {
            ADD_FAILURE() << "illegal move " << move << " at ply " << referee.ply();
            break;
        }
        const Board& after = referee.board();
        // ply has moved on, so the move just played sits at ply - 1. The hand must be updated
        // before it is sent out below.
        if (!crazyhouse) handOverCapture(referee, after.undo[after.ply - 1].capturedPiece, mover);

        const int spent = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
        // Adds 300 ms a move and never falls below 1000: after 800 ms of thought 20000 becomes
        // 19500.
        clockMs[mover] = std::max(1000, clockMs[mover] - spent + 300);

        if (referee.sideToMoveIsMated()) {
            end.mated = true;
            break;
        }
        if (referee.sideToMoveHasNoMove()) {
            end.noMove = true;
            break;
        }
        const Color next = otherColor(mover);
        if (crazyhouse) {
            // time is the receiver's own clock and otim the mover's. Both precede the move, which
            // starts the receiver's search.
            engines[next]->send("time " + std::to_string(clockMs[next] / 10) + "\notim " +
                                std::to_string(clockMs[mover] / 10) + "\n" + move + "\n");
        } else {
            // The move first: a drop needs the piece still in the receiver's hand.
            engines[next]->send(move + "\n");
            for (auto& e : engines) e->send("holding " + handText(referee.board()) + "\n");
        }
    }

    for (Color c : {WHITE, BLACK}) {
        // Has to be asked before quit() ends the process.
        EXPECT_TRUE(engines[c]->running()) << "engine " << c << " ended early";
        EXPECT_EQ(engines[c]->stdoutText().find("Illegal move"), std::string::npos) << engines[c]->stdoutText();
        EXPECT_EQ(engines[c]->quit(), 0);
    }
    return end;
}

TEST(SelfPlay, CrazyhouseGameOfLegalMovesToMateOrThreeHundredPlies) {
    const GameEnd end = playGame(true);
    // A missing or illegal move leaves both flags false and plies below the limit, so it fails
    // here as well.
    EXPECT_TRUE(end.mated || end.noMove || end.plies == MAX_GAME_PLIES) << end.plies;
}

TEST(SelfPlay, BughouseGameOfLegalMovesToMateOrThreeHundredPlies) {
    const GameEnd end = playGame(false);
    EXPECT_TRUE(end.mated || end.noMove || end.plies == MAX_GAME_PLIES) << end.plies;
}

}  // namespace
}  // namespace vantrel
