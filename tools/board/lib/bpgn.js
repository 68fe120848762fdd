// Reading game records (BPGN for bughouse, PGN for crazyhouse) into the
// positions of a replay: both boards after every move, in the order the moves
// were made, with the clocks where the record has them. Runs on the server,
// so that a record from outside is read by one program before a page sees it.
import { parseFen, makeFen } from 'chessops/fen';
import { Crazyhouse } from 'chessops/variant';
import { parseSan, makeSan } from 'chessops/san';
import { makeSquare, opposite } from 'chessops/util';

export const MAX_RECORD_BYTES = 512 * 1024;
export const MAX_GAMES = 500;
const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1';

// Tokens of a PGN text: tags, comments, move numbers, moves, results.
function tokenize(text) {
  const tokens = [];
  const re = /\[\s*([A-Za-z0-9_]+)\s+"((?:[^"\\]|\\.)*)"\s*\]|\{([^}]*)\}|;[^\n]*|(\d+)([AaBb]?)(\.+)|(1-0|0-1|1\/2-1\/2|\*)|(\$\d+)|([()])|([^\s{}[\]();]+)|(\S)/g;
  let m;
  while ((m = re.exec(text))) {
    if (m[1] !== undefined) tokens.push({ kind: 'tag', name: m[1], value: m[2].replace(/\\(.)/g, '$1') });
    else if (m[3] !== undefined) tokens.push({ kind: 'comment', text: m[3].trim() });
    else if (m[4] !== undefined) tokens.push({ kind: 'number', number: Number(m[4]), letter: m[5] });
    else if (m[7] !== undefined) tokens.push({ kind: 'result', text: m[7] });
    else if (m[8] !== undefined || m[0].startsWith(';')) continue;
    else if (m[9] !== undefined) tokens.push({ kind: m[9] === '(' ? 'open' : 'close' });
    else if (m[10] !== undefined) tokens.push({ kind: 'move', text: m[10] });
    else tokens.push({ kind: 'junk', text: m[11] });
  }
  return tokens;
}

// The games of a record file: each a list of tags and the tokens after them.
export function splitGames(text) {
  if (typeof text !== 'string') throw new Error('a record is text');
  if (Buffer.byteLength(text) > MAX_RECORD_BYTES) throw new Error(`a record may have at most ${MAX_RECORD_BYTES} bytes`);
  if (text.includes('\0')) throw new Error('the file is not a text record (it holds NUL bytes)');
  const games = [];
  let game = null;
  let inMoves = false;
  for (const t of tokenize(text)) {
    if (t.kind === 'tag') {
      if (!game || inMoves) {
        game = { tags: {}, tokens: [] };
        games.push(game);
        inMoves = false;
      }
      game.tags[t.name] = t.value;
      continue;
    }
    if (!game) {
      game = { tags: {}, tokens: [] };
      games.push(game);
    }
    inMoves = true;
    game.tokens.push(t);
    if (t.kind === 'result') inMoves = true;
    if (games.length > MAX_GAMES) throw new Error(`a record may hold at most ${MAX_GAMES} games`);
  }
  if (games.length === 0 || games.every((g) => !g.tokens.some((t) => t.kind === 'move')))
    throw new Error('no game with moves in this record');
  return games;
}

// A record of board A alone (crazyhouse written with BPGN's numbers) is crazyhouse.
function isBughouse(game) {
  return 'WhiteB' in game.tags || 'BlackB' in game.tags || game.tokens.some((t) => t.kind === 'number' && /[Bb]/.test(t.letter));
}

// Seconds left after a move, from "{12.3}" (the arena's records) or "[%clk 0:01:23]".
function clockOf(comment) {
  const clk = /\[%clk\s+(\d+):(\d\d):(\d\d(?:\.\d+)?)\]/.exec(comment);
  if (clk) return Math.round((Number(clk[1]) * 3600 + Number(clk[2]) * 60 + Number(clk[3])) * 1000);
  const plain = /^(\d+(?:\.\d+)?)$/.exec(comment.trim());
  return plain ? Math.round(Number(plain[1]) * 1000) : null;
}

function startClock(tags) {
  const tc = /^(\d+)(?:\+\d+)?$/.exec(tags.TimeControl ?? '');
  return tc ? Number(tc[1]) * 1000 : null;
}

function newBoard() {
  return Crazyhouse.fromSetup(parseFen(START_FEN).unwrap()).unwrap();
}

function squareMove(move) {
  return 'from' in move ? { from: makeSquare(move.from), to: makeSquare(move.to) } : { drop: move.role, to: makeSquare(move.to) };
}

// Plays one game of a record: every step shows both boards (one in
// crazyhouse) after the move. Throws with the move that cannot be played.
export function replayGame(game) {
  const bughouse = isBughouse(game);
  // One board of a bughouse game: what the partners pass is not in the record,
  // so a captured piece leaves the board and a dropped one comes when dropped.
  const oneBughouseBoard = !bughouse && /^bughouse$/i.test(game.tags.Variant ?? '');
  const boards = bughouse ? [newBoard(), newBoard()] : [newBoard()];
  const base = startClock(game.tags);
  const clocks = boards.map(() => [base, base]);
  const steps = [];
  let number = null;
  let depth = 0;
  let reason = '';
  let result = game.tags.Result ?? '*';
  for (const t of game.tokens) {
    if (t.kind === 'open') depth++;
    else if (t.kind === 'close') depth = Math.max(0, depth - 1);
    if (depth > 0 || t.kind === 'open' || t.kind === 'close') continue;
    if (t.kind === 'number') number = t;
    else if (t.kind === 'result') result = t.text;
    else if (t.kind === 'junk') throw new Error(`unreadable text "${t.text}" in the moves`);
    else if (t.kind === 'comment') {
      const ms = clockOf(t.text);
      const last = steps[steps.length - 1];
      if (ms !== null && last) {
        clocks[last.board][last.color === 'white' ? 0 : 1] = ms;
        last.clocks = clocks.map((c) => [...c]);
      } else if (ms === null) reason = t.text.replace(/\s+/g, " ");
    } else if (t.kind === 'move') {
      const letter = number?.letter ?? '';
      if (bughouse && letter === '') throw new Error(`move ${t.text} has no board letter before it`);
      const board = letter === '' || letter.toUpperCase() === 'A' ? 0 : 1;
      const pos = boards[board];
      const label = `${number ? number.number : ''}${letter}${number && !bughouse && pos.turn === 'black' ? '...' : '.'} ${t.text}`;
      if (letter !== '' && (letter === letter.toUpperCase() ? 'white' : 'black') !== pos.turn)
        throw new Error(`${label}: it is ${pos.turn}'s turn${bughouse ? ' on board ' + 'AB'[board] : ''}`);
      const text = t.text.replace(/[!?]+$/, '');
      const dropped = /^([PNBRQ]?)@/.exec(text);
      const droppedRole = dropped && { '': 'pawn', P: 'pawn', N: 'knight', B: 'bishop', R: 'rook', Q: 'queen' }[dropped[1]];
      const lent = oneBughouseBoard && droppedRole && pos.pockets[pos.turn][droppedRole] === 0;
      if (lent) pos.pockets[pos.turn][droppedRole]++;
      const move = parseSan(pos, text);
      if (!move && lent) pos.pockets[pos.turn][droppedRole]--;
      if (!move) throw new Error(`${label}: not a legal move${bughouse ? ' on board ' + 'AB'[board] : ''}`);
      const color = pos.turn;
      const captured = 'from' in move ? pos.board.get(move.to) ?? (pos.board.get(move.from)?.role === 'pawn' && move.to === pos.epSquare ? { role: 'pawn' } : undefined) : undefined;
      const capturedPromoted = captured && pos.board.promoted.has(move.to);
      // chessops writes a pawn drop without its letter; records and the arena write P@e4.
      const san = ('from' in move ? '' : move.role === 'pawn' ? 'P' : '') + makeSan(pos, move);
      pos.play(move);
      if (oneBughouseBoard && captured) pos.pockets[color][capturedPromoted ? 'pawn' : captured.role]--;
      if (bughouse && captured) {
        // The piece goes to the capturer's partner, who has the other colour on the other board.
        const role = capturedPromoted ? 'pawn' : captured.role;
        pos.pockets[color][role]--;
        boards[1 - board].pockets[opposite(color)][role]++;
      }
      // In BPGN every move has its own number; in PGN black's may follow white's.
      number = bughouse || !number ? null : { ...number, letter: '' };
      steps.push({
        board, color, san, label, move: squareMove(move),
        fens: boards.map((b) => makeFen(b.toSetup())),
        clocks: base === null ? null : clocks.map((c) => [...c]),
      });
    }
  }
  if (steps.length === 0) throw new Error('the game has no moves');
  const names = bughouse
    ? ['WhiteA', 'BlackA', 'WhiteB', 'BlackB'].map((k) => game.tags[k] ?? '?')
    : ['White', 'Black'].map((k) => game.tags[k] ?? '?');
  return { variant: bughouse ? 'bughouse' : 'crazyhouse', names, result, reason, tags: game.tags, baseMs: base, steps };
}

// A record text to the list of its games and the replay of one of them.
export function readRecord(text, index = 0) {
  const games = splitGames(text);
  if (!Number.isInteger(index) || index < 0 || index >= games.length)
    throw new Error(`the record has ${games.length} game${games.length === 1 ? '' : 's'}; there is no game ${index + 1}`);
  const list = games.map((g, i) => ({ index: i, white: g.tags.WhiteA ?? g.tags.White ?? '?', black: g.tags.BlackA ?? g.tags.Black ?? '?', round: g.tags.Round ?? '', result: g.tags.Result ?? '*' }));
  let replay;
  try {
    replay = replayGame(games[index]);
  } catch (e) {
    throw new Error(`game ${index + 1}: ${e.message}`);
  }
  return { games: list, game: index, ...replay };
}
