// vantrel-board: a local page to watch, play and replay crazyhouse and
// bughouse with Vantrel, every game refereed by vantrel-arena.
//   node server.js [--port N] [--records DIR] [--arena FILE] [--engine FILE]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createBoardServer, HOST } from './lib/server.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const top = path.join(here, '..', '..');
const options = {
  port: 8700,
  records: path.join(top, 'build', 'board-records'),
  arena: path.join(top, 'build', 'vantrel-arena'),
  engine: path.join(top, 'build', 'vantrel'),
  page: path.join(here, 'dist'),
};
const usage = () => {
  process.stderr.write(
    'usage: node server.js [--port N] [--records DIR] [--arena FILE] [--engine FILE]\n' +
      `  --port N       port on ${HOST} (${options.port}; 0 = any free one)\n` +
      '  --records DIR  where the arena writes the games (build/board-records)\n' +
      '  --arena FILE   the referee (build/vantrel-arena)\n' +
      '  --engine FILE  the engine for the engine seats (build/vantrel)\n',
  );
  process.exit(2);
};
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i += 2) {
  const [name, value] = [args[i], args[i + 1]];
  if (value === undefined) usage();
  if (name === '--port') {
    if (!/^\d+$/.test(value) || Number(value) > 65535) usage();
    options.port = Number(value);
  } else if (name === '--records') options.records = path.resolve(value);
  else if (name === '--arena') options.arena = path.resolve(value);
  else if (name === '--engine') options.engine = path.resolve(value);
  else usage();
}
for (const [what, file] of [['arena', options.arena], ['engine', options.engine]]) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
  } catch {
    process.stderr.write(`vantrel-board: the ${what} ${file} is missing; build it first (make build)\n`);
    process.exit(1);
  }
}
if (!fs.existsSync(path.join(options.page, 'index.html'))) {
  process.stderr.write(`vantrel-board: the page is not built; run: npm run build (in ${here})\n`);
  process.exit(1);
}
const board = createBoardServer(options);
board.listen(options.port).then(
  (port) => {
    process.stdout.write(`vantrel-board: open http://${HOST}:${port}/ (records in ${options.records}); Ctrl-C stops\n`);
  },
  (e) => {
    process.stderr.write(`vantrel-board: ${e.message}\n`);
    process.exit(1);
  },
);
let closing = false;
for (const signal of ['SIGINT', 'SIGTERM'])
  process.on(signal, () => {
    if (closing) process.exit(1);
    closing = true;
    board.close().then(() => process.exit(0));
  });
