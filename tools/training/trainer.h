// The network's trainer: the net in floats, the positions it learns from,
// minibatch gradient descent (Adam, or SGD with momentum) on several
// threads, and the step from floats to the integer net of position/network.h.
//
// Our own C++ rather than a framework: the engine's users get everything a
// build needs from Debian's packages, and a net of one hidden layer over
// sparse inputs needs no more than this. The loss is the squared distance of
// sigmoid(y) from lambda * sigmoid(score / K) + (1 - lambda) * result, where y
// is the net's output, so that y times K reads as centipawns.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "position/network.h"
#include "tools/training/trainingrecord.h"

namespace vantrel::training {

// Positions as the net sees them: each one's active inputs from the side to
// move's view, then from the other side's, and the target of its sigmoid.
class TrainingSet {
public:
    void add(const TrainingPosition& p, double lambda, double scoreScale);
    std::size_t size() const { return targets.size(); }
    const std::uint16_t* own(std::size_t i) const { return &inputs[start[i]]; }
    int ownCount(std::size_t i) const { return ownCounts[i]; }
    const std::uint16_t* their(std::size_t i) const { return &inputs[start[i] + ownCounts[i]]; }
    int theirCount(std::size_t i) const { return int(start[i + 1] - start[i]) - ownCounts[i]; }
    float target(std::size_t i) const { return targets[i]; }

private:
    std::vector<std::uint16_t> inputs;
    std::vector<std::uint64_t> start{0};
    std::vector<std::uint16_t> ownCounts;
    std::vector<float> targets;
};

struct FloatNetwork {
    int inputs = 0, hidden = 0;
    std::vector<float> hiddenWeights, hiddenBiases, outputWeights;  // laid out as in Network
    float outputBias = 0;
};

// Small random weights; the same seed gives the same net.
FloatNetwork initialNetwork(int inputs, int hidden, std::uint64_t seed);
// The output y (score / K) of sample i.
float floatOutput(const FloatNetwork& net, const TrainingSet& set, std::size_t i);
// The mean loss over the set, on threads threads.
double meanLoss(const FloatNetwork& net, const TrainingSet& set, int threads);

struct TrainingOptions {
    int epochs = 10;
    int batch = 16384;
    int threads = 1;
    double rate = 0.001;       // the step size of the first epoch
    double rateDecay = 0.9;    // the step size is multiplied by this after each epoch
    bool adam = true;          // else SGD with momentum
    double momentum = 0.9;
    std::uint64_t seed = 1;
};

// Trains on fit, reporting after each epoch the mean loss of its batches and
// held's loss.
void train(FloatNetwork& net, const TrainingSet& fit, const TrainingSet& held, const TrainingOptions& o,
           const std::function<void(int epoch, double fitLoss, double heldLoss, double seconds)>& report);

// The integer net: weights rounded at the scales of position/network.h,
// scoreScale the K the net was trained with.
Network quantise(const FloatNetwork& net, int scoreScale);

}  // namespace vantrel::training
