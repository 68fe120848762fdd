// Search tests: SearchBoard set up as a node inside a search, the tables,
// counters, flags and parameters in a known state, a record of the nodes the
// tree visits, and a capture of what the engine writes to standard output.
#pragma once

#include <string>

#include "board/types.h"

namespace vantrel {

inline constexpr int FIXED_NULLREDUCT = 2, FIXED_NKFACTOR = 8, FIXED_BCFACTOR = 5;

// Fresh hash tables and history, counters at zero, no stop, no time limit,
// default search parameters with the fixed draws, no partner flags.
void prepareSearch();

// The listed pieces on SearchBoard (and the same position on GameBoard) at
// ply 3, as if two quiet moves to distinct squares had led there, so the
// threat and recapture tests see nothing. Holdings are empty.
void setupSearchPosition(const char* pieces, Color sideToMove, bool crazyhouse);

constexpr Square sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }
Move moveFromText(const Board& b, const char* text);  // coordinate form, asserted to parse

// The strong style's move for SearchBoard at a fixed depth, its output
// captured; score is the search's.
Move strongMoveAtDepth(int depth, int& score);

// One entry per search node entered while recording.
struct NodeRecord {
    int alpha, beta, depth, height, noNull;
    Move lastMove;  // the move that led into the node (stale below a null move)
    int iteration;
};
inline constexpr int MAX_NODE_RECORDS = 200000;
void startRecordingNodes();
void stopRecordingNodes();
int recordedNodeCount();
const NodeRecord& recordedNode(int i);

// Everything written to file descriptor 1 from its creation until text() is
// first called (or it ends), so test failures printed later stay visible.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    std::string text();

private:
    void finish();
    int savedFd_ = -1;
    int captureFd_ = -1;
    std::string text_;
};

}  // namespace vantrel
