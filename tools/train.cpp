// vantrel-train: trains the evaluation network on the records of
// vantrel-datagen and writes it in integers (position/network.h). One block
// of records in every --held-out is kept out of the fit and its loss printed
// after each epoch: the records of a game lie together, so a block holds out
// whole stretches of games rather than neighbours of fitted positions.
//
//   vantrel-train --output NET [--hidden N] [--epochs N] [--batch N] [--rate X] [--rate-decay X]
//                 [--lambda X] [--scale K] [--optimizer adam|sgd] [--momentum X] [--threads N]
//                 [--held-out N] [--seed N] [--max-positions N] FILE...
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "position/netinputs.h"
#include "position/network.h"
#include "tools/arguments.h"
#include "tools/training/trainer.h"
#include "tools/training/trainingrecord.h"

namespace vantrel {
namespace {

using namespace training;

constexpr std::size_t HELD_OUT_BLOCK = 256;

struct Options {
    std::string output;
    std::vector<std::string> files;
    int hidden = 256;
    // Over the first 250k self-play positions the game's result lay closest to
    // sigmoid(score / K) at K = 600 (squared error 0.1893, 0.1910 at 400).
    int scale = 600;
    double lambda = 0.75;
    int heldOutEvery = 10;
    long long maxPositions = 0;
    TrainingOptions training;
};

int usage() {
    std::fprintf(stderr,
                 "usage: vantrel-train --output NET [--hidden N] [--epochs N] [--batch N] [--rate X] [--rate-decay X]\n"
                 "                     [--lambda X] [--scale K] [--optimizer adam|sgd] [--momentum X] [--threads N]\n"
                 "                     [--held-out N] [--seed N] [--max-positions N] FILE...\n"
                 "  FILE: training records of vantrel-datagen; --lambda weighs the score's sigmoid against the\n"
                 "  game's result (1: the score alone); --scale is K of sigmoid(score / K)\n");
    return 2;
}

bool realArgument(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end || !(v >= low && v <= high)) return false;
    out = v;
    return true;
}

int coresGiven() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The net is written only after the training: a path it could never be
// written to is refused before.
bool outputWritable(const std::string& path, std::string& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return error = path + " is not a regular file", false;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return error = folder.string() + " is no folder", false;
    if (access(folder.c_str(), W_OK) != 0) return error = "cannot write in " + folder.string(), false;
    return true;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    using namespace vantrel;
    Options o;
    o.training.threads = coresGiven();
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : "";
        int n = 0;
        double x = 0;
        if (!std::strcmp(a, "--output") && i + 1 < argc) o.output = v, ++i;
        else if (!std::strcmp(a, "--hidden") && numberArgument(v, 1, MAX_NETWORK_HIDDEN, o.hidden)) ++i;
        else if (!std::strcmp(a, "--epochs") && numberArgument(v, 0, 10000, o.training.epochs)) ++i;
        else if (!std::strcmp(a, "--batch") && numberArgument(v, 1, 10000000, o.training.batch)) ++i;
        else if (!std::strcmp(a, "--threads") && numberArgument(v, 1, 256, o.training.threads)) ++i;
        else if (!std::strcmp(a, "--scale") && numberArgument(v, 1, 100000, o.scale)) ++i;
        else if (!std::strcmp(a, "--held-out") && numberArgument(v, 2, 1000, o.heldOutEvery)) ++i;
        else if (!std::strcmp(a, "--seed") && numberArgument(v, 0, 2000000000, n)) o.training.seed = unsigned(n), ++i;
        else if (!std::strcmp(a, "--max-positions") && numberArgument(v, 1, 2000000000, n)) o.maxPositions = n, ++i;
        else if (!std::strcmp(a, "--rate") && realArgument(v, 1e-9, 10, o.training.rate)) ++i;
        else if (!std::strcmp(a, "--rate-decay") && realArgument(v, 0.01, 1, o.training.rateDecay)) ++i;
        else if (!std::strcmp(a, "--momentum") && realArgument(v, 0, 0.999, o.training.momentum)) ++i;
        else if (!std::strcmp(a, "--lambda") && realArgument(v, 0, 1, x)) o.lambda = x, ++i;
        else if (!std::strcmp(a, "--optimizer") && (!std::strcmp(v, "adam") || !std::strcmp(v, "sgd")))
            o.training.adam = !std::strcmp(v, "adam"), ++i;
        else if (a[0] == '-') return usage();
        else o.files.push_back(a);
    }
    if (o.output.empty() || o.files.empty()) return usage();
    std::string error;
    if (!outputWritable(o.output, error)) {
        std::fprintf(stderr, "vantrel-train: %s\n", error.c_str());
        return 1;
    }

    const auto started = std::chrono::steady_clock::now();
    TrainingSet fit, held;
    std::size_t read = 0;
    for (const std::string& file : o.files) {
        RecordReader reader;
        if (!reader.open(file, error)) {
            std::fprintf(stderr, "vantrel-train: %s\n", error.c_str());
            return 1;
        }
        TrainingPosition p;
        error.clear();
        while ((o.maxPositions == 0 || read < std::size_t(o.maxPositions)) && reader.next(p, error)) {
            ((read / HELD_OUT_BLOCK) % std::size_t(o.heldOutEvery) == std::size_t(o.heldOutEvery) - 1 ? held : fit)
                .add(p, o.lambda, o.scale);
            ++read;
        }
        if (!error.empty()) {
            std::fprintf(stderr, "vantrel-train: %s: %s\n", file.c_str(), error.c_str());
            return 1;
        }
    }
    if (fit.size() == 0) {
        std::fprintf(stderr, "vantrel-train: no positions to train on\n");
        return 1;
    }
    std::printf("%zu positions read (%zu to fit, %zu held out) in %.1f s; %d inputs, %d hidden, K %d, lambda %.2f, "
                "%s, %d threads\n",
                read, fit.size(), held.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), NET_INPUTS,
                o.hidden, o.scale, o.lambda, o.training.adam ? "Adam" : "SGD with momentum", o.training.threads);
    FloatNetwork net = initialNetwork(NET_INPUTS, o.hidden, o.training.seed);
    std::printf("before training: fit loss %.6f, held-out loss %.6f\n", meanLoss(net, fit, o.training.threads),
                meanLoss(net, held, o.training.threads));
    std::fflush(stdout);
    train(net, fit, held, o.training, [](int epoch, double fitLoss, double heldLoss, double seconds) {
        std::printf("epoch %d: fit loss %.6f, held-out loss %.6f, %.1f s\n", epoch, fitLoss, heldLoss, seconds);
        std::fflush(stdout);
    });

    // How far the integers stray from the floats, over the held-out part (or the fit when none is held).
    const Network quantised = quantise(net, o.scale);
    const TrainingSet& check = held.size() ? held : fit;
    double sum = 0, worst = 0;
    std::vector<NetSum> sums(2 * std::size_t(o.hidden));
    std::vector<int> active(MAX_ACTIVE_NET_INPUTS);
    for (std::size_t i = 0; i < check.size(); ++i) {
        for (int side = 0; side < 2; ++side) {
            const std::uint16_t* in = side == 0 ? check.own(i) : check.their(i);
            const int count = side == 0 ? check.ownCount(i) : check.theirCount(i);
            std::copy(in, in + count, active.begin());
            netAccumulate(quantised, active.data(), count, sums.data() + side * o.hidden);
        }
        const double difference =
            std::fabs(netOutput(quantised, sums.data(), sums.data() + o.hidden) - floatOutput(net, check, i) * o.scale);
        sum += difference;
        worst = std::max(worst, difference);
    }
    std::printf("integer net against the float net: %.2f cp apart on average, %.0f at most\n",
                sum / double(check.size()), worst);
    // The engine keeps the hidden sums in 16 bits and refuses a net whose sums could pass them.
    if (!sumsFitIn16Bits(quantised)) {
        std::fprintf(stderr, "vantrel-train: the hidden weights grew too large for 16-bit sums; %s not written\n",
                     o.output.c_str());
        return 1;
    }
    if (!saveNetwork(quantised, o.output, error)) {
        std::fprintf(stderr, "vantrel-train: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s in %.0f s\n", o.output.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return 0;
}
