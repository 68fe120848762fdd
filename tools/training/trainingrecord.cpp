/*
 * Turns positions into fixed-size byte records and back, and moves those records to and from disk.
 * A writer calls openForAppend, which checks or creates the header and leaves the descriptor at
 * the end of the last whole record, then passes that descriptor to appendRecords, which packs a
 * batch into one buffer. A reader calls RecordReader::open and then next until it returns false.
 * Both directions share the header check, and packRecord and unpackRecord must agree byte for
 * byte.
 */
#include "tools/training/trainingrecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantrel::training {

namespace {

// Shifting by value fixes the byte order whatever the host's is: 56 is stored as 56, 0, 0, 0.
void putU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}
std::uint32_t getU32(const unsigned char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(p[i]) << (8 * i);
    return v;
}

void makeHeader(unsigned char header[RECORD_HEADER_SIZE]) {
    std::memcpy(header, RECORD_MAGIC, 8);
    putU32(header + 8, RECORD_VERSION);
    putU32(header + 12, std::uint32_t(RECORD_SIZE));
}

// The reason a header is not ours, or nullptr.
const char* headerProblem(const unsigned char header[RECORD_HEADER_SIZE]) {
    if (std::memcmp(header, RECORD_MAGIC, 8) != 0) return "not a training record file";
    if (getU32(header + 8) != RECORD_VERSION) return "training records of another version";
    if (getU32(header + 12) != RECORD_SIZE) return "training records of another size";
    return nullptr;
}

// A read may deliver fewer bytes than asked, so this loops until n are in. End of file before that
// counts as failure.
bool readAll(int fd, unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t got = read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= std::size_t(got);
    }
    return true;
}

// On failure part of the data may already be in the file; openForAppend cuts off an incomplete
// last record the next time.
bool writeAll(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= std::size_t(put);
    }
    return true;
}

}  // namespace

void packRecord(const TrainingPosition& p, unsigned char out[RECORD_SIZE]) {
    // The board loop skips empty squares and ORs nibbles in, so the bytes must start at zero.
    std::memset(out, 0, RECORD_SIZE);
    const PositionSetup& s = p.setup;
    for (Square sq = 0; sq < 64; ++sq) {
        if (s.piece[sq] == EMPTY) continue;
        // A black queen is 5 | 8 = 13; on square 9 it goes into the high nibble of byte 4.
        const int nibble = s.piece[sq] | (s.color[sq] == BLACK ? 8 : 0);
        out[sq / 2] |= (unsigned char)(sq % 2 == 0 ? nibble : nibble << 4);
    }
    for (int i = 0; i < 8; ++i) out[32 + i] = (unsigned char)(s.promoted >> (8 * i));
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) out[40 + 5 * c + t - 1] = (unsigned char)s.holdings[c][t];
    // Each right must be 0 or 1, or it would spill into its neighbour's bit.
    out[50] = (unsigned char)(s.sideToMove | s.castleRights[WHITE][0] << 1 | s.castleRights[WHITE][1] << 2 |
                              s.castleRights[BLACK][0] << 3 | s.castleRights[BLACK][1] << 4);
    out[51] = (unsigned char)s.epSquare;
    // Clamped before narrowing so that a huge score keeps its sign. -100 becomes 0xFF9C, stored as
    // 0x9C, 0xFF.
    const auto score = std::uint16_t(std::int16_t(p.score < -32767 ? -32767 : p.score > 32767 ? 32767 : p.score));
    out[52] = (unsigned char)score;
    out[53] = (unsigned char)(score >> 8);
    out[54] = (unsigned char)p.result;
    out[55] = (unsigned char)(p.ply > 255 ? 255 : p.ply);
}

bool unpackRecord(const unsigned char in[RECORD_SIZE], TrainingPosition& p) {
    // Decoded into a local, so p stays untouched when a check fails. Empty squares keep the
    // defaults of PositionSetup.
    PositionSetup s;
    for (Square sq = 0; sq < 64; ++sq) {
        const int nibble = (in[sq / 2] >> (sq % 2 == 0 ? 0 : 4)) & 15;
        const int type = nibble & 7;
        if (nibble == 0) continue;
        // Rejects nibbles 7, 8 and 15; 8 would be a black piece of no type.
        if (type == 0 || type == 7) return false;
        s.piece[sq] = type;
        s.color[sq] = nibble & 8 ? BLACK : WHITE;
    }
    for (int i = 0; i < 8; ++i) s.promoted |= Bitboard(in[32 + i]) << (8 * i);
    for (Color c : {WHITE, BLACK})
        for (PieceType t = PAWN; t <= QUEEN; ++t) {
            s.holdings[c][t] = in[40 + 5 * c + t - 1];
            if (s.holdings[c][t] > MAX_HOLDING) return false;
        }
    if (in[50] >> 5) return false;
    s.sideToMove = in[50] & 1;
    s.castleRights[WHITE][0] = (in[50] >> 1) & 1;
    s.castleRights[WHITE][1] = (in[50] >> 2) & 1;
    s.castleRights[BLACK][0] = (in[50] >> 3) & 1;
    s.castleRights[BLACK][1] = (in[50] >> 4) & 1;
    s.epSquare = in[51];
    if (s.epSquare > 63 && s.epSquare != NO_EP) return false;
    if (in[54] > 2) return false;
    p.setup = s;
    // The cast to 16 signed bits brings the sign back: 0xFF9C reads as -100.
    p.score = std::int16_t(std::uint16_t(in[52] | in[53] << 8));
    p.result = in[54];
    p.ply = in[55];
    return true;
}

int openForAppend(const std::string& path, std::uint64_t& records, std::string& error) {
    records = 0;
    struct stat st {};
    if (path.empty()) return error = "no output file named", -1;
    // A failing stat is let through, since open may yet create the file or give the reason.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return error = path + " is not a regular file", -1;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return error = path + ": " + std::strerror(errno), -1;
    fstat(fd, &st);
    unsigned char header[RECORD_HEADER_SIZE];
    // An existing file of zero bytes is treated like a new one.
    if (st.st_size == 0) {
        makeHeader(header);
        if (!writeAll(fd, header, sizeof header)) {
            close(fd);
            return error = path + ": cannot write: " + std::strerror(errno), -1;
        }
        return fd;
    }
    if (std::size_t(st.st_size) < RECORD_HEADER_SIZE || !readAll(fd, header, sizeof header)) {
        close(fd);
        return error = path + ": not a training record file", -1;
    }
    if (const char* problem = headerProblem(header)) {
        close(fd);
        return error = path + ": " + problem, -1;
    }
    // The division drops a partial tail: 204 bytes give 188 / 56 = 3 records, and the file is cut
    // to 184.
    records = (std::uint64_t(st.st_size) - RECORD_HEADER_SIZE) / RECORD_SIZE;
    const off_t whole = off_t(RECORD_HEADER_SIZE + records * RECORD_SIZE);
    if (whole != st.st_size && ftruncate(fd, whole) != 0) {
        close(fd);
        return error = path + ": cannot cut off a partial record: " + std::strerror(errno), -1;
    }
    // The descriptor is not in append mode and stands just after the header, so without this seek
    // new records would overwrite the first ones.
    if (lseek(fd, 0, SEEK_END) < 0) {
        close(fd);
        return error = path + ": " + std::strerror(errno), -1;
    }
    return fd;
}

bool appendRecords(int fd, const std::vector<TrainingPosition>& positions) {
    std::vector<unsigned char> bytes(positions.size() * RECORD_SIZE);
    for (std::size_t i = 0; i < positions.size(); ++i) packRecord(positions[i], &bytes[i * RECORD_SIZE]);
    return writeAll(fd, bytes.data(), bytes.size());
}

RecordReader::~RecordReader() {
    if (file) std::fclose(file);
}

bool RecordReader::open(const std::string& path, std::string& error) {
    if (file) std::fclose(file);
    file = std::fopen(path.c_str(), "rb");
    // Zeroed before any check, so after a failed open next returns false at once.
    count = index = 0;
    if (!file) return error = path + ": " + std::strerror(errno), false;
    unsigned char header[RECORD_HEADER_SIZE];
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        return error = path + ": not a training record file", false;
    if (const char* problem = headerProblem(header)) return error = path + ": " + problem, false;
    struct stat st {};
    fstat(fileno(file), &st);
    // Fixed at opening: a partial tail is not counted, and records appended later are not seen.
    count = (std::uint64_t(st.st_size) - RECORD_HEADER_SIZE) / RECORD_SIZE;
    return true;
}

bool RecordReader::next(TrainingPosition& p, std::string& error) {
    // The normal end leaves error as it was, so a caller can tell it from damage only if error was
    // empty beforehand.
    if (!file || index >= count) return false;
    unsigned char bytes[RECORD_SIZE];
    if (std::fread(bytes, 1, RECORD_SIZE, file) != RECORD_SIZE) return error = "the file ended early", false;
    if (!unpackRecord(bytes, p)) return error = "record " + std::to_string(index) + " is damaged", false;
    ++index;
    return true;
}

}  // namespace vantrel::training
