// Bughouse, strong style: the pieces whose arrival in the opponent's hand
// would mate this board are told to the partner as they change ("ptell -q",
// "ptell -" once none is left), and the partner's own request of that kind
// is taken in for the search (search/strong/pieceneeds.h). Other programs
// ignore a line that starts with a minus sign, as this engine's classic
// style does.
#pragma once

namespace vantrel {

// A partner's "-q" or "-" (word2 empty): true when the words were one, which
// needs no answer.
bool takePartnerPieceRequest(const char* word1, const char* word2);
// Between searches: a changed set goes to the partner.
void tellPartnerPieces();
// A new game or a new partner: nothing told yet and nothing asked.
void forgetPartnerPieces();

}  // namespace vantrel
