// The board server: one page, its WebSocket, the record folder. It listens on
// the loopback address only and answers only requests addressed to it there.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { WebSocketServer } from 'ws';
import { readRecord, MAX_RECORD_BYTES } from './bpgn.js';
import { Match } from './match.js';
import { check, MAX_FRAME_BYTES } from './protocol.js';
import { listRecords, nextGameName, recordPath } from './records.js';

const PAGE_FILES = { '/': ['index.html', 'text/html'], '/app.js': ['app.js', 'text/javascript'], '/app.css': ['app.css', 'text/css'] };
export const HOST = '127.0.0.1';

// Engines a seat may take: the engine in both styles, and whatever else is installed.
export function engineCommands(engine) {
  const commands = { vantrel: `${engine} -style strong`, 'vantrel-classic': engine };
  for (const [key, file] of [['sjeng', '/usr/games/sjeng'], ['fairy-stockfish', '/usr/games/fairy-stockfish']])
    if (fs.existsSync(file)) commands[key] = file;
  return commands;
}

// options: arena, engine (or commands), records, page (the built page's folder).
export function createBoardServer(options) {
  fs.mkdirSync(options.records, { recursive: true });
  const commands = options.commands ?? engineCommands(options.engine);
  const seatChoices = [...Object.keys(commands), 'person'];
  const page = {};
  for (const [url, [file, type]] of Object.entries(PAGE_FILES)) {
    const full = path.join(options.page, file);
    if (fs.existsSync(full)) page[url] = { body: fs.readFileSync(full), type };
  }
  let match = null;
  let port = 0;

  // A page elsewhere cannot reach us through a name that resolves here.
  const ownHost = (host) => host === `${HOST}:${port}` || host === `localhost:${port}`;

  const server = http.createServer((req, res) => {
    const fail = (status, text) => {
      res.writeHead(status, { 'content-type': 'text/plain; charset=utf-8' });
      res.end(text + '\n');
    };
    try {
      serve(req, res, fail);
    } catch (e) {
      // A request we cannot read (a broken %-escape, say) must not take the server down.
      if (!res.headersSent) fail(400, `bad request: ${e.message}`);
    }
  });

  function serve(req, res, fail) {
    if (!ownHost(req.headers.host)) return fail(421, 'this server answers only as 127.0.0.1 or localhost');
    if (req.method !== 'GET' && req.method !== 'HEAD') return fail(405, 'only GET');
    const url = new URL(req.url, `http://${req.headers.host}`);
    const file = page[url.pathname];
    if (file) {
      res.writeHead(200, { 'content-type': `${file.type}; charset=utf-8`, 'cache-control': 'no-store' });
      return res.end(file.body);
    }
    if (url.pathname.startsWith('/records/')) {
      const found = recordPath(options.records, decodeURIComponent(url.pathname.slice('/records/'.length)));
      if (found.error) return fail(404, found.error);
      res.writeHead(200, {
        'content-type': 'text/plain; charset=utf-8',
        'content-disposition': `attachment; filename="${path.basename(found.path)}"`,
      });
      return fs.createReadStream(found.path).on('error', () => res.destroy()).pipe(res);
    }
    fail(404, 'not found');
  }

  const wss = new WebSocketServer({ server, maxPayload: MAX_FRAME_BYTES });
  // The server's own errors (a taken port) reach listen()'s caller; ws repeats them here.
  wss.on('error', () => {});
  const broadcast = (msg) => {
    const text = JSON.stringify(msg);
    for (const client of wss.clients) if (client.readyState === 1) client.send(text);
  };
  const stateMessage = () => ({ type: 'state', game: match ? match.state() : null, records: listRecords(options.records), seatChoices });

  function startMatch(msg) {
    if (match && match.running && !match.result) return 'a game is being played: resign or stop it first';
    // A decided game is over for the person at once, though the arena still lets its engines quit.
    if (match && match.running) {
      if (match.next) return 'a new game is already waiting for the last one to be recorded';
      match.next = msg;
      match.once('over', () => startMatch(msg));
      return null;
    }
    const base = nextGameName(options.records);
    const m = new Match({ arena: options.arena, records: options.records, base, commands, ...msg });
    match = m;
    m.on('event', (event) => broadcast({ type: 'event', event }));
    m.on('heard', (seat, line) => broadcast({ type: 'heard', seat, line }));
    m.on('over', () => broadcast(stateMessage()));
    m.start().then(() => broadcast(stateMessage()), (e) => {
      m.stopped(`cannot open the seat link: ${e.message}`);
    });
    return null;
  }

  function replay(msg) {
    let text;
    if (msg.name !== undefined) {
      const found = recordPath(options.records, msg.name);
      if (found.error) return { error: found.error };
      if (fs.statSync(found.path).size > MAX_RECORD_BYTES) return { error: `${msg.name} is larger than ${MAX_RECORD_BYTES} bytes` };
      text = fs.readFileSync(found.path, 'utf8');
    } else text = msg.text;
    try {
      return { replay: { ...readRecord(text, msg.game), source: msg.name ?? msg.fileName } };
    } catch (e) {
      return { error: `cannot replay ${msg.name ?? msg.fileName}: ${e.message}` };
    }
  }

  function answer(raw) {
    const { msg, error } = check(raw, seatChoices);
    if (error) return { type: 'error', message: error };
    const refuse = (message) => (message ? { type: 'error', message, about: msg.type } : null);
    switch (msg.type) {
      case 'state':
      case 'records':
        return stateMessage();
      case 'new':
        return refuse(startMatch(msg)) ?? stateMessage();
      case 'stop':
        if (!match || !match.running) return refuse('no game is being played');
        match.stop();
        return null;
      case 'move':
        return refuse(match ? match.move(msg.seat, msg.move) : 'no game is being played');
      case 'ptell':
        return refuse(match ? match.tell(msg.seat, msg.text) : 'no game is being played');
      case 'resign':
        return refuse(match ? match.resign(msg.seat) : 'no game is being played');
      case 'replay': {
        const r = replay(msg);
        return r.error ? refuse(r.error) : { type: 'replay', ...r.replay };
      }
    }
    return null;
  }

  wss.on('connection', (ws, req) => {
    const origin = req.headers.origin;
    if (!ownHost(req.headers.host) || (origin !== undefined && !ownHost(origin.replace(/^http:\/\//, '')))) {
      ws.close(1008, 'only pages of this server may connect');
      return;
    }
    ws.on('error', () => {});
    ws.on('message', (data, isBinary) => {
      let reply;
      try {
        reply = isBinary ? { type: 'error', message: 'requests are text frames' } : answer(data.toString('utf8'));
      } catch (e) {
        // A fault of ours must not take the server down with the request.
        reply = { type: 'error', message: `internal error: ${e.message}` };
      }
      if (reply) ws.send(JSON.stringify(reply));
    });
    ws.send(JSON.stringify(stateMessage()));
  });

  return {
    server,
    get match() {
      return match;
    },
    listen(wanted) {
      return new Promise((resolve, reject) => {
        server.once('error', (e) => {
          if (e.code === 'EADDRINUSE') reject(new Error(`port ${wanted} on ${HOST} is taken by another program; choose another with --port`));
          else if (e.code === 'EACCES') reject(new Error(`port ${wanted} needs privileges this user lacks; choose one above 1023 with --port`));
          else reject(e);
        });
        server.listen(wanted, HOST, () => {
          port = server.address().port;
          resolve(port);
        });
      });
    },
    async close() {
      if (match && match.running) {
        const over = new Promise((r) => match.once('over', r));
        match.stop();
        await over;
      }
      for (const c of wss.clients) c.terminate();
      await new Promise((r) => wss.close(r));
      await new Promise((r) => server.close(r));
    },
  };
}
