// Builds the page into dist/: one script with the board widget and the move
// rules bundled in, one style sheet with the widget's pictures inlined, so
// that the page loads nothing from outside the server.
import esbuild from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = path.join(here, 'dist');
fs.mkdirSync(dist, { recursive: true });
await esbuild.build({
  entryPoints: [path.join(here, 'page', 'app.js')],
  bundle: true,
  format: 'esm',
  minify: true,
  target: 'es2020',
  outfile: path.join(dist, 'app.js'),
  logLevel: 'warning',
});
const css = ['chessground.base.css', 'chessground.brown.css', 'chessground.cburnett.css']
  .map((f) => fs.readFileSync(path.join(here, 'node_modules', 'chessground', 'assets', f), 'utf8'))
  .concat(fs.readFileSync(path.join(here, 'page', 'app.css'), 'utf8'));
fs.writeFileSync(path.join(dist, 'app.css'), css.join('\n'));
fs.copyFileSync(path.join(here, 'page', 'index.html'), path.join(dist, 'index.html'));
console.log(`page built in ${path.relative(process.cwd(), dist) || '.'}`);
