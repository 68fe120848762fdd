// One game on the board server: vantrel-arena referees it (rules, clocks,
// flags, records) and reports every event on a pipe; a person's seat is an
// engine the arena starts like any other (seat.js), linked back to this
// server by a local socket that only this game's seats know the token of.
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import { EventEmitter } from 'node:events';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { parseFen } from 'chessops/fen';
import { Crazyhouse } from 'chessops/variant';
import { parseUci } from 'chessops/util';

const SEAT_PROGRAM = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'seat.js');
export const SEAT_NAMES = ['White A', 'Black A', 'White B', 'Black B'];

// The arena's engine order for round 1: engines 1 and 2 are partners (white A,
// black B), 3 and 4 the others (black A, white B). Index: seat; value: engine.
const ENGINE_OF_SEAT = { bughouse: [0, 2, 3, 1], crazyhouse: [0, 1] };

const quote = (word) => (/^[A-Za-z0-9_./=:+-]+$/.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`);

// The position of a board as chessops reads it, or null for one it cannot.
export function positionOf(fen) {
  const setup = parseFen(fen);
  if (setup.isErr) return null;
  const pos = Crazyhouse.fromSetup(setup.value, { ignoreImpossibleCheck: true });
  return pos.isOk ? pos.value : null;
}

export class Match extends EventEmitter {
  // options: arena, records (folder), base (file name without extension),
  // variant, seats (keys), commands (key -> command line), baseSeconds, incrementSeconds.
  constructor(options) {
    super();
    this.options = options;
    this.variant = options.variant;
    this.seatKeys = options.seats;
    this.count = this.variant === 'bughouse' ? 4 : 2;
    this.names = this.nameSeats();
    this.boards = [];
    this.moves = [];
    this.chat = [];
    this.heard = this.seatKeys.map(() => []);
    this.result = null;
    this.reason = '';
    this.running = false;
    this.links = new Map();
    this.token = crypto.randomBytes(16).toString('hex');
    this.output = [];
    const ext = this.variant === 'bughouse' ? 'bpgn' : 'pgn';
    this.files = { record: `${options.base}.${ext}`, log: `${options.base}.log` };
    if (this.variant === 'bughouse') this.files.boards = `${options.base}.pgn`;
  }

  nameSeats() {
    return this.seatKeys.map((key, i) => {
      if (key === 'person') return 'Person';
      const same = this.seatKeys.filter((k) => k === key).length;
      return same > 1 ? `${key}-${i + 1}` : key;
    });
  }

  isPerson(seat) {
    return this.seatKeys[seat] === 'person';
  }

  async start() {
    const { arena, records } = this.options;
    const people = this.seatKeys.map((k, i) => (k === 'person' ? i : -1)).filter((i) => i >= 0);
    if (people.length) await this.openSeatLink();
    const order = ENGINE_OF_SEAT[this.variant];
    const engines = [];
    this.seatKeys.forEach((key, seat) => {
      engines[order[seat]] = {
        name: this.names[seat],
        command: key === 'person'
          ? [process.execPath, SEAT_PROGRAM, this.socketPath, this.token, String(seat)].map(quote).join(' ')
          : this.options.commands[key],
      };
    });
    const args = [
      ...(this.variant === 'bughouse' ? ['--bughouse', '--board-pgn', path.join(records, this.files.boards)] : []),
      '--games', '1',
      '--time', `${this.options.baseSeconds}+${this.options.incrementSeconds}`,
      '--pgn', path.join(records, this.files.record),
      '--log', path.join(records, this.files.log),
      '--workdir', path.join(records, 'engines'),
      '--events', '/dev/fd/3',
      ...engines.flatMap((e) => ['--name', e.name]),
      ...engines.map((e) => e.command),
    ];
    this.running = true;
    // A group of its own: Ctrl-C at the server's terminal must not reach the
    // arena too, which would take a second signal as "end now, unrecorded".
    this.child = spawn(arena, args, { cwd: records, stdio: ['ignore', 'pipe', 'pipe', 'pipe'], detached: true });
    this.child.on('error', (e) => this.stopped(`cannot start the arena: ${e.message}`));
    for (const stream of [this.child.stdout, this.child.stderr])
      if (stream) readline.createInterface({ input: stream }).on('line', (l) => this.output.push(l.slice(0, 500)) > 20 && this.output.shift());
    if (this.child.stdio[3]) readline.createInterface({ input: this.child.stdio[3] }).on('line', (l) => this.onEvent(l));
    this.child.on('close', (code) => this.stopped(code === 0 ? '' : `the arena ended with status ${code}: ${this.output.slice(-3).join(' / ')}`));
  }

  // A socket in a folder of its own that only this user can enter.
  openSeatLink() {
    this.linkDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vantrel-board-'));
    this.socketPath = path.join(this.linkDir, 'seat.sock');
    this.linkServer = net.createServer((socket) => this.onSeatConnection(socket));
    return new Promise((resolve, reject) => {
      this.linkServer.once('error', reject);
      this.linkServer.listen(this.socketPath, resolve);
    });
  }

  onSeatConnection(socket) {
    socket.setEncoding('utf8');
    let seat = null;
    readline.createInterface({ input: socket }).on('line', (line) => {
      if (seat === null) {
        const [word, token, n] = line.split(' ');
        const s = Number(n);
        if (word !== 'hello' || token !== this.token || !this.isPerson(s) || this.links.has(s)) return socket.destroy();
        seat = s;
        this.links.set(seat, socket);
        return;
      }
      const heard = this.heard[seat];
      heard.push(line.slice(0, 300));
      if (heard.length > 200) heard.shift();
      this.emit('heard', seat, line);
    });
    socket.on('error', () => {});
  }

  onEvent(line) {
    let e;
    try {
      e = JSON.parse(line);
    } catch {
      return;
    }
    if (e.boards) {
      this.boards = e.boards;
      this.boardsAt = Date.now();
    }
    if (e.type === 'move') this.moves.push({ board: e.board, color: e.color, number: e.number, move: e.move, san: e.san });
    if (e.type === 'ptell') this.chat.push({ from: e.from, to: e.to, text: e.text });
    if (e.type === 'end') {
      this.result = e.result;
      this.reason = e.reason;
    }
    this.emit('event', e);
  }

  stopped(error) {
    if (!this.running) return;
    this.running = false;
    if (!this.result) {
      this.result = '*';
      this.reason = error || 'stopped';
    }
    for (const s of this.links.values()) s.destroy();
    if (this.linkServer) this.linkServer.close();
    if (this.linkDir) fs.rmSync(this.linkDir, { recursive: true, force: true });
    this.emit('over');
  }

  // What the person's seat may do now; an error text when it may not.
  personSeat(seat) {
    if (!this.running || this.result) return 'no game is being played';
    if (seat >= this.count) return `this game has seats 0 to ${this.count - 1}`;
    if (!this.isPerson(seat)) return `${SEAT_NAMES[seat]} is played by ${this.names[seat]}, not from the page`;
    if (!this.links.has(seat)) return 'the seat is not connected to the arena yet';
    return null;
  }

  move(seat, move) {
    const refused = this.personSeat(seat);
    if (refused) return refused;
    const board = Math.floor(seat / 2), color = seat % 2 ? 'black' : 'white';
    if (!this.boards[board]) return 'the game has not started';
    const pos = positionOf(this.boards[board].fen);
    if (!pos) return 'the board cannot be read';
    if (pos.turn !== color) return `it is not ${SEAT_NAMES[seat]}'s turn`;
    const m = parseUci(move);
    if (!m || !pos.isLegal(m)) return `${move} is not a legal move on board ${'AB'[board]}`;
    // chessops also takes castling as the king's move onto its rook; the arena does not.
    if ('from' in m && pos.board.get(m.from)?.role === 'king' && pos.board.get(m.to)?.color === color)
      return `castling is written as the king's two-square step (${move.slice(0, 2)}${move[2] > move[0] ? 'g' : 'c'}${move[1]})`;
    this.links.get(seat).write(`move ${move}\n`);
    return null;
  }

  tell(seat, text) {
    const refused = this.personSeat(seat);
    if (refused) return refused;
    if (this.variant !== 'bughouse') return 'crazyhouse has no partner';
    this.links.get(seat).write(`tellics ptell ${text}\n`);
    return null;
  }

  resign(seat) {
    const refused = this.personSeat(seat);
    if (refused) return refused;
    this.links.get(seat).write('resign\n');
    return null;
  }

  // The arena ends its engines when it ends; the game is not recorded.
  stop() {
    if (this.child && this.running) this.child.kill('SIGTERM');
  }

  state() {
    return {
      variant: this.variant, seats: this.seatKeys, names: this.names, baseMs: this.options.baseSeconds * 1000,
      incrementMs: this.options.incrementSeconds * 1000, boards: this.boards,
      // A page that comes in during a game runs the clocks on from here.
      boardsAgeMs: this.boardsAt ? Date.now() - this.boardsAt : 0, moves: this.moves, chat: this.chat,
      result: this.result, reason: this.reason, running: this.running, files: this.files,
    };
  }
}
