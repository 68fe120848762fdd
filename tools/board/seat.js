// A person's seat as the arena sees it: an xboard engine on standard input and
// output that answers the protocol's handshake itself and plays what the board
// server sends it over a local socket (moves, partner tells, resignation).
//   node seat.js SOCKET TOKEN SEAT
import net from 'node:net';
import readline from 'node:readline';

const [socketPath, token, seat] = process.argv.slice(2);
if (!socketPath || !token || !/^[0-3]$/.test(seat ?? '')) {
  process.stderr.write('usage: node seat.js SOCKET TOKEN SEAT\n');
  process.exit(2);
}

const out = (line) => process.stdout.write(line + '\n');
const link = net.createConnection(socketPath);
link.setEncoding('utf8');
link.on('connect', () => link.write(`hello ${token} ${seat}\n`));
link.on('error', (e) => {
  process.stderr.write(`seat ${seat}: cannot reach the board server: ${e.message}\n`);
  process.exit(1);
});
// Without the server nobody plays this seat; ending makes the arena score it as a crash.
link.on('close', () => process.exit(0));

// The server speaks only these lines for the arena; anything else is dropped here too.
const PLAYABLE = /^(move ([a-h][1-8][a-h][1-8][qrbn]?|[PNBRQ]@[a-h][1-8])|tellics ptell [^\r\n]{1,200}|resign)$/;
readline.createInterface({ input: link }).on('line', (line) => {
  if (PLAYABLE.test(line)) out(line);
});

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  const word = line.split(/\s+/)[0];
  if (word === 'protover')
    out('feature myname="Person" usermove=0 ping=1 setboard=0 colors=0 sigint=0 sigterm=0 variants="bughouse,crazyhouse" done=1');
  else if (word === 'ping') out('pong ' + (line.split(/\s+/)[1] ?? ''));
  else if (word === 'quit') process.exit(0);
  // Everything the arena says goes to the server, which shows what the seat hears.
  if (!link.destroyed) link.write(line.replace(/[\r\n]/g, ' ') + '\n');
});
process.stdin.on('end', () => process.exit(0));
