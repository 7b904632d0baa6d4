// The page's input held to the desktop program's (test-web.mjs runs these checks, one a test):
//   input-sequences  tests/input-sequences played on the page, its view state after each row
//                    against the row's values, which the desktop program under X leaves (the
//                    loop tests hold it to them)
//   long-press       a finger held still opens the menu and lifted there chooses nothing; a slow
//                    turn opens no menu
//   keys-left        the keys the program does not act on, and the page zoom's, stay the
//                    browser's (no preventDefault) and change nothing; the keys it acts on are
//                    taken back
import {readFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import * as web from './browser.mjs';

const kTable = join(dirname(fileURLToPath(import.meta.url)), '..', 'input-sequences');
const kStart = [150, 100];  // where each row starts the pointer
const kTolerance = 1e-6;    // of a value, relative: the table keeps 9 digits
// The table's modifier words as the keys puppeteer presses.
const kModifierKeys = {shift: 'Shift', rshift: 'ShiftRight', ctrl: 'Control',
                       rctrl: 'ControlRight', alt: 'Alt'};

// The table's rows: {line, name, steps, expected: [[field, value]], desktopOnly}.
function rows() {
  const out = [];
  for (const [index, text] of readFileSync(kTable, 'utf8').split('\n').entries()) {
    const words = text.trim().split(/\s+/).filter((w) => w);
    if (!words.length || words[0].startsWith('#')) continue;
    const [name, ...rest] = words;
    const row = {line: index + 1, name, steps: [], expected: [], desktopOnly: false};
    for (const word of rest) {
      const m = /^([A-Za-z]+)=(.+)$/.exec(word);
      if (m) row.expected.push([m[1], Number(m[2])]);
      else if (word === 'desktop-only') row.desktopOnly = true;
      else row.steps.push(word);
    }
    out.push(row);
  }
  return out;
}

// Plays one step of a row on the page, whose canvas starts at `origin`.
async function play(page, origin, step, kQuitter) {
  const point = /^(-?\d+),(-?\d+)$/.exec(step);
  const modifier = /^([a-z]+)([+-])$/.exec(step);
  if (point) {
    await page.mouse.move(origin[0] + Number(point[1]), origin[1] + Number(point[2]));
  } else if (step === 'press' || step === 'release' || step === 'rpress' || step === 'rrelease') {
    const button = step === 'rpress' || step === 'rrelease' ? 'right' : 'left';
    if (step.endsWith('press')) await page.mouse.down({button});
    else await page.mouse.up({button});
    if (step === 'rpress') await page.waitForSelector(kQuitter, {visible: true, timeout: web.kDeadline});
  } else if (step.startsWith('key:')) {
    await web.typeKey(page, step.slice(4));
  } else if (modifier && kModifierKeys[modifier[1]]) {
    if (modifier[2] === '+') await page.keyboard.down(kModifierKeys[modifier[1]]);
    else await page.keyboard.up(kModifierKeys[modifier[1]]);
  } else {
    throw new Error(`input-sequences: no step "${step}"`);
  }
}

// Whether the program still runs on the page.
async function running(page, kEnded) {
  return (await page.$eval('#status', (s) => s.textContent)) !== kEnded;
}

// Keys pressed with modifiers held, each by its code ('Equal', 'KeyD'), and whether the page
// called preventDefault on each keydown: [[code, prevented]].
async function typeChords(page, chords) {
  await page.evaluate(() => {
    window.ncubesTestPrevented = [];
    // Listening last, on the window, sees what the page did with the key before.
    window.addEventListener('keydown', (e) => {
      if (!['Control', 'Alt', 'Shift'].includes(e.key))
        window.ncubesTestPrevented.push([e.code, e.defaultPrevented]);
    });
  });
  for (const [modifiers, code] of chords) {
    for (const m of modifiers) await page.keyboard.down(m);
    await page.keyboard.press(code);
    for (const m of [...modifiers].reverse()) await page.keyboard.up(m);
  }
  return page.evaluate(() => window.ncubesTestPrevented);
}

export function inputChecks({check, kQuitter, kEnded}) {
  return {
    // Each row from the program's first frame on a page of its own.
    async 'input-sequences'(run) {
      const failures = [];
      for (const row of rows()) {
        if (row.desktopOnly) {
          console.log(`${row.name}: not played (the desktop's alone, its comment says why)`);
          continue;
        }
        const page = await run.open();
        const origin = await web.canvasOrigin(page);
        await page.mouse.move(origin[0] + kStart[0], origin[1] + kStart[1]);
        for (const step of row.steps) await play(page, origin, step, kQuitter);
        await web.settle(page);
        const state = await page.evaluate(() => window.ncubesViewState());
        const wrong = row.expected.filter(([field, value]) => !(field in state) ||
            Math.abs(state[field] - value) > kTolerance * Math.max(1, Math.abs(value)));
        const said = row.expected.map(([field]) => `${field}=${state[field]}`).join(' ');
        console.log(`line ${row.line} ${row.name}: ${said}`);
        if (wrong.length)
          failures.push(`line ${row.line} ${row.name}: ${wrong.map(([f, v]) => `${f} ${state[f]}, not ${v}`).join('; ')}`);
        if (!(await running(page, kEnded))) failures.push(`${row.name}: the program ended`);
        if (await page.$('.ncubes-menu')) failures.push(`${row.name}: the menu stayed open`);
        await page.close();
      }
      check(!failures.length, failures.join('\n'));
    },

    async 'long-press'(run) {
      // Held still: the menu opens where the finger is; lifted there, it chooses nothing.
      {
        const page = await run.open({touch: true});
        await page.evaluate(() => { window.ncubesLongPressMs = 100; });
        const [x, y] = await web.canvasOrigin(page);
        const finger = await page.touchscreen.touchStart(x + kStart[0], y + kStart[1]);
        await page.waitForSelector(kQuitter, {visible: true, timeout: web.kDeadline});
        await finger.end();
        await web.settle(page);
        check(await running(page, kEnded), 'lifting the finger that opened the menu ended the program');
        check(await page.$(kQuitter), 'lifting the finger that opened the menu closed it');
        const state = await page.evaluate(() => window.ncubesViewState());
        check(state.turnX === 0 && state.turnY === 0, `the long press turned: ${JSON.stringify(state)}`);
        await page.close();
      }
      // A slow turn: a pixel, then still for longer than a long press, then another pixel. The
      // first pixel must reach the page before the long press is due, which a busy machine may
      // delay: the press is then tried again with twice the time.
      for (let delay = 200; ; delay *= 2) {
        check(delay <= web.kDeadline, 'a pixel of a turn never came before a long press was due');
        const page = await run.open({touch: true});
        await page.evaluate((ms) => {
          window.ncubesLongPressMs = ms;
          window.ncubesTestTimes = {};
          for (const type of ['pointerdown', 'pointermove']) {
            window.addEventListener(type, () => { window.ncubesTestTimes[type] ??= performance.now(); }, true);
          }
        }, delay);
        const [x, y] = await web.canvasOrigin(page);
        const finger = await page.touchscreen.touchStart(x + kStart[0], y + kStart[1]);
        await finger.move(x + kStart[0] + 1, y + kStart[1]);
        const times = await page.evaluate(() => window.ncubesTestTimes);
        if (!(times.pointermove - times.pointerdown < delay)) {
          console.log(`the first pixel came ${times.pointermove - times.pointerdown} ms after the touch: again`);
          await finger.end();
          await page.close();
          continue;
        }
        // A timer of the same delay set after the long press's runs after it.
        await page.evaluate((ms) => new Promise((resolve) => setTimeout(resolve, ms)), delay);
        check(!(await page.$('.ncubes-menu')), 'the menu opened under a turning finger');
        await finger.move(x + kStart[0] + 2, y + kStart[1]);
        await finger.end();
        await web.settle(page);
        check(await running(page, kEnded), 'lifting the turning finger ended the program');
        check(!(await page.$('.ncubes-menu')), 'the menu opened under a turning finger');
        const state = await page.evaluate(() => window.ncubesViewState());
        check(state.turnY === 2 && state.turnX === 0,
              `the slow turn of 2 pixels turned turnY ${state.turnY}, turnX ${state.turnX}`);
        console.log(`a slow turn with the long press at ${delay} ms: no menu, turnY ${state.turnY}`);
        await page.close();
        break;
      }
    },

    async 'keys-left'(run) {
      const page = await run.open();
      const start = await page.evaluate(() => window.ncubesViewState());
      // Nothing in the program uses these, and the browser zooms the page with the first four.
      const left = [[['Control'], 'Digit0'], [['Control'], 'Equal'], [['Control'], 'Minus'],
                    [['Control', 'Shift'], 'Equal'], [['Alt'], 'KeyD'], [['Alt'], 'KeyF'],
                    [['Alt'], 'Home']];
      const leftSeen = await typeChords(page, left);
      await web.settle(page);
      console.log(`left to the browser: ${JSON.stringify(leftSeen)}`);
      check(leftSeen.length === left.length && leftSeen.every(([, p]) => !p),
            `keys the program does not act on were prevented: ${JSON.stringify(leftSeen)}`);
      // (Every key sets the mode of the drag its modifiers make, as on the desktop.)
      const after = await page.evaluate(() => window.ncubesViewState());
      const view = ({mode, ...rest}) => JSON.stringify(rest);
      check(view(after) === view(start),
            `keys left to the browser changed the view: ${JSON.stringify(after)}`);
      await page.close();
      // The ones it acts on: plain + and - still change the count, x turns, space the grid.
      const acted = await run.open();
      const taken = [[[], 'Equal'], [['Shift'], 'Equal'], [[], 'Minus'], [[], 'KeyX'], [[], ' ']];
      const takenSeen = await typeChords(acted, taken);
      await web.settle(acted);
      console.log(`taken back: ${JSON.stringify(takenSeen)}`);
      const state = await acted.evaluate(() => window.ncubesViewState());
      check(JSON.stringify(takenSeen.map(([, p]) => p)) === JSON.stringify([false, true, true, true, true]),
            `of = + - x space, the page should take back all but =: ${JSON.stringify(takenSeen)}`);
      check(state.cubeCount === 7 && state.keyAngleX === 37 && state.gridShown === 1,
            `after + - x space: ${JSON.stringify(state)}`);
      await acted.close();
    },
  };
}
