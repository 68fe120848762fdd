/*
 * Stores, checks and runs the integer evaluation network. Loading reads the bytes of a file and
 * passes them to readNetwork, which tests header, size, checksum and the bounds of the sums before
 * it hands over a net; the arithmetic further down relies on those tests and repeats none. A score
 * comes from one array of hidden sums per perspective, built by netAccumulate or carried over a
 * move by netChangeSums, and netOutput turns the two arrays into centipawns. The flag useAvx2
 * picks the build of the loops that runs.
 */
#include "position/network.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>

#include "position/netinputs.h"

namespace vantrel {

namespace {

constexpr char MAGIC[8] = {'V', 'T', 'R', 'L', 'N', 'E', 'T', 0};
constexpr std::size_t HEADER_WORDS = 6;

struct Bytes {
    std::vector<unsigned char> data;
    // Split by shifts, lowest byte first, so the file does not depend on the byte order of the
    // machine.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back((unsigned char)(v >> (8 * i)));
    }
    void s16(std::int16_t v) {
        const auto u = std::uint16_t(v);
        data.push_back((unsigned char)u);
        data.push_back((unsigned char)(u >> 8));
    }
};

std::uint32_t fnv1a(const unsigned char* p, std::size_t n) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

std::uint32_t readU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
// The step through 16 unsigned bits brings the sign back: bytes 255 and 255 make 65535, which
// becomes -1.
std::int16_t readS16(const unsigned char* p) { return std::int16_t(std::uint16_t(p[0] | p[1] << 8)); }

// For 928 inputs and 256 hidden units this is 8 + 24 + 2 * (237568 + 256 + 512) + 4 + 4 = 476712
// bytes.
std::size_t fileSize(std::size_t inputs, std::size_t hidden) {
    return 8 + 4 * HEADER_WORDS + 2 * (inputs * hidden + hidden + 2 * hidden) + 4 + 4;
}

}  // namespace

// The vectors are written at whatever length they have, so they must match inputs and hidden, or
// readNetwork will refuse the file for its size.
bool saveNetwork(const Network& net, const std::string& path, std::string& error) {
    Bytes b;
    b.data.assign(MAGIC, MAGIC + 8);
    for (std::uint32_t v : {NETWORK_VERSION, std::uint32_t(net.inputs), std::uint32_t(net.hidden),
                            std::uint32_t(net.scoreScale), std::uint32_t(HIDDEN_SCALE), std::uint32_t(OUTPUT_SCALE)})
        b.u32(v);
    for (auto w : net.hiddenWeights) b.s16(w);
    for (auto w : net.hiddenBiases) b.s16(w);
    for (auto w : net.outputWeights) b.s16(w);
    b.u32(std::uint32_t(net.outputBias));
    // The checksum is worked out before u32 appends it, so it covers everything up to the output
    // bias and not itself.
    b.u32(fnv1a(b.data.data(), b.data.size()));
    // Written aside and renamed, so that a failed write never leaves half a net under the name.
    const std::string partial = path + ".partial";
    std::FILE* f = std::fopen(partial.c_str(), "wb");
    if (!f) return error = partial + ": " + std::strerror(errno), false;
    const bool written = std::fwrite(b.data.data(), 1, b.data.size(), f) == b.data.size();
    // fclose stands first so that the file is closed even after a short write; it can also fail
    // itself, when the last buffered bytes do not reach the disk.
    if (std::fclose(f) != 0 || !written) {
        std::remove(partial.c_str());
        return error = partial + ": cannot write", false;
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        // The reason is taken from errno before remove, which may set errno anew.
        error = path + ": " + std::strerror(errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

bool loadNetwork(const std::string& path, int inputs, Network& out, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return error = path + ": " + std::strerror(errno), false;
    std::vector<unsigned char> data;
    unsigned char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        data.insert(data.end(), buffer, buffer + n);
        // One byte more than the largest net allowed is enough to know the file is wrong, so a
        // huge file is not read to its end; readNetwork then refuses what was read.
        if (data.size() > fileSize(std::size_t(inputs), MAX_NETWORK_HIDDEN)) break;
    }
    std::fclose(f);
    return readNetwork(data.data(), data.size(), path, inputs, out, error);
}

// The order of the tests matters: the length is checked before the header is read, hidden is
// bounded before sizes are computed from it, and the exact size is known before any weight is
// read. The net is built in n and moved to out last, so a failure leaves out untouched.
bool readNetwork(const unsigned char* bytes, std::size_t size, const std::string& path, int inputs, Network& out,
                 std::string& error) {
    const std::span<const unsigned char> data(bytes, size);
    if (data.size() < 8 + 4 * HEADER_WORDS || std::memcmp(data.data(), MAGIC, 8) != 0)
        return error = path + ": not a network file", false;
    const unsigned char* h = data.data() + 8;
    const std::uint32_t version = readU32(h), fileInputs = readU32(h + 4), hidden = readU32(h + 8),
                        scale = readU32(h + 12), hiddenScale = readU32(h + 16), outputScale = readU32(h + 20);
    if (version != NETWORK_VERSION) return error = path + ": a network file of another version", false;
    if (fileInputs != std::uint32_t(inputs))
        return error = path + ": a network of " + std::to_string(fileInputs) + " inputs, not " +
                       std::to_string(inputs), false;
    if (hidden == 0 || hidden > MAX_NETWORK_HIDDEN) return error = path + ": a hidden layer of no usable size", false;
    if (hiddenScale != HIDDEN_SCALE || outputScale != OUTPUT_SCALE || scale == 0 || scale > 100000)
        return error = path + ": a network of other scales", false;
    // With the size exact, the takes below end just before the output bias and cannot run past the
    // data.
    if (data.size() != fileSize(fileInputs, hidden))
        return error = path + ": " + std::to_string(data.size()) + " bytes, not the " +
                       std::to_string(fileSize(fileInputs, hidden)) + " its sizes give", false;
    if (fnv1a(data.data(), data.size() - 4) != readU32(data.data() + data.size() - 4))
        return error = path + ": damaged (its checksum does not match)", false;
    Network n;
    n.inputs = int(fileInputs);
    n.hidden = int(hidden);
    n.scoreScale = int(scale);
    const unsigned char* p = h + 4 * HEADER_WORDS;
    // Each call moves p on by what it read, so the calls must follow the order in which
    // saveNetwork writes.
    auto take = [&p](std::vector<std::int16_t>& v, std::size_t count) {
        v.resize(count);
        for (auto& w : v) w = readS16(p), p += 2;
    };
    take(n.hiddenWeights, std::size_t(fileInputs) * hidden);
    take(n.hiddenBiases, hidden);
    take(n.outputWeights, 2 * std::size_t(hidden));
    n.outputBias = std::int32_t(readU32(p));
    if (!outputFitsIn32Bits(n)) return error = path + ": output weights too large for 32-bit sums", false;
    if (!sumsFitIn16Bits(n)) return error = path + ": hidden weights too large for 16-bit sums", false;
    out = std::move(n);
    return true;
}

// The order of active does not matter. No partial sum leaves 16 bits either, because
// sumsFitIn16Bits adds up sizes without letting signs cancel.
void netAccumulate(const Network& net, const int* active, int count, NetSum* out) {
    const int hidden = net.hidden;
    for (int j = 0; j < hidden; ++j) out[j] = net.hiddenBiases[std::size_t(j)];
    for (int i = 0; i < count; ++i) {
        const std::int16_t* row = &net.hiddenWeights[std::size_t(active[i]) * std::size_t(hidden)];
        for (int j = 0; j < hidden; ++j) out[j] = NetSum(out[j] + row[j]);
    }
}

bool outputFitsIn32Bits(const Network& net) {
    // Widened before the sign is turned, since the negative of the lowest 32-bit number does not
    // fit in 32 bits.
    std::int64_t worst = std::int64_t(net.outputBias < 0 ? -std::int64_t(net.outputBias) : net.outputBias);
    // Each activation is taken at its top of 255 and all terms as pulling the same way. With a
    // bias of 0 the sizes of the weights may add up to 8421504 at most.
    for (auto w : net.outputWeights) worst += std::int64_t(HIDDEN_SCALE) * (w < 0 ? -w : w);
    return worst <= INT32_MAX;
}

bool sumsFitIn16Bits(const Network& net) {
    const std::size_t hidden = std::size_t(net.hidden), inputs = std::size_t(net.inputs);
    // Inputs below NET_SQUARE_INPUTS are squares and the rest are hands; the minimum keeps the
    // indices in range for a net with fewer inputs.
    const std::size_t squares = std::min(inputs, std::size_t(NET_SQUARE_INPUTS));
    const std::size_t setSquares = std::min(squares, std::size_t(64));
    std::vector<int> sizes(squares);
    for (std::size_t j = 0; j < hidden; ++j) {
        std::int64_t worst = std::abs(int(net.hiddenBiases[j]));
        // A unit's weights lie hidden apart, one in each input's row. They are widened to int
        // first, so that -32768 has a size.
        for (std::size_t i = 0; i < squares; ++i) sizes[i] = std::abs(int(net.hiddenWeights[i * hidden + j]));
        // A square holds one piece at most, so no more than 64 square inputs are set.
        std::partial_sort(sizes.begin(), sizes.begin() + std::ptrdiff_t(setSquares), sizes.end(), std::greater<>());
        for (std::size_t k = 0; k < setSquares; ++k) worst += sizes[k];
        // All hand inputs can be set at once, so each counts. A bias of 1000, 64 square weights of
        // 300 and 160 hand weights of 80 make 33000, over 32767, and the net is refused.
        for (std::size_t i = squares; i < inputs; ++i)
            worst += std::abs(int(net.hiddenWeights[i * hidden + j]));
        if (worst > INT16_MAX) return false;
    }
    return true;
}

namespace {

// The two loops of every move and every evaluation, written once and built
// twice: for any x86-64 processor and for one with AVX2, chosen at run time.
// They are integer sums, so both builds give the same numbers; the loader
// made sure that a position's sums fit in 16 bits, and a move's partial sums
// wrap and come back within them exactly.
[[gnu::always_inline]] inline void changeSums(const Network& net, const NetSum* from, NetSum* to, const int* removed,
                       int removedCount, const int* added, int addedCount) {
    const int hidden = net.hidden;
    const std::size_t stride = std::size_t(hidden);
    // from and to must be separate arrays, as std::copy does not allow a target that starts inside
    // its source.
    std::copy(from, from + hidden, to);
    for (int k = 0; k < removedCount; ++k) {
        const std::int16_t* row = &net.hiddenWeights[std::size_t(removed[k]) * stride];
        // A sum of -32000 less 1000 wraps to 32536; adding 2000 then wraps it to -31000, the true
        // result.
        for (int j = 0; j < hidden; ++j) to[j] = NetSum(to[j] - row[j]);
    }
    for (int k = 0; k < addedCount; ++k) {
        const std::int16_t* row = &net.hiddenWeights[std::size_t(added[k]) * stride];
        for (int j = 0; j < hidden; ++j) to[j] = NetSum(to[j] + row[j]);
    }
}

// Activations of 16 bits against weights of 16 bits, summed in 32: the form
// a processor multiplies and adds many lanes at a time. The loader makes sure
// that no sum can pass 32 bits.
[[gnu::always_inline]] inline std::int32_t outputSum(const Network& net, const NetSum* own, const NetSum* their) {
    const int hidden = net.hidden;
    // Sized for the largest net the loader lets through. The own half comes first, because the
    // first hidden output weights belong to the side to move.
    std::int16_t active[2 * MAX_NETWORK_HIDDEN];
    for (int j = 0; j < hidden; ++j) active[j] = std::clamp(own[j], NetSum(0), NetSum(HIDDEN_SCALE));
    for (int j = 0; j < hidden; ++j) active[hidden + j] = std::clamp(their[j], NetSum(0), NetSum(HIDDEN_SCALE));
    const std::int16_t* weights = net.outputWeights.data();
    std::int32_t sum = net.outputBias;
    // One product can reach 255 * 32768 in size, far past 16 bits, so both factors are widened
    // before they are multiplied.
    for (int j = 0; j < 2 * hidden; ++j) sum += std::int32_t(active[j]) * std::int32_t(weights[j]);
    return sum;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VANTREL_NET_AVX2 1
// The shared loops are forced inline so that they are compiled inside this function and may use
// its AVX2 instructions; a plain call would run the ordinary build.
__attribute__((target("avx2"))) void changeSumsAvx2(const Network& net, const NetSum* from, NetSum* to,
                                                    const int* removed, int removedCount, const int* added,
                                                    int addedCount) {
    changeSums(net, from, to, removed, removedCount, added, addedCount);
}
__attribute__((target("avx2"))) std::int32_t outputSumAvx2(const Network& net, const NetSum* own,
                                                           const NetSum* their) {
    return outputSum(net, own, their);
}
bool processorHasAvx2() { return __builtin_cpu_supports("avx2"); }
#else
bool processorHasAvx2() { return false; }
#endif

// Set at start-up and read without a lock, so chooseNetVectorised should be called only while no
// other thread evaluates.
bool useAvx2 = processorHasAvx2();

}  // namespace

bool netVectorised() { return useAvx2; }

bool chooseNetVectorised(bool vectorised) {
    useAvx2 = vectorised && processorHasAvx2();
    // Asking for the plain loops succeeds on every machine; asking for AVX2 where it is lacking
    // returns false and leaves the plain loops in use.
    return useAvx2 == vectorised;
}

void netChangeSums(const Network& net, const NetSum* from, NetSum* to, const int* removed,
                   int removedCount, const int* added, int addedCount) {
#ifdef VANTREL_NET_AVX2
    if (useAvx2) return changeSumsAvx2(net, from, to, removed, removedCount, added, addedCount);
#endif
    changeSums(net, from, to, removed, removedCount, added, addedCount);
}

int netOutput(const Network& net, const NetSum* own, const NetSum* their) {
#ifdef VANTREL_NET_AVX2
    const std::int32_t sum = useAvx2 ? outputSumAvx2(net, own, their) : outputSum(net, own, their);
#else
    const std::int32_t sum = outputSum(net, own, their);
#endif
    // Rounded to the nearest centipawn, halves away from zero.
    const std::int64_t scaled = std::int64_t(sum) * net.scoreScale, unit = std::int64_t(HIDDEN_SCALE) * OUTPUT_SCALE;
    // Division cuts towards zero, so negative scores are rounded on their size and a score and its
    // negative round alike. With a scale of 400, a sum of 130560 is half of unit (261120) and
    // gives 200; a sum of 326 gives 0 and 327 gives 1.
    return int(scaled >= 0 ? (scaled + unit / 2) / unit : -((-scaled + unit / 2) / unit));
}

int netEvaluate(const Network& net, const Board& b) {
    int active[MAX_ACTIVE_NET_INPUTS];
    std::vector<NetSum> sums(2 * std::size_t(net.hidden));
    const Color us = b.sideToMove;
    // activeNetInputs fills active while the arguments are evaluated, before netAccumulate starts,
    // so one buffer serves both views in turn. The side to move's sums go in the first half, as
    // netOutput expects.
    netAccumulate(net, active, activeNetInputs(b, us, active), sums.data());
    netAccumulate(net, active, activeNetInputs(b, otherColor(us), active), sums.data() + net.hidden);
    return netOutput(net, sums.data(), sums.data() + net.hidden);
}

}  // namespace vantrel
