// Replays of real records: both boards in the order of the moves, hands
// passed between the boards, clocks where the record has them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { readRecord } from '../lib/bpgn.js';

const data = (name) => fs.readFileSync(new URL(`./data/${name}`, import.meta.url), 'utf8');

test('a bughouse record replays both boards, captures feeding the partner', () => {
  const r = readRecord(data('sjeng-bughouse.bpgn'));
  assert.equal(r.variant, 'bughouse');
  assert.equal(r.steps.length, 155);
  assert.deepEqual(r.names, ['P1: Sjeng 11.2', 'P3: Sjeng 11.2', 'P4: Sjeng 11.2', 'P2: Sjeng 11.2']);
  // Black B takes a white knight: it goes to black B's partner, white on board A.
  const nxd2 = r.steps.find((s) => s.label === '6b. Nxd2');
  assert.match(nxd2.fens[0], /\[N\] /);
  // 10A. P@f6 drops a pawn that came from board B.
  assert.equal(r.steps.find((s) => s.label === '10A. P@f6').move.drop, 'pawn');
  assert.equal(r.result, '1-0');
  assert.equal(r.reason, 'P3 (board A black) forfeits on time');
  assert.equal(r.steps.at(-1).label, '45b. Qc4+');
});

test('a crazyhouse record numbered like BPGN is one board, ending in mate', () => {
  const r = readRecord(data('sjeng-crazyhouse.bpgn'));
  assert.equal(r.variant, 'crazyhouse');
  assert.equal(r.steps.length, 53);
  assert.equal(r.steps.at(-1).san, 'P@b5#');
  assert.equal(r.steps.at(-1).fens.length, 1);
});

test("the arena's records give the clock after every move", () => {
  const r = readRecord(data('arena-bughouse.bpgn'));
  assert.equal(r.baseMs, 5000);
  assert.deepEqual(r.steps[0].clocks, [[4900, 5000], [5000, 5000]]);
  assert.equal(r.steps.at(-1).san, 'Q@c7#');
  assert.equal(r.reason, 'White B mates');
});

const BAD = [
  ['no moves', '[Event "x"]\n', /no game with moves/],
  ['an illegal move', '1. e4 e5 2. Qh5 Ke7 3. Q@e8', /game 1: 3\. Q@e8: not a legal move/],
  ['a move of the wrong colour', '[WhiteB "b"]\n1A. e4 1A. d4', /1A\. d4: it is black's turn on board A/],
  ['a bughouse move without its board', '[WhiteB "b"]\n1A. e4 e5', /move e5 has no board letter/],
  ['binary junk', 'PK\u0003\u0004\u0000\u0000garbage', /not a text record/],
  ['unreadable text', '1. e4 } e5', /unreadable text "}"/],
  ['too large', '1. e4 '.repeat(100000), /at most 524288 bytes/],
  ['a game that is not there', ['1. e4 e5 *', 3], /has 1 game; there is no game 4/],
];
for (const [what, input, error] of BAD)
  test(`a record with ${what} is refused with the reason`, () => {
    const [text, game] = Array.isArray(input) ? input : [input, 0];
    assert.throws(() => readRecord(text, game), error);
  });

test("one board of a bughouse game replays alone: the partners' passes come as they are dropped", () => {
  const boards = data('arena-bughouse-boards.pgn');
  const b = readRecord(boards, 1);
  assert.equal(b.variant, 'crazyhouse');
  assert.equal(b.steps.at(-1).san, 'Q@c7#');
  assert.deepEqual(b.games.map((g) => g.white), ['vantrel1', 'vantrel4']);
  // Nothing a capture took stays in the capturer's hand on this board.
  assert.ok(b.steps.every((s) => s.fens[0].includes('[] ')));
});
