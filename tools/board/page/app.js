// The page: both boards with their hands and clocks, the partner chat, the
// person's seat, records and replays. The server and the arena behind it
// decide everything; the page only refuses what could not be legal.
import { Chessground } from 'chessground';
import { parseFen } from 'chessops/fen';
import { Crazyhouse } from 'chessops/variant';
import { chessgroundDests } from 'chessops/compat';
import { parseSquare } from 'chessops/util';

const SEAT_NAMES = ['White A', 'Black A', 'White B', 'Black B'];
const ROLES = ['queen', 'rook', 'bishop', 'knight', 'pawn'];
const LETTER = { queen: 'Q', rook: 'R', bishop: 'B', knight: 'N', pawn: 'P' };
const TELL_WORDS = ['sit', 'go', 'fast', 'sitting', 'cancel', 'help'];
const MAX_UPLOAD = 512 * 1024;
const $ = (id) => document.getElementById(id);

let socket;
let game = null;       // the server's state of the game on the page
let seatChoices = [];
let replay = null;     // a record being stepped through, with its step
let views = [];        // per board: { cg, el, pockets, clocks }
let clockBase = [];    // per board: clocks and when they were read
let dropRole = null;   // a hand piece chosen by click, dropped on the next square clicked
let replayAsked = null; // the last replay request, asked again for another game of the record

function connect() {
  socket = new WebSocket(`ws://${location.host}/`);
  socket.onopen = () => send({ type: 'state' });
  socket.onmessage = (m) => receive(JSON.parse(m.data));
  socket.onclose = (e) => {
    status(e.code === 1009 ? 'the last request was too large; reconnecting…' : 'disconnected; reconnecting…');
    setTimeout(connect, 1000);
  };
}

function send(msg) {
  if (socket.readyState === 1) socket.send(JSON.stringify(msg));
}

function status(text) {
  $('status').textContent = text;
}

function showError(text) {
  $('error').textContent = text;
  clearTimeout(showError.timer);
  showError.timer = setTimeout(() => ($('error').textContent = ''), 6000);
}

function receive(msg) {
  if (msg.type === 'error') return showError(msg.message);
  if (msg.type === 'state') {
    seatChoices = msg.seatChoices;
    renderSeatChoices();
    renderRecords(msg.records);
    setGame(msg.game);
  } else if (msg.type === 'event') {
    applyEvent(msg.event);
  } else if (msg.type === 'replay') {
    startReplay(msg);
  }
}

// ---- live game

function personSeat() {
  return game ? game.seats.indexOf('person') : -1;
}

function setGame(g) {
  const fresh = !game || !g || g.files?.record !== game.files?.record || g.variant !== game.variant;
  game = g;
  if (game?.boards?.length) clockBase = game.boards.map((b) => ({ clocks: b.clocks, at: performance.now() - game.boardsAgeMs }));
  if (!game) {
    if (!replay) buildBoards(1);
    return render();
  }
  if (fresh && !replay) buildBoards(game.variant === 'bughouse' ? 2 : 1);
  render();
}

function applyEvent(e) {
  if (!game) return;
  if (e.boards) game.boards = e.boards;
  if (e.type === 'start') game.started = true;
  if (e.type === 'move') game.moves.push({ board: e.board, color: e.color, number: e.number, move: e.move, san: e.san });
  if (e.type === 'ptell') game.chat.push({ from: e.from, to: e.to, text: e.text });
  if (e.type === 'end') {
    game.result = e.result;
    game.reason = e.reason;
  }
  if (e.boards) clockBase = e.boards.map((b) => ({ clocks: b.clocks, at: performance.now() }));
  render();
}

// Board A is seen from the person's side when the person plays there; the
// partner's board is seen from the other side, as the two sit across.
function orientations(count) {
  const seat = personSeat();
  const a = seat === 1 || seat === 2 ? 'black' : 'white';
  return count === 2 ? [a, a === 'white' ? 'black' : 'white'] : [seat === 1 ? 'black' : 'white'];
}

function buildBoards(count) {
  const host = $('boards');
  for (const v of views) v.cg.destroy();
  host.replaceChildren();
  views = [];
  const orient = orientations(count);
  for (let b = 0; b < count; b++) {
    const panel = document.createElement('div');
    panel.className = 'board-panel';
    panel.dataset.board = 'AB'[b];
    panel.innerHTML = `<div class="player top"><span class="name"></span><span class="clock"></span></div>
      <div class="cg-wrap pocket top"></div><div class="board-holder"><div class="cg-board-wrap"></div></div>
      <div class="cg-wrap pocket bottom"></div><div class="player bottom"><span class="name"></span><span class="clock"></span></div>`;
    host.append(panel);
    const cg = Chessground(panel.querySelector('.cg-board-wrap'), {
      orientation: orient[b],
      movable: { free: false, color: undefined, events: { after: (o, d) => boardMove(b, o, d), afterNewPiece: (role, key) => drop(b, role, key) } },
      premovable: { enabled: false },
      predroppable: { enabled: false },
      draggable: { showGhost: true },
      events: { select: (key) => dropRole && drop(b, dropRole, key) },
    });
    views.push({ cg, panel, orientation: orient[b] });
  }
}

function positionOf(fen) {
  const setup = parseFen(fen);
  if (setup.isErr) return null;
  const pos = Crazyhouse.fromSetup(setup.value, { ignoreImpossibleCheck: true });
  return pos.isOk ? pos.value : null;
}

function myBoard(b) {
  const seat = personSeat();
  return seat >= 0 && Math.floor(seat / 2) === b && game && !game.result && game.running;
}

function myColor() {
  return personSeat() % 2 ? 'black' : 'white';
}

function boardMove(b, orig, dest) {
  const pos = positionOf(game.boards[b].fen);
  let move = orig + dest;
  const piece = pos.board.get(parseSquare(orig));
  // The arena takes castling as the king's two-square step.
  if (piece?.role === 'king' && pos.board.get(parseSquare(dest))?.color === piece.color) {
    move = orig + (dest[0] > orig[0] ? 'g' : 'c') + dest[1];
  }
  if (piece?.role === 'pawn' && (dest[1] === '8' || dest[1] === '1')) return askPromotion(b, move);
  sendMove(b, move);
}

function askPromotion(b, move) {
  const box = $('promotion');
  box.hidden = false;
  box.replaceChildren('Promote to: ');
  for (const role of ['queen', 'rook', 'bishop', 'knight']) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = role;
    button.dataset.role = role;
    button.onclick = () => {
      box.hidden = true;
      sendMove(b, move + LETTER[role].toLowerCase());
    };
    box.append(button);
  }
}

function sendMove(b, move) {
  send({ type: 'move', seat: personSeat(), move });
  // Until the arena's move event comes, the board shows the move without any further ones.
  views[b].cg.set({ movable: { dests: new Map() } });
}

function drop(b, role, key) {
  dropRole = null;
  renderPockets();
  if (!myBoard(b)) return render();
  const pos = positionOf(game.boards[b].fen);
  const move = { role, to: parseSquare(key) };
  if (!pos || pos.turn !== myColor() || !pos.isLegal(move)) {
    showError(`${LETTER[role]}@${key} is not a legal drop now`);
    return render();
  }
  sendMove(b, `${LETTER[role]}@${key}`);
}

function render() {
  if (replay) return renderReplay();
  const count = views.length;
  $('game-buttons').hidden = !game || !game.running;
  $('resign').hidden = personSeat() < 0;
  for (let b = 0; b < count; b++) {
    const v = views[b];
    const state = game?.boards?.[b];
    const fen = state?.fen ?? 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1';
    const pos = positionOf(fen);
    const last = game ? [...game.moves].reverse().find((m) => m.board === b) : null;
    const mine = myBoard(b) && pos && pos.turn === myColor();
    v.cg.set({
      fen: fen.split(/[\s[]/)[0],
      turnColor: pos ? pos.turn : 'white',
      lastMove: last ? lastMoveKeys(last.move) : undefined,
      check: pos ? pos.isCheck() : false,
      movable: { color: myBoard(b) ? myColor() : undefined, dests: mine ? chessgroundDests(pos) : new Map() },
    });
    v.pos = pos;
  }
  renderPockets();
  renderPlayers();
  // Crazyhouse has no partner to talk to.
  $('chat-box').hidden = game?.variant === 'crazyhouse';
  renderChat();
  renderMoves(game?.moves ?? []);
  renderStatus();
}

function lastMoveKeys(move) {
  return move.includes('@') ? [move.slice(2, 4)] : [move.slice(0, 2), move.slice(2, 4)];
}

function seatOf(b, color) {
  return b * 2 + (color === 'white' ? 0 : 1);
}

function renderPockets() {
  views.forEach((v, b) => {
    const pos = v.pos;
    for (const where of ['top', 'bottom']) {
      const color = (where === 'bottom') === (v.orientation === 'white') ? 'white' : 'black';
      const el = v.panel.querySelector(`.pocket.${where}`);
      el.replaceChildren();
      el.dataset.color = color;
      const usable = !replay && myBoard(b) && color === myColor();
      for (const role of ROLES) {
        const n = pos?.pockets?.[color]?.[role] ?? 0;
        const slot = document.createElement('div');
        slot.className = `pocket-slot${n ? '' : ' empty'}${usable && dropRole === role ? ' chosen' : ''}`;
        slot.dataset.role = role;
        slot.dataset.count = n;
        slot.innerHTML = `<piece class="${role} ${color}"></piece>${n > 1 ? `<span class="count">${n}</span>` : ''}`;
        if (usable && n > 0) {
          const start = (e) => {
            if (e.button !== undefined && e.button !== 0) return;
            dropRole = role;
            renderPocketChoice();
            v.cg.dragNewPiece({ color, role }, e);
            e.preventDefault();
          };
          slot.addEventListener('mousedown', start);
          slot.addEventListener('touchstart', start, { passive: false });
        }
        el.append(slot);
      }
    }
  });
}

function renderPocketChoice() {
  for (const el of document.querySelectorAll('.pocket-slot')) el.classList.toggle('chosen', el.dataset.role === dropRole && el.closest('.pocket').dataset.color === myColor());
}

function clockText(ms) {
  if (ms === null || ms === undefined) return '';
  const t = Math.max(0, ms);
  const s = t < 10000 ? (t / 1000).toFixed(1) : String(Math.floor(t / 1000) % 60).padStart(2, '0');
  return t < 10000 ? s : `${Math.floor(t / 60000)}:${s}`;
}

function liveClock(b, color) {
  const base = clockBase[b];
  const i = color === 'white' ? 0 : 1;
  if (!base) return game ? game.baseMs : null;
  let ms = base.clocks[i];
  const running = game && game.running && !game.result && views[b]?.pos?.turn === color;
  if (running) ms -= performance.now() - base.at;
  return ms;
}

function renderPlayers() {
  views.forEach((v, b) => {
    for (const where of ['top', 'bottom']) {
      const color = (where === 'bottom') === (v.orientation === 'white') ? 'white' : 'black';
      const el = v.panel.querySelector(`.player.${where}`);
      const seat = seatOf(b, color);
      const names = replay ? replay.names : game?.names;
      el.querySelector('.name').textContent = `${SEAT_NAMES[seat].replace(views.length === 1 ? / A$/ : /$^/, '')}: ${names?.[seat] ?? ''}`;
      const ms = replay ? replay.steps[replay.at]?.clocks?.[b]?.[color === 'white' ? 0 : 1] ?? replay.baseMs : liveClock(b, color);
      const clock = el.querySelector('.clock');
      clock.textContent = clockText(ms);
      const turn = replay ? positionOf(replayFens()[b])?.turn : v.pos?.turn;
      clock.classList.toggle('running', turn === color && (replay ? true : !!game?.running && !game?.result));
      el.classList.toggle('to-move', turn === color);
      el.classList.toggle('flagged', !replay && ms !== null && ms <= 0);
    }
  });
}

function renderChat() {
  const list = $('chat');
  const seat = personSeat();
  const chat = replay ? [] : game?.chat ?? [];
  // A person sees the tells of their own team, as on a server.
  const shown = chat.filter((c) => seat < 0 || c.from === seat || c.to === seat);
  if (list.childElementCount === shown.length && list.dataset.game === game?.files?.record) return;
  list.dataset.game = game?.files?.record ?? '';
  list.replaceChildren(...shown.map((c) => {
    const li = document.createElement('li');
    const names = game.names;
    li.textContent = `${names[c.from]} (${SEAT_NAMES[c.from]}) to ${names[c.to]}: ${c.text}`;
    li.className = c.from === seat ? 'mine' : '';
    return li;
  }));
  list.scrollTop = list.scrollHeight;
  const canTell = !replay && seat >= 0 && game?.variant === 'bughouse' && game.running && !game.result;
  for (const el of document.querySelectorAll('#tell-words button, #tell-form button, #tell')) el.disabled = !canTell;
}

// A replay lists the whole game and marks the move the boards show.
function renderMoves(moves, upTo = moves.length) {
  const list = $('moves');
  list.replaceChildren(...moves.map((m, i) => {
    const li = document.createElement('li');
    if (i >= upTo) li.className = 'later';
    if (i === upTo - 1 && replay) li.className = 'current';
    li.textContent = m.label ?? `${m.number}${views.length > 1 ? (m.color === 'white' || m.color === 'w' ? 'AB'[m.board] : 'ab'[m.board]) : ''}${views.length > 1 || m.color === 'w' ? '.' : '...'} ${m.san}`;
    return li;
  }));
  const current = list.querySelector('.current');
  list.scrollTop = current ? current.offsetTop - list.clientHeight / 2 : list.scrollHeight;
}

function renderStatus() {
  if (!game) return status('No game yet: choose the seats and start one.');
  if (game.result) return status(`Game over: ${game.result} (${game.reason})`);
  if (!game.running) return status('The game has ended.');
  const turns = views.map((v, b) => `${views.length > 1 ? 'Board ' + 'AB'[b] + ': ' : ''}${v.pos?.turn ?? '?'} to move`).join('; ').replace(/^./, (c) => c.toUpperCase());
  const seat = personSeat();
  const seatName = views.length > 1 ? SEAT_NAMES[seat] : SEAT_NAMES[seat]?.replace(/ A$/, '');
  status(`${seat >= 0 ? `You play ${seatName}. ` : 'Watching. '}${turns}`);
}

// ---- new game, records, replay

function renderSeatChoices() {
  const host = $('seat-choices');
  const variant = $('variant').value;
  const count = variant === 'bughouse' ? 4 : 2;
  if (host.childElementCount === count && host.dataset.choices === seatChoices.join()) return;
  host.dataset.choices = seatChoices.join();
  host.replaceChildren();
  for (let s = 0; s < count; s++) {
    const label = document.createElement('label');
    label.textContent = `${SEAT_NAMES[s].replace(count === 2 ? / A$/ : /$^/, '')} `;
    const select = document.createElement('select');
    select.id = `seat-${s}`;
    for (const c of seatChoices) select.append(new Option(c === 'person' ? 'you' : c, c));
    select.value = s === 0 ? 'person' : 'vantrel';
    label.append(select);
    host.append(label);
  }
}

function renderRecords(records) {
  const list = $('records');
  list.replaceChildren(...records.slice(0, 30).map((r) => {
    const li = document.createElement('li');
    const a = document.createElement('a');
    a.href = `/records/${encodeURIComponent(r.name)}`;
    a.textContent = r.name;
    a.setAttribute('download', r.name);
    li.append(a);
    if (!r.name.endsWith('.log')) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = 'replay';
      b.dataset.record = r.name;
      b.onclick = () => askReplay({ type: 'replay', name: r.name, game: 0 });
      li.append(' ', b);
    }
    return li;
  }));
}

function askReplay(request) {
  replayAsked = request;
  send(request);
}

function startReplay(msg) {
  const count = msg.variant === 'bughouse' ? 2 : 1;
  replay = { ...msg, at: msg.steps.length - 1 };
  buildBoards(count);
  $('replay-controls').hidden = false;
  const select = $('r-game');
  select.replaceChildren(...msg.games.map((g) => new Option(`${g.index + 1}. ${g.white} – ${g.black} ${g.result}`, g.index)));
  select.value = msg.game;
  select.hidden = msg.games.length < 2;
  renderReplay();
}

function replayFens() {
  const step = replay.steps[replay.at];
  const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1';
  return step ? step.fens : replay.variant === 'bughouse' ? [start, start] : [start];
}

function renderReplay() {
  const fens = replayFens();
  views.forEach((v, b) => {
    const pos = positionOf(fens[b]);
    let last;
    for (let i = replay.at; i >= 0; i--) if (replay.steps[i].board === b) { last = replay.steps[i].move; break; }
    v.cg.set({
      fen: fens[b].split(/[\s[]/)[0], turnColor: pos?.turn, check: pos?.isCheck() ?? false,
      lastMove: last ? (last.drop ? [last.to] : [last.from, last.to]) : undefined,
      movable: { color: undefined, dests: new Map() },
    });
    v.pos = pos;
  });
  renderPockets();
  renderPlayers();
  renderMoves(replay.steps, replay.at + 1);
  $('r-where').textContent = `${replay.at + 1} / ${replay.steps.length}${replay.at >= 0 ? ': ' + replay.steps[replay.at].label : ''}`;
  const end = replay.at === replay.steps.length - 1 ? ` — ${replay.result} ${replay.reason}` : '';
  status(`Replay of ${replay.source}${end}`);
  $('chat').replaceChildren();
}

function step(to) {
  if (!replay) return;
  replay.at = Math.max(-1, Math.min(replay.steps.length - 1, to));
  renderReplay();
}

function leaveReplay() {
  replay = null;
  $('replay-controls').hidden = true;
  buildBoards(game ? (game.variant === 'bughouse' ? 2 : 1) : 1);
  $('chat').dataset.game = '-';
  render();
}

function wire() {
  $('variant').onchange = renderSeatChoices;
  $('new-form').onsubmit = (e) => {
    e.preventDefault();
    const variant = $('variant').value;
    const seats = [...$('seat-choices').querySelectorAll('select')].map((s) => s.value);
    if (replay) leaveReplay();
    send({ type: 'new', variant, seats, baseSeconds: Math.round(Number($('base').value) * 60), incrementSeconds: Number($('inc').value) });
  };
  $('resign').onclick = () => send({ type: 'resign', seat: personSeat() });
  $('stop').onclick = () => send({ type: 'stop' });
  for (const word of TELL_WORDS) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = word;
    b.dataset.word = word;
    b.onclick = () => send({ type: 'ptell', seat: personSeat(), text: word });
    $('tell-words').append(b);
  }
  $('tell-form').onsubmit = (e) => {
    e.preventDefault();
    const text = $('tell').value.trim();
    if (text) send({ type: 'ptell', seat: personSeat(), text });
    $('tell').value = '';
  };
  $('upload').onchange = async () => {
    const file = $('upload').files[0];
    if (!file) return;
    if (file.size > MAX_UPLOAD) return showError(`${file.name} is larger than ${MAX_UPLOAD} bytes`);
    askReplay({ type: 'replay', text: await file.text(), fileName: file.name, game: 0 });
    $('upload').value = '';
  };
  $('r-first').onclick = () => step(-1);
  $('r-prev').onclick = () => step(replay.at - 1);
  $('r-next').onclick = () => step(replay.at + 1);
  $('r-last').onclick = () => step(Infinity);
  $('r-live').onclick = leaveReplay;
  $('r-game').onchange = () => askReplay({ ...replayAsked, game: Number($('r-game').value) });
  document.addEventListener('keydown', (e) => {
    if (!replay || e.target.tagName === 'INPUT') return;
    if (e.key === 'ArrowLeft') step(replay.at - 1);
    if (e.key === 'ArrowRight') step(replay.at + 1);
  });
  setInterval(() => !replay && game?.running && renderPlayers(), 100);
}

wire();
buildBoards(1);
connect();
