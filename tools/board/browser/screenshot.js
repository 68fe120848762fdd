// A picture of a bughouse game of four engines in progress, for the README:
//   node browser/screenshot.js OUT.png [SECONDS]
// (the arena and the engine from build/, chromium from the PATH).
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';
import { ENGINE, startServer } from '../test/helpers.js';

const [out, seconds = '40'] = process.argv.slice(2);
if (!out) {
  console.error('usage: node browser/screenshot.js OUT.png [SECONDS]');
  process.exit(2);
}
const server = await startServer({ vantrel: `${ENGINE} -style strong`, 'vantrel-classic': ENGINE });
const browser = await chromium.launch({ executablePath: execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim() });
try {
  const page = await browser.newPage({ viewport: { width: 1250, height: 800 } });
  await page.goto(`http://127.0.0.1:${server.port}/`);
  await page.getByText('No game yet').waitFor();
  for (const [i, who] of ['vantrel', 'vantrel-classic', 'vantrel-classic', 'vantrel'].entries()) await page.selectOption(`#seat-${i}`, who);
  await page.fill('#base', '2');
  await page.click('#start');
  await page.getByText('Watching').waitFor();
  await page.waitForTimeout(Number(seconds) * 1000);
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  await server.close();
}
