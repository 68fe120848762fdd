// A board server on a free port with scripted engines, and a WebSocket
// client that waits for the replies and events a test asks for.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';
import { createBoardServer } from '../lib/server.js';

const here = path.dirname(fileURLToPath(import.meta.url));
export const TOP = path.join(here, '..', '..', '..');
export const ARENA = process.env.VANTREL_ARENA ?? path.join(TOP, 'build', 'vantrel-arena');
export const ENGINE = process.env.VANTREL_ENGINE ?? path.join(TOP, 'build', 'vantrel');
const FAKE = path.join(TOP, 'tests', 'data', 'fake-engine');

// An engine that plays the given moves in turn and then waits for ever.
export const fake = (...plays) => ['bash', FAKE, ...[...plays, 'wait:never'].map((w) => `'${w}'`)].join(' ');

export async function startServer(commands, page = path.join(here, '..', 'dist')) {
  const records = fs.mkdtempSync(path.join(os.tmpdir(), 'board-test-'));
  const board = createBoardServer({ arena: ARENA, records, commands, page });
  const port = await board.listen(0);
  return { board, port, records, async close() { await board.close(); fs.rmSync(records, { recursive: true, force: true }); } };
}

export class Client {
  constructor(port, headers = {}) {
    this.messages = [];
    this.waiters = [];
    this.ws = new WebSocket(`ws://127.0.0.1:${port}/`, { headers });
    this.ws.on('message', (d) => {
      const m = JSON.parse(d.toString());
      this.messages.push(m);
      this.waiters = this.waiters.filter((w) => !(w.test(m) && (w.resolve(m), true)));
    });
    this.closed = new Promise((r) => this.ws.on('close', (code, reason) => r({ code, reason: reason.toString() })));
    this.opened = new Promise((r, j) => (this.ws.once('open', r), this.ws.once('error', j)));
  }
  // The first message from now on (or already seen, with since) that passes test.
  next(test, ms = 15000, since = this.messages.length) {
    const seen = this.messages.slice(since).find(test);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('no such message in time')), ms);
      this.waiters.push({ test, resolve: (m) => (clearTimeout(timer), resolve(m)) });
    });
  }
  send(msg) {
    this.ws.send(typeof msg === 'string' ? msg : JSON.stringify(msg));
  }
  async ask(msg) {
    const since = this.messages.length;
    this.send(msg);
    return this.next((m) => m.type === 'error' || m.type === 'state' || m.type === 'replay', 5000, since);
  }
  event(type, extra = () => true, ms) {
    return this.next((m) => m.type === 'event' && m.event.type === type && extra(m.event), ms, 0).then((m) => m.event);
  }
  close() {
    this.ws.close();
  }
}
