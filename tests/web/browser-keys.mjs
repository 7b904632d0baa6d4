// Which of the program's keys a browser keeps for itself: run by hand, it prints a table for
// docs/web.md.
//   node browser-keys.mjs --page build-web/ncubes.html --driver DIR --xkeys build/xkeys
//        [--browsers chromium,firefox] [--keys ctrl+Page_Down,alt+Left,...] [--fullscreen yes]
// Each browser runs in a window on an X server of its own, and each key is typed there through
// XTest (the xkeys tool), as a person's keyboard types it: the DevTools protocol's and
// WebDriver's key events reach the page alone, never the browser's own shortcuts. The window's
// tab has history behind and ahead of it and a second tab beside it. For each key it
// says whether the page saw it and what the browser did (switched tabs, went back or forward,
// closed the tab, zoomed the page), on the page (which calls preventDefault on the keys it takes back) and on a
// plain page with a canvas that takes no key. With --fullscreen yes, on the page alone, each key
// typed once the page's own button has put the picture on the whole screen: it also says
// whether the browser left full screen and whether the program ended.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';

import * as web from './browser.mjs';

const kKeys = ['ctrl+Page_Down', 'ctrl+Page_Up', 'alt+Left', 'alt+Right', 'ctrl+Left',
               'ctrl+Right', 'ctrl+Up', 'ctrl+Down', 'alt+Up', 'alt+Down', 'alt+Page_Up',
               'alt+Page_Down', 'alt+y', 'space', 'plus', 'minus', 'ctrl+w'];  // Ctrl+W last

function options(argv) {
  const out = {};
  for (let i = 0; i + 1 < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  for (const needed of ['page', 'driver', 'xkeys'])
    if (!out[needed]) throw new Error(`--${needed} is needed`);
  out.browsers = (out.browsers || 'chromium,firefox').split(',');
  out.keys = out.keys ? out.keys.split(',') : kKeys;
  return out;
}

// What happened to tab `page` after `key`: the page saw it or not, and what the browser did.
async function tryKey(session, opts, url, key) {
  const page = await session.browser.newPage();
  // History both ways: #back behind, #forward ahead.
  await page.goto(`${url}#back`);
  await page.goto(url);
  await page.evaluate(() => { location.hash = 'forward'; });
  await page.evaluate(() => history.back());
  await web.waitInPage(page, 'the page behind #forward', () => location.hash === '');
  const other = await session.browser.newPage();
  await other.goto('about:blank');
  await page.bringToFront();
  await web.waitInPage(page, 'the front', () => document.visibilityState === 'visible');
  await page.evaluate(() => {
    window.ncubesKeysSeen = [];
    window.addEventListener('keydown', (e) => window.ncubesKeysSeen.push(e.key), true);
  });
  if (opts.fullscreen) {
    await page.click('#fullscreen');
    await web.waitInPage(page, 'full screen', () => document.fullscreenElement !== null);
  }
  await page.focus('#canvas');
  const ratioBefore = await page.evaluate(() => window.devicePixelRatio);
  const closed = new Promise((resolve) => page.once('close', () => resolve(true)));
  execFileSync(opts.xkeys, ['400', '400', key], {env: {...process.env, DISPLAY: session.display}});
  // What a browser does with a key it keeps, it does at once: a second is far more than it takes.
  const gone = await Promise.race([closed, new Promise((r) => setTimeout(() => r(false), 1000))]);
  let said;
  if (gone) {
    said = 'closed the tab';
  } else {
    const [seen, visible, hash, ratio, fullscreen, status] = await page.evaluate(() => [
      window.ncubesKeysSeen?.filter((k) => !['Control', 'Alt', 'Shift'].includes(k)) ?? [],
      document.visibilityState, location.hash, window.devicePixelRatio,
      document.fullscreenElement !== null, document.querySelector('#status')?.textContent ?? '']);
    const did = [];
    if (opts.fullscreen) did.push(fullscreen ? 'stayed in full screen' : 'left full screen');
    if (opts.fullscreen && status) did.push(`the page says "${status}"`);
    if (visible !== 'visible') did.push('switched tabs');
    if (ratio !== ratioBefore) did.push(`zoomed the page (devicePixelRatio ${ratioBefore} to ${ratio})`);
    if (hash === '#back') did.push('went back');
    if (hash === '#forward') did.push('went forward');
    said = `${seen.length ? 'page saw it' : 'page did not see it'}${did.length ? `, browser ${did.join(', ')}` : ''}`;
  }
  for (const p of [page, other]) await p.close().catch(() => {});
  return said;
}

async function main() {
  const opts = options(process.argv.slice(2));
  const scratch = mkdtempSync(join(tmpdir(), 'ncubes-keys-'));
  const plain = join(scratch, 'plain.html');
  writeFileSync(plain, '<!DOCTYPE html><title>plain</title><canvas id="canvas" tabindex="0" ' +
                       'width="300" height="200"></canvas>');
  const puppeteer = web.loadPuppeteer(opts.driver);
  const pages = {'the page': pathToFileURL(resolve(opts.page)).href};
  if (!opts.fullscreen) pages['a plain page'] = pathToFileURL(plain).href;
  try {
    for (const name of opts.browsers) {
      const session = await web.startBrowser(puppeteer, name, {windowed: true});
      try {
        console.log(`\n${name}: ${await session.version()}, in a window on Xvfb, keys through XTest`);
        // A tab that stays, so that closing the others leaves the window.
        await session.browser.newPage();
        for (const key of opts.keys) {
          const results = [];
          for (const [what, url] of Object.entries(pages)) {
            const said = await tryKey(session, opts, url, key).catch((e) => `failed: ${e.message}`);
            results.push(`${what}: ${said}`);
          }
          console.log(`${key.padEnd(15)} ${results.join('; ')}`);
        }
      } finally {
        await session.close();
      }
    }
  } finally {
    rmSync(scratch, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
