// The evaluation network in integers, as vantrel-train writes it and the
// engine would run it: one hidden layer of `hidden` units per perspective
// over the inputs of position/netinputs.h, the same weights for both sides,
// a clipped ReLU, and one output over the side to move's units followed by
// the other side's.
//
// Integer scales: the hidden weights and biases are the trained floats times
// HIDDEN_SCALE (255), so a unit's activation clips to 0..255; the output
// weights are the floats times OUTPUT_SCALE (1024: output weights are small,
// and at 64 their rounding alone moved scores by 30 cp on average); the
// output bias is stored times HIDDEN_SCALE * OUTPUT_SCALE. Every weight is
// rounded to the nearest integer and held to the 16 bits it is stored in.
// The hidden sums are kept in 16 bits, so that a vector holds twice as many:
// a net whose sums could pass them in any position (a unit's bias plus its 64
// largest square weights and all its hand weights, in size) is refused. The
// output sum is kept in 32 bits, so a net whose output weights could carry it
// past them (255 times the sum of their sizes, plus the bias) is refused too. The output sum over that product is the
// float net's output y, and the score in centipawns is y times the file's
// score scale (the K of the trainer's sigmoid(score / K)).
//
// The file, numbers little-endian: "VTRLNET" and a zero byte; u32 version (1),
// inputs, hidden, score scale, hidden scale, output scale; s16 hidden weights
// (inputs rows of hidden), s16 hidden biases (hidden), s16 output weights (2 *
// hidden), s32 output bias; u32 FNV-1a checksum of every byte before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

namespace vantrel {

inline constexpr int HIDDEN_SCALE = 255;
inline constexpr int OUTPUT_SCALE = 1024;
inline constexpr std::uint32_t NETWORK_VERSION = 1;
inline constexpr int MAX_NETWORK_HIDDEN = 4096;

// One hidden unit's sum.
using NetSum = std::int16_t;

struct Network {
    int inputs = 0, hidden = 0, scoreScale = 400;
    std::vector<std::int16_t> hiddenWeights, hiddenBiases, outputWeights;
    std::int32_t outputBias = 0;
};

// Writes the net; false with the reason when the file cannot be written.
bool saveNetwork(const Network& net, const std::string& path, std::string& error);
// Reads a net into out only when the whole file is one of ours for inputs
// inputs: otherwise out stays as it was and error says what is wrong.
bool loadNetwork(const std::string& path, int inputs, Network& out, std::string& error);
// The same for the bytes of a net already in memory (the one built into the
// engine); name stands for the file in the error.
bool readNetwork(const unsigned char* data, std::size_t size, const std::string& name, int inputs, Network& out,
                 std::string& error);

// Whether the output sum stays within 32 bits whatever the activations.
bool outputFitsIn32Bits(const Network& net);
// Whether every hidden sum stays within 16 bits whatever the position.
bool sumsFitIn16Bits(const Network& net);
// A perspective's hidden sums from its active inputs, from scratch.
void netAccumulate(const Network& net, const int* active, int count, NetSum* out);
// The sums after a move from those before: the rows of the inputs that
// left taken off, those that came added.
void netChangeSums(const Network& net, const NetSum* from, NetSum* to, const int* removed,
                   int removedCount, const int* added, int addedCount);
// The score in centipawns for the side to move from both perspectives' sums.
int netOutput(const Network& net, const NetSum* own, const NetSum* their);
// Whether the two routines above run on AVX2 (chosen at start-up where the
// processor has it) or on the plain instructions of every x86-64; tests
// choose each in turn. False when the processor cannot take the choice.
bool netVectorised();
bool chooseNetVectorised(bool vectorised);
// Both together for a position at rest.
int netEvaluate(const Network& net, const Board& b);

}  // namespace vantrel
