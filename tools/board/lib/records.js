// The record folder: the only files a request may name. A name is looked up in
// the folder's own listing, never joined to a path the request gives.
import fs from 'node:fs';
import path from 'node:path';

const RECORD_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]{0,99}\.(bpgn|pgn|log)$/;

export function listRecords(dir) {
  let entries;
  try {
    entries = fs.readdirSync(dir, { withFileTypes: true });
  } catch {
    return [];
  }
  return entries
    .filter((e) => e.isFile() && RECORD_NAME.test(e.name))
    .map((e) => {
      const st = fs.statSync(path.join(dir, e.name));
      return { name: e.name, bytes: st.size, modified: st.mtimeMs };
    })
    .sort((a, b) => b.modified - a.modified || a.name.localeCompare(b.name));
}

// The path of a record the folder holds as a plain file (no link, no folder),
// or an error text for anything else.
export function recordPath(dir, name) {
  if (typeof name !== 'string' || !RECORD_NAME.test(name)) return { error: 'no such record: a record name is letters, digits, ".", "_" or "-" ending in .bpgn, .pgn or .log' };
  if (!listRecords(dir).some((r) => r.name === name)) return { error: `no record named ${name}` };
  const full = path.join(dir, name);
  const st = fs.lstatSync(full, { throwIfNoEntry: false });
  if (!st || !st.isFile()) return { error: `no record named ${name}` };
  return { path: full };
}

// The next free game number in the folder: game-0001, game-0002, ...
export function nextGameName(dir) {
  let highest = 0;
  for (const r of listRecords(dir)) {
    const m = /^game-(\d+)\./.exec(r.name);
    if (m) highest = Math.max(highest, Number(m[1]));
  }
  return `game-${String(highest + 1).padStart(4, '0')}`;
}
