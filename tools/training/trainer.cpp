/*
 * Fits the evaluation network in floating point and then rounds it to integers. A position is kept
 * as two lists of active inputs, the mover's and the other side's. Both pass through the same
 * hidden weights, are clipped to 0..1 and meet in one output, whose sigmoid is fitted by squared
 * error to a mix of score and game result. For each batch the threads sum gradients into buffers
 * of their own while the net is only read; the buffers are then added up and one optimiser step
 * changes the weights.
 */
#include "tools/training/trainer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <numeric>
#include <random>
#include <thread>

#include "position/netinputs.h"

namespace vantrel::training {

namespace {

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The hidden sums of one perspective from its inputs.
void accumulate(const FloatNetwork& net, const std::uint16_t* active, int count, float* out) {
    const int h = net.hidden;
    // Starting from the biases overwrites whatever the buffer held, so callers may reuse it
    // uncleared; it must have room for hidden floats.
    std::copy(net.hiddenBiases.begin(), net.hiddenBiases.end(), out);
    for (int i = 0; i < count; ++i) {
        // Weights lie input by input, hidden of them in a row: with 256 units, input 3 starts at
        // 768.
        const float* row = &net.hiddenWeights[std::size_t(active[i]) * std::size_t(h)];
        for (int j = 0; j < h; ++j) out[j] += row[j];
    }
}

float clipped(float x) { return std::min(1.0f, std::max(0.0f, x)); }

// Gives the raw sum before the sigmoid. The first half of the output weights belongs to the mover
// and the second to the other side, so the two arguments must not be swapped.
float outputOf(const FloatNetwork& net, const float* own, const float* their) {
    const int h = net.hidden;
    float y = net.outputBias;
    for (int j = 0; j < h; ++j) y += clipped(own[j]) * net.outputWeights[std::size_t(j)];
    for (int j = 0; j < h; ++j) y += clipped(their[j]) * net.outputWeights[std::size_t(h + j)];
    return y;
}

// Splits [0, n) into `parts` ranges and runs work(begin, end, part) on a thread each.
template <typename Work>
void onThreads(std::size_t n, int parts, Work work) {
    std::vector<std::thread> threads;
    for (int t = 0; t < parts; ++t) {
        // Multiplying before dividing spreads the remainder and leaves no gap: 10 items in 4 parts
        // are cut at 0, 2, 5, 7 and 10. With fewer items than parts some ranges are empty, but
        // work still runs for them.
        const std::size_t begin = n * std::size_t(t) / std::size_t(parts), end = n * std::size_t(t + 1) / std::size_t(parts);
        threads.emplace_back([&work, begin, end, t] { work(begin, end, t); });
    }
    // The threads hold a reference to work, and through it to the caller's locals, so all must end
    // before this returns.
    for (auto& t : threads) t.join();
}

// One thread's share of a batch's gradient, over the same layout as the net.
struct Gradient {
    std::vector<float> hiddenWeights, hiddenBiases, outputWeights;
    float outputBias = 0;
    // Sum of squared errors over the samples, not a mean.
    double loss = 0;
    explicit Gradient(const FloatNetwork& net)
        : hiddenWeights(net.hiddenWeights.size()), hiddenBiases(net.hiddenBiases.size()),
          outputWeights(net.outputWeights.size()) {}
    void clear() {
        std::fill(hiddenWeights.begin(), hiddenWeights.end(), 0.0f);
        std::fill(hiddenBiases.begin(), hiddenBiases.end(), 0.0f);
        std::fill(outputWeights.begin(), outputWeights.end(), 0.0f);
        outputBias = 0;
        loss = 0;
    }
};

// Adds one position's loss and gradient to g without clearing it. The scratch buffer needs 2 *
// hidden floats: it holds the hidden sums first and is then overwritten with the gradients of
// those sums.
void addSampleGradient(const FloatNetwork& net, const TrainingSet& set, std::size_t i, Gradient& g,
                       std::vector<float>& scratch) {
    const int h = net.hidden;
    float* own = scratch.data();
    float* their = own + h;
    accumulate(net, set.own(i), set.ownCount(i), own);
    accumulate(net, set.their(i), set.theirCount(i), their);
    const double p = sigmoid(outputOf(net, own, their));
    const double error = p - set.target(i);
    g.loss += error * error;
    // Derivative of the squared error through the sigmoid. An output of 0 gives p = 0.5; with
    // target 1 the error is -0.5 and dy is 2 * -0.5 * 0.25 = -0.25, so a descent step raises the
    // output.
    const float dy = float(2.0 * error * p * (1.0 - p));
    g.outputBias += dy;
    const float* w2 = net.outputWeights.data();
    for (int side = 0; side < 2; ++side) {
        float* sums = side == 0 ? own : their;
        const std::uint16_t* active = side == 0 ? set.own(i) : set.their(i);
        const int count = side == 0 ? set.ownCount(i) : set.theirCount(i);
        float* dw2 = &g.outputWeights[std::size_t(side * h)];
        for (int j = 0; j < h; ++j) {
            // Must come before the next assignment, which replaces the sum by its gradient.
            dw2[j] += dy * clipped(sums[j]);
            // The unit passes the gradient back only where it does not clip.
            sums[j] = sums[j] > 0.0f && sums[j] < 1.0f ? dy * w2[side * h + j] : 0.0f;
            g.hiddenBiases[std::size_t(j)] += sums[j];
        }
        for (int k = 0; k < count; ++k) {
            // An active input counts as 1, so its row receives the units' gradients unchanged.
            // Both sides add to the same rows because they share the hidden weights.
            float* row = &g.hiddenWeights[std::size_t(active[k]) * std::size_t(h)];
            for (int j = 0; j < h; ++j) row[j] += sums[j];
        }
    }
}

// The optimiser's memory for one array of weights.
struct Moments {
    // Adam uses both arrays; plain momentum keeps its velocity in first and leaves second at zero.
    std::vector<float> first, second;
    explicit Moments(std::size_t n) : first(n), second(n) {}
};

// Updates only the weights in [begin, end), each independent of the others, so threads may share
// the arrays on disjoint ranges. The step number t must start at 1: at 0 both corrections would be
// zero and divide by zero.
void step(std::vector<float>& weights, const std::vector<float>& gradient, Moments& m, const TrainingOptions& o,
          double rate, long long t, std::size_t begin, std::size_t end) {
    const double b1 = 0.9, b2 = 0.999;
    const double c1 = 1.0 - std::pow(b1, double(t)), c2 = 1.0 - std::pow(b2, double(t));
    for (std::size_t k = begin; k < end; ++k) {
        const float gk = gradient[k];
        if (o.adam) {
            m.first[k] = float(b1 * m.first[k] + (1 - b1) * gk);
            m.second[k] = float(b2 * m.second[k] + (1 - b2) * gk * gk);
            // The corrections undo the zero start of the averages. At t = 1 first is 0.1 * gk and
            // c1 is 0.1, so the ratio is gk itself and the weight moves by about rate, whatever
            // the gradient's size. The 1e-8 keeps a weight that has had no gradient yet at 0 /
            // 1e-8 = 0.
            weights[k] -= float(rate * (m.first[k] / c1) / (std::sqrt(m.second[k] / c2) + 1e-8));
        } else {
            // The gradient is not scaled down here, so under a steady gradient the velocity tends
            // to gk / (1 - momentum), ten times gk at 0.9.
            m.first[k] = float(o.momentum * m.first[k] + gk);
            weights[k] -= float(rate * m.first[k]);
        }
    }
}

}  // namespace

void TrainingSet::add(const TrainingPosition& p, double lambda, double scoreScale) {
    int active[MAX_ACTIVE_NET_INPUTS];
    const Color us = p.setup.sideToMove;
    const int own = activeNetInputs(p.setup.piece, p.setup.color, p.setup.holdings, us, active);
    // Copied out before the second call reuses the buffer.
    inputs.insert(inputs.end(), active, active + own);
    const int their = activeNetInputs(p.setup.piece, p.setup.color, p.setup.holdings, otherColor(us), active);
    inputs.insert(inputs.end(), active, active + their);
    // The end of this position's inputs is where the next one's begin; the own count tells where
    // the two sides part.
    start.push_back(inputs.size());
    ownCounts.push_back(std::uint16_t(own));
    // With lambda 0.75, a score equal to scoreScale and a result of 2, this is 0.75 * 0.731 + 0.25
    // * 1 = 0.798.
    targets.push_back(float(lambda * sigmoid(p.score / scoreScale) + (1.0 - lambda) * p.result / 2.0));
}

FloatNetwork initialNetwork(int inputs, int hidden, std::uint64_t seed) {
    FloatNetwork net;
    net.inputs = inputs;
    net.hidden = hidden;
    std::mt19937_64 random(seed);
    // About thirty inputs are set at a time: their sum then starts near unit size.
    std::normal_distribution<float> hiddenWeight(0.0f, 0.18f);
    std::uniform_real_distribution<float> outputWeight(-1.0f / std::sqrt(float(hidden)), 1.0f / std::sqrt(float(hidden)));
    net.hiddenWeights.resize(std::size_t(inputs) * std::size_t(hidden));
    for (float& w : net.hiddenWeights) w = hiddenWeight(random);
    // A bias of 0.25 centres the starting sums inside 0..1, where the clipping lets gradients
    // through.
    net.hiddenBiases.assign(std::size_t(hidden), 0.25f);
    net.outputWeights.resize(2 * std::size_t(hidden));
    for (float& w : net.outputWeights) w = outputWeight(random);
    return net;
}

// The output before the sigmoid, hence in units of score / scoreScale; the caller multiplies by
// the scale to compare it with the integer net.
float floatOutput(const FloatNetwork& net, const TrainingSet& set, std::size_t i) {
    std::vector<float> sums(2 * std::size_t(net.hidden));
    accumulate(net, set.own(i), set.ownCount(i), sums.data());
    accumulate(net, set.their(i), set.theirCount(i), sums.data() + net.hidden);
    return outputOf(net, sums.data(), sums.data() + net.hidden);
}

double meanLoss(const FloatNetwork& net, const TrainingSet& set, int threads) {
    if (set.size() == 0) return 0;
    std::vector<double> sums(static_cast<std::size_t>(threads));
    onThreads(set.size(), threads, [&](std::size_t begin, std::size_t end, int t) {
        std::vector<float> scratch(2 * std::size_t(net.hidden));
        for (std::size_t i = begin; i < end; ++i) {
            accumulate(net, set.own(i), set.ownCount(i), scratch.data());
            accumulate(net, set.their(i), set.theirCount(i), scratch.data() + net.hidden);
            const double e = sigmoid(outputOf(net, scratch.data(), scratch.data() + net.hidden)) - set.target(i);
            // Each thread writes only its own slot, so no lock is needed.
            sums[std::size_t(t)] += e * e;
        }
    });
    return std::accumulate(sums.begin(), sums.end(), 0.0) / double(set.size());
}

void train(FloatNetwork& net, const TrainingSet& fit, const TrainingSet& held, const TrainingOptions& o,
           const std::function<void(int, double, double, double)>& report) {
    const int threads = std::max(1, o.threads);
    std::vector<Gradient> gradients(static_cast<std::size_t>(threads), Gradient(net));
    Moments hiddenWeights(net.hiddenWeights.size()), hiddenBiases(net.hiddenBiases.size()),
        outputWeights(net.outputWeights.size()), outputBias(1);
    std::vector<std::size_t> order(fit.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::mt19937_64 random(o.seed);
    double rate = o.rate;
    long long steps = 0;
    for (int epoch = 1; epoch <= o.epochs; ++epoch) {
        const auto started = std::chrono::steady_clock::now();
        std::shuffle(order.begin(), order.end(), random);
        double lossSum = 0;
        for (std::size_t first = 0; first < order.size(); first += std::size_t(o.batch)) {
            const std::size_t last = std::min(order.size(), first + std::size_t(o.batch));
            onThreads(last - first, threads, [&](std::size_t begin, std::size_t end, int t) {
                Gradient& g = gradients[std::size_t(t)];
                // Clearing happens even for an empty range. A last batch smaller than the thread
                // count leaves some threads without samples, and their old gradients would
                // otherwise be added again below.
                g.clear();
                std::vector<float> scratch(2 * std::size_t(net.hidden));
                for (std::size_t k = first + begin; k < first + end; ++k) addSampleGradient(net, fit, order[k], g, scratch);
            });
            // The threads' shares summed into the first, then the mean over the batch.
            const float inverse = 1.0f / float(last - first);
            Gradient& total = gradients[0];
            onThreads(total.hiddenWeights.size(), threads, [&](std::size_t begin, std::size_t end, int) {
                for (std::size_t t = 1; t < gradients.size(); ++t)
                    for (std::size_t k = begin; k < end; ++k) total.hiddenWeights[k] += gradients[t].hiddenWeights[k];
                for (std::size_t k = begin; k < end; ++k) total.hiddenWeights[k] *= inverse;
            });
            for (std::size_t t = 1; t < gradients.size(); ++t) {
                for (std::size_t k = 0; k < total.hiddenBiases.size(); ++k)
                    total.hiddenBiases[k] += gradients[t].hiddenBiases[k];
                for (std::size_t k = 0; k < total.outputWeights.size(); ++k)
                    total.outputWeights[k] += gradients[t].outputWeights[k];
                total.outputBias += gradients[t].outputBias;
                total.loss += gradients[t].loss;
            }
            for (float& g : total.hiddenBiases) g *= inverse;
            for (float& g : total.outputWeights) g *= inverse;
            total.outputBias *= inverse;
            lossSum += total.loss;
            // Counted across epochs and raised before the steps, so Adam's t begins at 1 and its
            // averages carry on from epoch to epoch.
            ++steps;
            onThreads(net.hiddenWeights.size(), threads, [&](std::size_t begin, std::size_t end, int) {
                step(net.hiddenWeights, total.hiddenWeights, hiddenWeights, o, rate, steps, begin, end);
            });
            step(net.hiddenBiases, total.hiddenBiases, hiddenBiases, o, rate, steps, 0, net.hiddenBiases.size());
            step(net.outputWeights, total.outputWeights, outputWeights, o, rate, steps, 0, net.outputWeights.size());
            // Wrapped in vectors of one element so that the bias goes through the same step as the
            // weights.
            std::vector<float> bias{net.outputBias}, biasGradient{total.outputBias};
            step(bias, biasGradient, outputBias, o, rate, steps, 0, 1);
            net.outputBias = bias[0];
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The fit loss was gathered before each batch's step, while the weights were still moving;
        // the held-out loss is that of the net as the epoch leaves it.
        report(epoch, fit.size() ? lossSum / double(fit.size()) : 0.0, meanLoss(net, held, threads), seconds);
        rate *= o.rateDecay;
    }
}

Network quantise(const FloatNetwork& net, int scoreScale) {
    // Clamps before rounding, so that the narrowing casts below cannot wrap.
    auto rounded = [](double x, double limit) { return std::lround(std::clamp(x, -limit, limit)); };
    Network q;
    q.inputs = net.inputs;
    q.hidden = net.hidden;
    q.scoreScale = scoreScale;
    for (float w : net.hiddenWeights) q.hiddenWeights.push_back(std::int16_t(rounded(w * HIDDEN_SCALE, 32767)));
    for (float w : net.hiddenBiases) q.hiddenBiases.push_back(std::int16_t(rounded(w * HIDDEN_SCALE, 32767)));
    // Held so that the output sum fits in 32 bits: for 256 units, floats within +-8.
    const double outputLimit = std::min(32767.0, double(INT32_MAX / 2) / (double(HIDDEN_SCALE) * 2 * net.hidden));
    for (float w : net.outputWeights) q.outputWeights.push_back(std::int16_t(rounded(w * OUTPUT_SCALE, outputLimit)));
    // The bias is added to products of a hidden value and an output weight, so it carries both
    // scales.
    q.outputBias = std::int32_t(rounded(double(net.outputBias) * HIDDEN_SCALE * OUTPUT_SCALE, double(INT32_MAX / 2)));
    return q;
}

}  // namespace vantrel::training
