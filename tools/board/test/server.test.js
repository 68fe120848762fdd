// The board server's protocol: a person's game against scripted engines, and
// every refusal as a row of one table. A refused request gets its reason,
// changes nothing, and the server goes on answering.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Client, fake, startServer } from './helpers.js';

const get = (port, url, headers = {}, method = 'GET') =>
  new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: url, headers, method }, (res) => {
      let body = '';
      res.on('data', (d) => (body += d));
      res.on('end', () => resolve({ status: res.statusCode, body, headers: res.headers }));
    });
    req.on('error', reject);
    req.end();
  });

describe('a bughouse game with a person as white on board A', () => {
  let s, c;
  // Black A waits for ever after one reply, so that after the person's second move it stays black's turn.
  const commands = { fake: fake(), 'fake-black': fake('e7e5'), 'fake-white-b': fake('e2e4', 'd2d4') };
  before(async () => {
    s = await startServer(commands);
    c = new Client(s.port);
    await c.opened;
    await c.next((m) => m.type === 'state', 5000, 0);
    const reply = await c.ask({ type: 'new', variant: 'bughouse', seats: ['person', 'fake-black', 'fake-white-b', 'fake'], baseSeconds: 60, incrementSeconds: 0 });
    assert.equal(reply.type, 'state', JSON.stringify(reply));
    await c.event('start');
  });
  after(async () => {
    c.close();
    await s.close();
  });

  test("the person's move reaches the arena, and the engine's answer comes back", async () => {
    await c.next((m) => m.type === 'heard' && m.line === 'go', 5000, 0);
    for (const [move, reason] of [['e2e5', /e2e5 is not a legal move on board A/], ['N@f3', /N@f3 is not a legal move/], ['e7e5', /not a legal move/]])
      assert.match((await c.ask({ type: 'move', seat: 0, move })).message, reason);
    c.send({ type: 'move', seat: 0, move: 'e2e4' });
    const mine = await c.event('move', (e) => e.board === 0 && e.color === 'w');
    assert.equal(mine.san, 'e4');
    const reply = await c.event('move', (e) => e.board === 0 && e.color === 'b');
    assert.equal(reply.san, 'e5');
    assert.match(reply.boards[0].fen, /^rnbqkbnr\/pppp1ppp\/8\/4p3\/4P3\/8\/PPPP1PPP\/RNBQKBNR\[\] w KQkq/);
    // Black A has no more moves in its script: from here on it is black's turn.
    c.send({ type: 'move', seat: 0, move: 'd2d4' });
    assert.equal((await c.event('move', (e) => e.move === 'd2d4')).san, 'd4');
  });

  test('a partner tell from the page reaches the partner through the arena', async () => {
    const since = c.messages.length;
    c.send({ type: 'ptell', seat: 0, text: '  sit   now ' });
    const tell = await c.next((m) => m.type === 'event' && m.event.type === 'ptell', 5000, since);
    assert.deepEqual([tell.event.from, tell.event.to, tell.event.text], [0, 3, 'sit now']);
    // The arena logs the line as it relays it, just after it reports the tell.
    const relayed = () => /fake +> ptell sit now/.test(fs.readFileSync(path.join(s.records, 'game-0001.log'), 'utf8'));
    for (let i = 0; i < 50 && !relayed(); i++) await new Promise((r) => setTimeout(r, 20));
    assert.ok(relayed(), 'the partner is sent "ptell sit now"');
  });

  const tooLong = 'x'.repeat(201);
  const REFUSALS = [
    ['not JSON', '{"type": "move", ', /not JSON/],
    ['a JSON array', '[1, 2]', /a request is a JSON object/],
    ['an unknown type', { type: 'teleport' }, /unknown request type "teleport"/],
    ['a seat out of range', { type: 'move', seat: 7, move: 'e2e4' }, /"seat" is a number from 0 to 3/],
    ['a seat that is no number', { type: 'move', seat: '0', move: 'e2e4' }, /"seat" is a number/],
    ["an engine's seat", { type: 'move', seat: 1, move: 'd7d5' }, /Black A is played by fake-black, not from the page/],
    ['a move for the side not to move', { type: 'move', seat: 0, move: 'g1f3' }, /it is not White A's turn/],
    ['a move in another notation', { type: 'move', seat: 0, move: 'Nf3' }, /in coordinates/],
    ['a tell for an engine', { type: 'ptell', seat: 2, text: 'sit' }, /White B is played by fake-white-b/],
    ['a tell too long', { type: 'ptell', seat: 0, text: tooLong }, /at most 200 characters/],
    ['a tell with control characters', { type: 'ptell', seat: 0, text: 'a\u0007b' }, /no control characters/],
    ['an empty tell', { type: 'ptell', seat: 0, text: '   ' }, /empty line/],
    ["an engine's resignation", { type: 'resign', seat: 3 }, /Black B is played by fake/],
    ['a new game while one is played', { type: 'new', variant: 'bughouse', seats: ['fake', 'fake', 'fake', 'fake'], baseSeconds: 60, incrementSeconds: 0 }, /a game is being played/],
    ['two people', { type: 'new', variant: 'crazyhouse', seats: ['person', 'person'], baseSeconds: 60, incrementSeconds: 0 }, /one person plays at a time/],
    ['an unknown engine', { type: 'new', variant: 'crazyhouse', seats: ['person', '/bin/sh'], baseSeconds: 60, incrementSeconds: 0 }, /a seat is one of fake, fake-black, fake-white-b, person/],
    ['a clock out of range', { type: 'new', variant: 'crazyhouse', seats: ['fake', 'fake'], baseSeconds: 1e9, incrementSeconds: 0 }, /"baseSeconds" is a number from 1 to 3600/],
    ['a record outside the folder', { type: 'replay', name: '../../etc/passwd' }, /no such record/],
    ['a record by absolute path', { type: 'replay', name: '/etc/passwd' }, /no such record/],
    ['a record that is not there', { type: 'replay', name: 'nothing.bpgn' }, /no record named nothing.bpgn/],
    ['a record with an illegal move', { type: 'replay', text: '1. e4 e5 2. Ke3', fileName: 'bad.pgn' }, /cannot replay bad.pgn: game 1: 2\. Ke3: not a legal move/],
    ['a record that is binary', { type: 'replay', text: '\u0000\u0001\u0002', fileName: 'x.bpgn' }, /not a text record/],
    ['a record over the size limit', { type: 'replay', text: '1. e4 '.repeat(100000), fileName: 'big.pgn' }, /at most 524288 bytes/],
  ];
  test('refusals: each request gets its reason, nothing changes, the server answers on', async () => {
    const snapshot = () => JSON.stringify({ ...s.board.match.state(), boardsAgeMs: 0 });
    const before = snapshot();
    for (const [what, request, reason] of REFUSALS) {
      const reply = await c.ask(request).catch(() => ({ type: 'no reply to ' + what }));
      assert.equal(reply.type, 'error', `${what}: ${JSON.stringify(reply)}`);
      assert.match(reply.message, reason, what);
    }
    const binary = c.messages.length;
    c.ws.send(Buffer.from([1, 2, 3]), { binary: true });
    assert.match((await c.next((m) => m.type === 'error', 5000, binary)).message, /text frames/);
    assert.equal(snapshot(), before);
    assert.equal((await c.ask({ type: 'state' })).type, 'state');
  });

  test('a frame over a megabyte closes only its own connection', async () => {
    const big = new Client(s.port);
    await big.opened;
    big.send({ type: 'ptell', seat: 0, text: 'y'.repeat(2 * 1024 * 1024) });
    assert.equal((await big.closed).code, 1009);
    assert.equal((await c.ask({ type: 'state' })).game.running, true);
  });

  test('a page of another site cannot connect, and requests for other hosts are refused', async () => {
    const foreign = new Client(s.port, { origin: 'http://example.invalid' });
    assert.equal((await foreign.closed).code, 1008);
    assert.equal((await get(s.port, '/', { host: 'attacker.invalid' })).status, 421);
    assert.equal((await get(s.port, '/records/x.bpgn', {}, 'POST')).status, 405);
  });

  test('downloads name only plain files of the record folder', async () => {
    fs.symlinkSync('/etc/passwd', path.join(s.records, 'linked.pgn'));
    for (const url of ['/records/..%2F..%2Fetc%2Fpasswd', '/records/linked.pgn', '/records/%2Fetc%2Fpasswd', '/records/engines'])
      assert.equal((await get(s.port, url)).status, 404, url);
    assert.equal((await get(s.port, '/records/%E0%A4%A')).status, 400);
    const log = await get(s.port, '/records/game-0001.log');
    assert.equal(log.status, 200);
    assert.match(log.headers['content-disposition'], /attachment; filename="game-0001.log"/);
  });

  test("resigning ends the game; the arena's records are listed and downloadable", async () => {
    const since = c.messages.length;
    c.send({ type: 'resign', seat: 0 });
    const end = await c.event('end');
    assert.equal(end.reason, 'White A resigns');
    const state = await c.next((m) => m.type === 'state' && m.game && !m.game.running, 10000, since);
    const names = state.records.map((r) => r.name);
    for (const name of ['game-0001.bpgn', 'game-0001.pgn', 'game-0001.log']) assert.ok(names.includes(name), name);
    const record = await get(s.port, '/records/game-0001.bpgn');
    assert.match(record.body, /1A\. e4 \{[\d.]+\} .*1a\. e5/s);
    assert.match(record.body, /\{White A resigns\} 0-1/);
    assert.match((await get(s.port, '/records/game-0001.pgn')).body, /\[Board "B"\]/);
    const replay = await c.ask({ type: 'replay', name: 'game-0001.bpgn' });
    assert.equal(replay.type, 'replay');
    assert.deepEqual(replay.steps.map((st) => st.label).sort(), ['1A. e4', '1B. e4', '1a. e5', '2A. d4']);
    assert.equal((await c.ask({ type: 'resign', seat: 0 })).message, 'no game is being played');
  });
});

test('a flag ends the game: the engine that never moves loses on time', async () => {
  const s = await startServer({ stall: fake('stall'), fake: fake() });
  const c = new Client(s.port);
  await c.opened;
  c.send({ type: 'new', variant: 'crazyhouse', seats: ['stall', 'fake'], baseSeconds: 2, incrementSeconds: 0 });
  const end = await c.event('end', () => true, 20000);
  assert.equal(end.reason, 'White forfeits on time');
  assert.ok(end.boards[0].clocks[0] <= 0);
  c.close();
  await s.close();
});

test('stopping a game ends it unfinished, with its record written', async () => {
  const s = await startServer({ fake: fake() });
  const c = new Client(s.port);
  await c.opened;
  c.send({ type: 'new', variant: 'crazyhouse', seats: ['fake', 'fake'], baseSeconds: 60, incrementSeconds: 0 });
  await c.event('start');
  c.send({ type: 'stop' });
  assert.equal((await c.event('end')).result, '*');
  await c.next((m) => m.type === 'state' && m.game && !m.game.running, 10000, 0);
  assert.match(fs.readFileSync(path.join(s.records, 'game-0001.pgn'), 'utf8'), /\{the game was stopped\} \*/);
  c.close();
  await s.close();
});

test('a port in use is refused with a clear reason', async () => {
  const taken = net.createServer();
  await new Promise((r) => taken.listen(0, '127.0.0.1', r));
  const port = taken.address().port;
  const { createBoardServer } = await import('../lib/server.js');
  const board = createBoardServer({ arena: '/bin/false', records: fs.mkdtempSync('/tmp/board-port-'), commands: {}, page: '/nonexistent' });
  await assert.rejects(board.listen(port), new RegExp(`port ${port} on 127.0.0.1 is taken by another program; choose another with --port`));
  taken.close();
});
