// The page's own checks, beside test-web.mjs's (which runs them as it runs its own): the
// picture's sizes (the program's at first, filling the page, the whole screen, a phone's width),
// the backing store at a new devicePixelRatio, the keys' buttons on a touch screen, the hosted
// form from the disk and from a server, and axe-core's rules.
import {createServer} from 'node:http';
import {createReadStream} from 'node:fs';
import {dirname, extname, join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';
import {isDeepStrictEqual} from 'node:util';

import * as web from './browser.mjs';

// Firefox's pointer as a touch screen's, coarse and without hover (its own preferences for
// this; puppeteer's touch screen over WebDriver BiDi leaves the pointer media queries fine).
const kCoarsePointer = {'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1};

// What a check needs of the browser it starts in: Firefox's preferences.
export const launchOptions = {
  layout: {firefoxPrefs: kCoarsePointer},
  'touch-keys': {firefoxPrefs: kCoarsePointer},
  // Firefox's own rule for pages opened from the disk, which puppeteer relaxes.
  hosted: {firefoxPrefs: {'security.fileuri.strict_origin_policy': true}},
};

// The sizes a test reads: the canvas's CSS box, its backing store, the size the program was
// given, the window's, and where the picture's column ends.
function sizes(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('#canvas');
    const state = window.ncubesViewState();
    return {
      css: [canvas.clientWidth, canvas.clientHeight],
      store: [canvas.width, canvas.height],
      program: [state.width, state.height],
      window: [window.innerWidth, window.innerHeight],
      ratio: window.devicePixelRatio,
    };
  });
}

// Waits until the canvas is `width` x `height` CSS pixels, its backing store that many times
// `ratio`, and the program was told the same CSS size.
async function canvasComesTo(page, what, [width, height], ratio = 1) {
  await web.waitInPage(page, `${what}: a canvas of ${width} x ${height} at ratio ${ratio}`,
                       ([w, h, r]) => {
    const canvas = document.querySelector('#canvas');
    const state = window.ncubesViewState();
    return canvas.clientWidth === w && canvas.clientHeight === h &&
           canvas.width === Math.round(w * r) && canvas.height === Math.round(h * r) &&
           state.width === w && state.height === h;
  }, [width, height, ratio]);
}

// Clicks the element `selector` with the mouse, at its middle.
async function click(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

// Waits until the picture fills the page: the frame as wide as the page's content (its <main>),
// its column ending at the window's bottom less the page's margin; the canvas's size then.
async function filled(page, what) {
  await web.waitInPage(page, `${what}: the picture filling the page`, () => {
    const main = document.querySelector('main').getBoundingClientRect();
    const frame = document.querySelector('#frame').getBoundingClientRect();
    const view = document.querySelector('#view').getBoundingClientRect();
    const margin = parseFloat(getComputedStyle(document.body).marginBottom);
    return Math.abs(frame.width - main.width) < 1 &&
           Math.abs(view.bottom + margin - window.innerHeight) < 1;
  });
  return (await sizes(page)).css;
}

// The buttons of the touch screen and the key each types, as a keyboard types it.
const kKeyButtons = [
  ['x', 'x', []], ['X', 'X', []], ['y', 'y', []], ['Y', 'Y', []], ['z', 'z', []],
  ['Z', 'Z', []], ['+', '+', []], ['-', '-', []], ['grid', 'space', []],
  ['Ctrl + Right', 'Right', ['ctrl']], ['Ctrl + Left', 'Left', ['ctrl']],
  ['Ctrl + Down', 'Down', ['ctrl']], ['Ctrl + Page Up', 'Page_Up', ['ctrl']],
];
const kLeastTarget = 44;  // CSS pixels each way of a touch target, at the least

// The elements of the page that reach past `width` (CSS pixels from the left).
function overflowing(page, width) {
  return page.evaluate((w) => [...document.querySelectorAll('body *')]
      .filter((e) => e.getBoundingClientRect().right > w + 0.5)
      .map((e) => `${e.tagName.toLowerCase()}${e.id ? `#${e.id}` : ''} to ${e.getBoundingClientRect().right}`),
  width);
}

// Serves the folder `root` on a port of the loopback the system picks, `.wasm` files as
// `wasmType`: {url, close()}.
async function serve(root, wasmType) {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': wasmType};
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname.replace(/\/$/, '/index.html');
    const path = resolve(root, `.${decodeURIComponent(name)}`);
    if (!path.startsWith(resolve(root))) {
      response.writeHead(403).end();
      return;
    }
    const file = createReadStream(path);
    file.on('error', () => response.writeHead(404).end());
    file.on('open', () => {
      response.writeHead(200, {'Content-Type': types[extname(path)] || 'application/octet-stream'});
      file.pipe(response);
    });
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    // The browser keeps its connections open: they go too, or the server waits for them.
    close: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  };
}

// axe-core's findings on the page as it is: every rule axe runs by default (WCAG 2 A and AA,
// and its best practices), at every impact, as "RULE (IMPACT): ELEMENTS".
async function axeFindings(page, driver) {
  await page.addScriptTag({path: join(driver, 'node_modules', 'axe-core', 'axe.min.js')});
  const violations = await page.evaluate(async () => (await window.axe.run()).violations.map(
      (v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
  return violations;
}

// The checks, each given the run (test-web.mjs's Run) and its `check(condition, message)`.
export function pageChecks(check) {
  return {
    // The picture starts at the program's 300 x 200; on a phone's 320 pixels, with the keys'
    // buttons shown, nothing reaches past the screen's edge and the canvas takes the width
    // there is, at the same height.
    async layout(run) {
      const page = await run.open({touch: true});
      await canvasComesTo(page, 'at first', [300, 200]);
      await page.setViewport({width: 320, height: 640, deviceScaleFactor: 1, hasTouch: true});
      await web.waitInPage(page, 'the keys\' buttons shown',
                           () => getComputedStyle(document.querySelector('.touch-keys')).display !== 'none');
      await web.settle(page);
      const seen = await sizes(page);
      console.log(`at 320 pixels: ${JSON.stringify(seen)}`);
      check(await page.evaluate(() => document.documentElement.scrollWidth) === 320,
            `at 320 pixels the page is ${await page.evaluate(() => document.documentElement.scrollWidth)} wide`);
      const past = await overflowing(page, 320);
      check(!past.length, `at 320 pixels these reach past the screen: ${past.join(', ')}`);
      check(seen.css[0] < 300 && seen.css[1] === 200, `the canvas at 320 pixels is ${seen.css}`);
      await canvasComesTo(page, 'at 320 pixels', seen.css);
      await page.close();
    },

    // "Fill the page" makes the picture the page's width and the height left below its top,
    // whatever size the frame's handle gave it, follows the window from then on, and, pressed
    // again, gives back the 300 x 200.
    async fill(run) {
      const page = await run.open();
      await web.resizeCanvas(page, 240, 260);
      await click(page, '#fill');
      check(await page.$eval('#fill', (b) => b.getAttribute('aria-pressed')) === 'true',
            'the fill button does not say it is pressed');
      for (const [width, height] of [[900, 700], [640, 480], [1000, 400]]) {
        await page.setViewport({width, height, deviceScaleFactor: 1});
        const size = await filled(page, `a ${width} x ${height} window`);
        console.log(`${width} x ${height}: the canvas fills ${size}`);
        check(size[0] > 300 && size[1] > 200, `filling ${width} x ${height} gives ${size}`);
        await canvasComesTo(page, `filling a ${width} x ${height} window`, size);
      }
      await click(page, '#fill');
      await canvasComesTo(page, 'after filling no more', [300, 200]);
      await page.close();
    },

    // The full-screen button puts the picture's column on the whole screen, the canvas as wide
    // as the column and taller than before, and its second press ends it. (Esc, which the
    // browsers keep for leaving full screen, cannot be typed here: the protocol's keys reach the
    // page alone; browser-keys.mjs --fullscreen types it through X.)
    async fullscreen(run) {
      const page = await run.open();
      await click(page, '#fullscreen');
      await web.waitInPage(page, 'full screen',
                           () => document.fullscreenElement?.id === 'view');
      await web.settle(page);
      const seen = await sizes(page);
      const [frame, column] = await page.evaluate(() => {
        const view = document.querySelector('#view');
        const style = getComputedStyle(view);
        return [document.querySelector('#frame').offsetWidth,
                [view.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
                 view.clientHeight]];
      });
      console.log(`full screen: ${JSON.stringify(seen)}, the frame ${frame} wide, the column ${column}`);
      check(frame === column[0], `in full screen the frame is ${frame} wide in a column of ${column[0]}`);
      check(seen.css[1] > column[1] / 2, `in full screen the canvas is ${seen.css[1]} high in ${column[1]}`);
      await canvasComesTo(page, 'in full screen', seen.css);
      check(await page.$eval('#fullscreen', (b) => b.textContent) === 'Leave full screen',
            'in full screen the button does not offer to leave it');
      // The menu shows there, at the pointer, and a click away closes it.
      const [x, y] = await web.canvasOrigin(page);
      await page.mouse.click(x + 150, y + 100, {button: 'right'});
      const entry = await page.waitForSelector(web.kQuitter,
                                               {visible: true, timeout: web.kDeadline});
      const box = await entry.boundingBox();
      check(await entry.evaluate((e) => document.fullscreenElement.contains(e)),
            'in full screen the menu is not on the screen');
      check(Math.abs(box.x - (x + 150)) < 5 && Math.abs(box.y - (y + 100)) < 5,
            `the menu's entry is at ${box.x}, ${box.y}, the pointer at ${x + 150}, ${y + 100}`);
      await page.mouse.click(x + 20, y + 20);
      await page.waitForSelector(web.kQuitter, {hidden: true, timeout: web.kDeadline});
      await click(page, '#fullscreen');
      await web.waitInPage(page, 'full screen left', () => document.fullscreenElement === null);
      await canvasComesTo(page, 'after full screen', [300, 200]);
      await page.close();
    },

    // A new devicePixelRatio alone, the window's size unchanged, gives the canvas a backing
    // store at the new ratio while the program keeps its 300 x 200. Firefox's BiDi sets the
    // ratio with the viewport's size. Chromium's protocol tells the page's media queries of a
    // new ratio only when the override's size changes with it: each ratio is given with width
    // and height 0 (the window's own, the same 900 x 700), after that size was given again at
    // the ratio before, which changes nothing.
    async 'pixel-ratio'(run) {
      const page = await run.open();
      const client = run.opts.browser === 'chromium' ? await page.createCDPSession() : null;
      let now = 1;
      const setRatio = async (ratio) => {
        if (!client) return page.setViewport({width: 900, height: 700, deviceScaleFactor: ratio});
        const metrics = (size, scale) => client.send('Emulation.setDeviceMetricsOverride',
            {width: size[0], height: size[1], deviceScaleFactor: scale, mobile: false});
        await metrics([900, 700], now);
        await metrics([0, 0], ratio);
        now = ratio;
      };
      await canvasComesTo(page, 'at ratio 1', [300, 200]);
      const window = (await sizes(page)).window;
      for (const ratio of [2, 1.5, 1]) {
        await setRatio(ratio);
        await canvasComesTo(page, `at ratio ${ratio}`, [300, 200], ratio);
        const seen = await sizes(page);
        console.log(`ratio ${ratio}: ${JSON.stringify(seen)}`);
        check(seen.ratio === ratio, `devicePixelRatio is ${seen.ratio}, not ${ratio}`);
        check(isDeepStrictEqual(seen.window, window), `the window went from ${window} to ${seen.window}`);
      }
      if (client) await client.detach();
      await page.close();
    },

    // On a touch screen the keys' buttons show, each at least 44 x 44, and each moves the
    // view as its key typed on a keyboard does, step by step from the same start; the menu's
    // entry, opened by a long press, is as large. With a mouse the buttons stay hidden.
    async 'touch-keys'(run) {
      if (run.opts.browser === 'chromium') {
        const mouse = await run.open();
        check(await mouse.$eval('.touch-keys', (k) => getComputedStyle(k).display) === 'none',
              'with a mouse the keys\' buttons show');
        await mouse.close();
      }
      // The buttons tapped one after another on one page, then their keys typed on another.
      const touched = await run.open({touch: true});
      const state = (page) => page.evaluate(() => window.ncubesViewState());
      const byButton = [];
      for (const [label] of kKeyButtons) {
        const button = await touched.$(`::-p-xpath(//button[normalize-space()="${label}"])`);
        check(button, `no button "${label}"`);
        const box = await button.boundingBox();
        check(box && box.width >= kLeastTarget && box.height >= kLeastTarget,
              `the button "${label}" is ${box?.width} x ${box?.height}`);
        const before = JSON.stringify(await state(touched));
        await touched.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
        await web.waitInPage(touched, `a new view after "${label}"`,
                             (was) => JSON.stringify(window.ncubesViewState()) !== was, before);
        await web.settle(touched);
        byButton.push(await state(touched));
      }
      const typed = await run.open();
      const failures = [];
      for (const [index, [label, key, modifiers]] of kKeyButtons.entries()) {
        await web.typeKey(typed, key, modifiers);
        await web.settle(typed);
        const byKey = await state(typed);
        console.log(`"${label}": ${JSON.stringify(byButton[index])}`);
        if (!isDeepStrictEqual(byButton[index], byKey))
          failures.push(`"${label}" gives ${JSON.stringify(byButton[index])}\n  its key ${JSON.stringify(byKey)}`);
      }
      await typed.close();
      check(!failures.length, failures.join('\n'));
      await touched.bringToFront();
      // The menu, by a long press on the picture.
      const box = await (await web.longPressMenu(touched)).boundingBox();
      console.log(`the menu's entry: ${box.width} x ${box.height}`);
      check(box.width >= kLeastTarget && box.height >= kLeastTarget,
            `the menu's entry is ${box.width} x ${box.height}`);
      await touched.close();
    },

    // The hosted form opened from the disk says to serve its folder or open the single file;
    // served, it draws, and says nothing, also from a server that does not know what a .wasm
    // file is.
    async hosted(run) {
      const folder = join(dirname(run.opts.page), 'hosted');
      const page = await run.session.browser.newPage();
      await page.goto(pathToFileURL(join(folder, 'index.html')).href, {timeout: web.kDeadline});
      await web.waitInPage(page, 'a word on serving the folder', () => {
        const text = document.querySelector('#status').textContent;
        return text.includes('web server') && text.includes('ncubes.html');
      });
      console.log(`from the disk: ${await page.$eval('#status', (s) => s.textContent)}`);
      await page.close();
      for (const wasmType of ['application/wasm', 'application/octet-stream']) {
        const server = await serve(folder, wasmType);
        try {
          const served = await run.session.browser.newPage();
          await served.goto(server.url, {timeout: web.kDeadline});
          await web.waitInPage(served, `its first frame, .wasm as ${wasmType}`,
                               () => window.ncubesReady === true);
          await canvasComesTo(served, 'served', [300, 200]);
          check(await served.$eval('#status', (s) => s.textContent) === '',
                `served with .wasm as ${wasmType}, the page says something`);
          await served.close();
        } finally {
          await server.close();
        }
      }
    },

    // axe-core finds nothing on the page: as it opens, with the menu open, and on a phone's
    // width with the keys' buttons.
    async axe(run) {
      const failures = [];
      const page = await run.open();
      failures.push(...(await axeFindings(page, run.opts.driver)).map((f) => `as it opens: ${f}`));
      const [x, y] = await web.canvasOrigin(page);
      await page.mouse.click(x + 150, y + 100, {button: 'right'});
      await page.waitForSelector('.ncubes-menu', {visible: true, timeout: web.kDeadline});
      failures.push(...(await axeFindings(page, run.opts.driver)).map((f) => `menu open: ${f}`));
      await page.close();
      const phone = await run.open({touch: true});
      await phone.setViewport({width: 320, height: 640, deviceScaleFactor: 1, hasTouch: true});
      await web.settle(phone);
      failures.push(...(await axeFindings(phone, run.opts.driver)).map((f) => `at 320: ${f}`));
      await phone.close();
      console.log(failures.length ? failures.join('\n') : 'axe-core: no violations');
      check(!failures.length, failures.join('\n'));
    },
  };
}
