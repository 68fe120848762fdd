// What the page may ask, checked before anything acts on it. Each request is
// one JSON object; check() gives the request in a normal form or an error
// text that names what is wrong, and never throws.
export const MAX_FRAME_BYTES = 1024 * 1024;
export const MAX_TELL_CHARS = 200;
export const TIME_LIMITS = { baseSeconds: [1, 3600], incrementSeconds: [0, 60] };

const MOVE = /^([a-h][1-8][a-h][1-8][qrbn]?|[PNBRQ]@[a-h][1-8])$/;

function seatOf(msg, seats) {
  if (!Number.isInteger(msg.seat) || msg.seat < 0 || msg.seat >= seats) return { error: `"seat" is a number from 0 to ${seats - 1}` };
  return { seat: msg.seat };
}

function numberIn(value, [low, high], name) {
  if (typeof value !== 'number' || !Number.isFinite(value) || value < low || value > high)
    return `"${name}" is a number from ${low} to ${high}`;
  return null;
}

// engines: the names a seat may take ("person" for the page's own seat).
export function check(raw, engines) {
  let msg;
  try {
    msg = JSON.parse(raw);
  } catch {
    return { error: 'not JSON: each request is one JSON object' };
  }
  if (msg === null || typeof msg !== 'object' || Array.isArray(msg)) return { error: 'a request is a JSON object' };
  switch (msg.type) {
    case 'state':
    case 'records':
    case 'stop':
      return { msg: { type: msg.type } };
    case 'new': {
      const variant = msg.variant;
      if (variant !== 'bughouse' && variant !== 'crazyhouse') return { error: '"variant" is "bughouse" or "crazyhouse"' };
      const count = variant === 'bughouse' ? 4 : 2;
      if (!Array.isArray(msg.seats) || msg.seats.length !== count) return { error: `"seats" lists ${count} players` };
      for (const s of msg.seats)
        if (typeof s !== 'string' || !engines.includes(s)) return { error: `a seat is one of ${engines.join(', ')}` };
      if (msg.seats.filter((s) => s === 'person').length > 1) return { error: 'one person plays at a time: at most one seat is "person"' };
      for (const key of Object.keys(TIME_LIMITS)) {
        const e = numberIn(msg[key], TIME_LIMITS[key], key);
        if (e) return { error: e };
      }
      return { msg: { type: 'new', variant, seats: [...msg.seats], baseSeconds: msg.baseSeconds, incrementSeconds: msg.incrementSeconds } };
    }
    case 'move': {
      const s = seatOf(msg, 4);
      if (s.error) return s;
      if (typeof msg.move !== 'string' || !MOVE.test(msg.move)) return { error: '"move" is in coordinates: e2e4, e7e8q or N@f3' };
      return { msg: { type: 'move', seat: s.seat, move: msg.move } };
    }
    case 'ptell': {
      const s = seatOf(msg, 4);
      if (s.error) return s;
      if (typeof msg.text !== 'string') return { error: '"text" is the line for the partner' };
      const text = msg.text.replace(/\s+/g, ' ').trim();
      if (text.length === 0) return { error: 'an empty line is not sent' };
      if (text.length > MAX_TELL_CHARS) return { error: `a line to the partner has at most ${MAX_TELL_CHARS} characters` };
      if ([...text].some((c) => c.charCodeAt(0) < 0x20)) return { error: 'a line to the partner has no control characters' };
      return { msg: { type: 'ptell', seat: s.seat, text } };
    }
    case 'resign': {
      const s = seatOf(msg, 4);
      return s.error ? s : { msg: { type: 'resign', seat: s.seat } };
    }
    case 'replay': {
      const game = msg.game ?? 0;
      if (!Number.isInteger(game) || game < 0) return { error: '"game" is a game number from 0' };
      if (typeof msg.name === 'string') return { msg: { type: 'replay', name: msg.name, game } };
      if (typeof msg.text === 'string') return { msg: { type: 'replay', text: msg.text, game, fileName: String(msg.fileName ?? 'upload').slice(0, 100) } };
      return { error: 'a replay names a record ("name") or brings its text ("text")' };
    }
    default:
      return { error: `unknown request type ${JSON.stringify(String(msg.type)).slice(0, 40)}` };
  }
}
