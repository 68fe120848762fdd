// The page in a real browser (Debian's chromium, headless): a person's moves,
// a drop and a refused drop, the engines' answers, a partner tell and its
// reply, a flag, and the replay of a record. Screenshots go to SCREENSHOTS
// (default: the system's temporary folder).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { ENGINE, fake, startServer } from '../test/helpers.js';

const SHOTS = process.env.SCREENSHOTS ?? os.tmpdir();
const browserPath = process.env.CHROMIUM ?? execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();

let server, browser, page;
before(async () => {
  server = await startServer({
    vantrel: `${ENGINE} -style strong`,
    script: fake('d7d5', 'g8f6', 'f7e6'),
    opening: fake('e7e5', 'b8c6', 'g8f6'),
    promotion: fake('d7d5', 'c7c6', 'g8f6', 'g7g6'),
    stall: fake('stall'),
  });
  fs.copyFileSync(new URL('../test/data/sjeng-bughouse.bpgn', import.meta.url), path.join(server.records, 'sjeng-bughouse.bpgn'));
  browser = await chromium.launch({ executablePath: browserPath, headless: true });
  page = await browser.newPage({ viewport: { width: 1250, height: 800 } });
  page.setDefaultTimeout(20000);
  await page.goto(`http://127.0.0.1:${server.port}/`);
  await page.getByText('No game yet').waitFor();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function square(board, key) {
  const box = await page.locator(`.board-panel[data-board=${board}] cg-board`).boundingBox();
  const flipped = await page.locator(`.board-panel[data-board=${board}] .cg-wrap.orientation-black`).count();
  const s = box.width / 8, f = key.charCodeAt(0) - 97, r = Number(key[1]) - 1;
  return flipped
    ? { x: box.x + (7 - f + 0.5) * s, y: box.y + (r + 0.5) * s }
    : { x: box.x + (f + 0.5) * s, y: box.y + (7 - r + 0.5) * s };
}

async function dragTo(from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 4 });
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
}

const drag = async (board, from, to) => dragTo(await square(board, from), await square(board, to));

async function startGame(variant, minutes, seats) {
  await page.selectOption('#variant', variant);
  await page.fill('#base', String(minutes));
  for (const [i, who] of seats.entries()) await page.selectOption(`#seat-${i}`, who);
  await page.click('#start');
}

const moves = () => page.locator('#moves li').allTextContents();
const waitForMove = (text) => page.waitForFunction((t) => [...document.querySelectorAll('#moves li')].some((li) => li.textContent.includes(t)), text);

test('crazyhouse: the person moves, captures, drops by drag or by clicks, and a drop that cannot be legal is never sent', async () => {
  await startGame('crazyhouse', 1, ['person', 'script']);
  await page.getByText('You play White').waitFor();
  await drag('A', 'e2', 'e4');
  await waitForMove('1... d5');
  await drag('A', 'e4', 'd5');
  await waitForMove('2... Nf6');
  const pawn = page.locator('.board-panel[data-board=A] .pocket.bottom .pocket-slot[data-role=pawn]');
  assert.equal(await pawn.getAttribute('data-count'), '1');
  const slot = await pawn.boundingBox();
  const from = { x: slot.x + slot.width / 2, y: slot.y + slot.height / 2 };
  // A pawn on the last rank: the page says no and sends nothing.
  await dragTo(from, await square('A', 'g8'));
  await page.getByText('P@g8 is not a legal drop now').waitFor();
  assert.equal((await moves()).length, 4);
  // A click on the hand's piece, then one on the square, drops it too.
  await page.mouse.click(from.x, from.y);
  const e6 = await square('A', 'e6');
  await page.mouse.click(e6.x, e6.y);
  await waitForMove('3. P@e6');
  await waitForMove('3... fxe6');
  assert.equal(await pawn.getAttribute('data-count'), '0');
  await page.click('#resign');
  await page.getByText('Game over: 0-1 (White resigns)').waitFor();
});

test('castling: the king dragged two squares reaches the arena as the castling move', async () => {
  await startGame('crazyhouse', 1, ['person', 'opening']);
  for (const [from, to, reply] of [['e2', 'e4', '1... e5'], ['g1', 'f3', '2... Nc6'], ['f1', 'c4', '3... Nf6']]) {
    await page.getByText('White to move').waitFor();
    await drag('A', from, to);
    await waitForMove(reply);
  }
  await drag('A', 'e1', 'g1');
  await waitForMove('4. O-O');
  await page.click('#resign');
  await page.getByText('Game over: 0-1 (White resigns)').waitFor();
});

test('promotion: a pawn on the last rank asks for its piece, and the choice is played', async () => {
  await startGame('crazyhouse', 1, ['person', 'promotion']);
  for (const [from, to, reply] of [['e2', 'e4', '1... d5'], ['e4', 'd5', '2... c6'], ['d5', 'c6', '3... Nf6'], ['c6', 'b7', '4... g6']]) {
    await page.getByText('White to move').waitFor();
    await drag('A', from, to);
    await waitForMove(reply);
  }
  await drag('A', 'b7', 'a8');
  await page.click('#promotion button[data-role=knight]');
  await waitForMove('5. bxa8=N');
  await page.click('#resign');
  await page.getByText('Game over: 0-1 (White resigns)').waitFor();
});

test('bughouse: the engine answers the person, and a "sit" from the page reaches the partner, whose reply is in the chat', async () => {
  await startGame('bughouse', 0.5, ['person', 'vantrel', 'vantrel', 'vantrel']);
  await page.getByText('You play White A').waitFor();
  await drag('A', 'e2', 'e4');
  await waitForMove('1a.');
  await drag('A', 'g1', 'f3');
  await waitForMove('2A. Nf3');
  await waitForMove('3B.');
  await page.screenshot({ path: path.join(SHOTS, 'board-bughouse-game.png') });
  await page.click('#tell-words button[data-word=sit]');
  await page.locator('#chat li', { hasText: 'Person (White A) to vantrel-4: sit' }).waitFor();
  await page.locator('#chat li', { hasText: 'vantrel-4 (Black B) to Person: sitting' }).waitFor();
  await page.click('#tell-words button[data-word=go]');
  await page.click('#resign');
  await page.getByText('Game over: 0-1 (White A resigns)').waitFor();
});

test('a flag ends the game and the clock shows it', async () => {
  await startGame('crazyhouse', 0.05, ['person', 'stall']);
  await page.getByText('Game over: 0-1 (White forfeits on time)').waitFor();
  assert.equal(await page.locator('.board-panel[data-board=A] .player.bottom .clock').textContent(), '0.0');
});

test('a BPGN record replays both boards in the order of the moves, and a record with clocks shows them', async () => {
  await page.click('button[data-record="sjeng-bughouse.bpgn"]');
  await page.getByText('155 / 155: 45b. Qc4+').waitFor();
  await page.click('#r-first');
  await page.getByText('0 / 155').waitFor();
  // 6b. Nxd2 is the 23rd move of the file: black B's capture puts a knight in white A's hand.
  for (let i = 0; i < 23; i++) await page.keyboard.press('ArrowRight');
  await page.getByText('23 / 155: 6b. Nxd2').waitFor();
  const knight = page.locator('.board-panel[data-board=A] .pocket.bottom .pocket-slot[data-role=knight]');
  assert.equal(await knight.getAttribute('data-count'), '1');
  await page.click('#r-prev');
  assert.equal(await knight.getAttribute('data-count'), '0');
  for (let i = 0; i < 60; i++) await page.keyboard.press('ArrowRight');
  await page.getByText('82 / 155').waitFor();
  await page.screenshot({ path: path.join(SHOTS, 'board-replay.png') });
  // An uploaded record of the arena carries the clock after every move.
  await page.setInputFiles('#upload', fileURLToPathOf('../test/data/arena-bughouse.bpgn'));
  await page.getByText('Replay of arena-bughouse.bpgn').waitFor();
  await page.click('#r-first');
  await page.click('#r-next');
  assert.equal(await page.locator('.board-panel[data-board=A] .player.bottom .clock').textContent(), '4.9');
  await page.click('#r-live');
});

function fileURLToPathOf(relative) {
  return new URL(relative, import.meta.url).pathname;
}
