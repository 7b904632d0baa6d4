// The web build's tests in a real browser, driven with real input events (make test-web runs
// them through CTest, one check and browser a test):
//   node test-web.mjs --browser chromium|firefox --check CHECK --page build-web/ncubes.html
//        --driver DIR --picture-diff PATH --out DIR [--measure]
// CHECK is one of: pictures (tests/pictures/table played on the page, each picture within the
// browser's allowance in tests/pictures/browser-allowances), ignored-key, menu, end, touch,
// taken-back, context (check-context.mjs), the input checks of check-input.mjs, and
// check-page.mjs's: layout, fill, fullscreen, pixel-ratio, touch-keys, hosted, axe. --measure,
// with pictures, prints each picture's difference as an allowances row instead of failing (how
// the rows were made). Exits 0 when the check passes, 1 when it fails.
import {execFileSync} from 'node:child_process';
import {mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {isDeepStrictEqual} from 'node:util';

import * as web from './browser.mjs';
import {inputChecks} from './check-input.mjs';
import {launchOptions, pageChecks} from './check-page.mjs';
import {context} from './check-context.mjs';
import * as table from './table.mjs';

const kSource = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const kPictures = join(kSource, 'tests', 'pictures');
const kEnded = 'n cubes has ended. Reload the page to start it again.';
const kQuitter = web.kQuitter;

function options(argv) {
  const out = {measure: false};
  for (let i = 0; i < argv.length; ++i) {
    const name = argv[i];
    if (name === '--measure') {
      out.measure = true;
    } else if (name.startsWith('--') && i + 1 < argv.length) {
      out[name.slice(2).replace(/-(.)/g, (_, c) => c.toUpperCase())] = argv[++i];
    } else {
      throw new Error(`unknown argument "${name}"`);
    }
  }
  for (const needed of ['browser', 'check', 'page', 'driver', 'pictureDiff', 'out'])
    if (!out[needed]) throw new Error(`--${needed.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)} is needed`);
  return out;
}

// The allowances measured for `browser`: {picture: {near: "RADIUS:LEVELS", rule:
// "PIXELS:LEVELS"}}, from rows "BROWSER PICTURE RADIUS:LEVELS PIXELS:LEVELS"; a picture without a
// row must be exact.
function allowances(browser) {
  const out = {};
  const text = readFileSync(join(kPictures, 'browser-allowances'), 'utf8');
  for (const [index, line] of text.split('\n').entries()) {
    if (/^\s*(#|$)/.test(line)) continue;
    const fields = line.trim().split(/\s+/);
    if (fields.length !== 4 || !/^\d+:\d+$/.test(fields[2]) || !/^\d+:\d+$/.test(fields[3]))
      throw new Error(`browser-allowances line ${index + 1} is not a row: ${line}`);
    if (fields[0] === browser) out[fields[1]] = {near: fields[2], rule: fields[3]};
  }
  return out;
}

// The nearness the rows of each browser are measured with (--measure): Chromium's SwiftShader
// puts lines a pixel over and lit faces a few levels off; Firefox draws with llvmpipe, as the
// reference pictures were, and its pictures are measured pixel for pixel.
const kMeasuredNear = {chromium: '1:8', firefox: '0:0'};

class Failure extends Error {}

function check(condition, message) {
  if (!condition) throw new Failure(message);
}

// The whole run: the browser, where pictures go, and how to compare them.
class Run {
  constructor(opts, puppeteer) {
    this.opts = opts;
    this.puppeteer = puppeteer;
    mkdirSync(opts.out, {recursive: true});
  }

  async start(launch) {
    this.session = await web.startBrowser(this.puppeteer, this.opts.browser, launch);
    console.log(`${this.opts.browser}: ${await this.session.version()}`);
  }

  async open(settings) {
    const opened = await web.openPage(this.session, this.opts.page, settings);
    this.problems = opened.problems;
    return opened.page;
  }

  // Saves `png` as NAME.png in the output folder; its path.
  save(name, png) {
    const path = join(this.opts.out, `${name}.png`);
    writeFileSync(path, png);
    return path;
  }

  // picture_diff on two PNG files, within `allowance` ({near, rule}) or exact: {ok, said}.
  diff(seenPath, referencePath, allowance) {
    const difference = seenPath.replace(/\.png$/, '-difference.png');
    const args = [...(allowance ? ['--near', allowance.near, '--allow', allowance.rule] : []),
                  seenPath, referencePath, difference];
    try {
      const said = execFileSync(this.opts.pictureDiff, args, {encoding: 'utf8'}).trim();
      return {ok: true, said: said || 'the same pixels'};
    } catch (error) {
      if (error.status === 1) return {ok: false, said: String(error.stdout).trim()};
      throw new Error(`picture_diff failed: ${error.stderr || error.message}`);
    }
  }

  // The picture now on `page`, compared with reference picture `name` within its allowance.
  async compareWithReference(page, name, savedAs = name) {
    const seen = this.save(savedAs, await web.picture(page));
    const allowance = allowances(this.opts.browser)[name];
    const result = this.diff(seen, join(kPictures, `${name}.png`), allowance);
    const within = allowance ? `near ${allowance.near}, allowance ${allowance.rule}` : 'exact';
    return {...result, seen, message: `${savedAs} against ${name}.png (${within}): ${result.said}`};
  }
}

// Plays one step of a table row and waits until its picture has settled; false when the step
// drew nothing new (then the step did not reach the program).
async function play(page, step) {
  const before = await web.settle(page);
  if (step.kind === 'key') {
    await web.typeKey(page, step.key, step.modifiers);
  } else if (step.kind === 'drag') {
    await web.drag(page, step.modifiers, step.from, step.to);
  } else if (step.kind === 'resize') {
    await web.resizeCanvas(page, step.width, step.height);
  } else {
    throw new Error(`no ${step.kind} step on the page`);
  }
  return (await web.settle(page)) > before;
}

// Why the page cannot play a row, or '': the teapot's rows are another program's, and an
// animation's reference frames are kept in a GIF.
function unplayable(row) {
  if (row.program !== 'ncubes') return 'another program (the page is n cubes)';
  if (row.name.endsWith('.gif')) return 'an animation: its frames are kept as a GIF';
  return '';
}

const checks = {
  ...inputChecks({check, kQuitter, kEnded}),

  // Every picture of the table, each on a page of its own from the first frame.
  async pictures(run) {
    const rows = table.rows(readFileSync(join(kPictures, 'table'), 'utf8'));
    const failures = [];
    const measured = [];
    for (const row of rows) {
      const skip = unplayable(row);
      if (skip) {
        console.log(`${row.name}: not played: ${skip}`);
        continue;
      }
      const page = await run.open();
      for (const [index, step] of row.steps.entries())
        if (!(await play(page, step))) failures.push(`${row.name}: step ${index + 1} drew nothing`);
      if (run.opts.measure) {
        const seen = run.save(row.name, await web.picture(page));
        const near = kMeasuredNear[run.opts.browser];
        const said = run.diff(seen, join(kPictures, `${row.name}.png`), {near, rule: '0:0'}).said;
        const m = /^(\d+) of \d+ pixels differ, by up to (\d+) levels/.exec(said);
        const rule = m ? `${m[1]}:${m[2]}` : said === 'the same pixels' ? '0:0' : '';
        measured.push(!rule ? `# ${row.name}: ${said}`
            : near === '0:0' && rule === '0:0' ? `# ${row.name}: exact`
            : `${run.opts.browser.padEnd(9)} ${row.name.padEnd(22)} ${near.padEnd(4)} ${rule}`);
      } else {
        const result = await run.compareWithReference(page, row.name);
        console.log(result.message);
        if (!result.ok) failures.push(result.message);
      }
      await page.close();
    }
    if (run.opts.measure) console.log(measured.join('\n'));
    check(!failures.length, failures.join('\n'));
  },

  // A key the program has no use for draws nothing and changes no pixel, and a key it knows,
  // typed next, does: the first reached it too.
  async 'ignored-key'(run) {
    const page = await run.open();
    const first = run.save('before-ignored-key', await web.picture(page));
    const state = await page.evaluate(() => window.ncubesViewState());
    // (Tab is not among them: it moves the focus, as on any page.)
    for (const [key, modifiers] of [['a', []], ['q', []], ['1', []], ['F1', []]]) {
      const before = await web.settle(page);
      await web.typeKey(page, key, modifiers);
      const after = await web.settle(page);
      const seen = run.save(`after-${key}`, await web.picture(page));
      const same = run.diff(seen, first);
      console.log(`after ${key}: ${same.said}, frames ${before} -> ${after}`);
      check(same.ok, `${key} changed the picture: ${same.said}`);
      check(isDeepStrictEqual(await page.evaluate(() => window.ncubesViewState()), state),
            `${key} changed the view state`);
    }
    check(await play(page, {kind: 'key', key: 'x', modifiers: []}), 'x drew nothing');
    const turned = run.diff(run.save('after-x', await web.picture(page)), first);
    check(!turned.ok, 'x changed no pixel either: the keys did not reach the program');
  },

  // The pop-up menu on the right button: chosen by a press, a move and a release on "Quitter";
  // by a click that opens it and a click on "Quitter"; and dismissed by a click away from it.
  async menu(run) {
    const entry = async (page) => {
      const handle = await page.waitForSelector(kQuitter,
                                                {visible: true, timeout: web.kDeadline});
      const box = await handle.boundingBox();
      return [box.x + box.width / 2, box.y + box.height / 2];
    };
    const [x0, y0] = [150, 100];
    // Press, move onto the entry, release.
    {
      const page = await run.open();
      const [x, y] = await web.canvasOrigin(page);
      await page.mouse.move(x + x0, y + y0);
      await page.mouse.down({button: 'right'});
      const [ex, ey] = await entry(page);
      await page.mouse.move(ex, ey);
      await page.mouse.up({button: 'right'});
      await ended(page, 'after choosing Quitter by press and release');
      await page.close();
    }
    // Click to open, click the entry.
    {
      const page = await run.open();
      const [x, y] = await web.canvasOrigin(page);
      await page.mouse.click(x + x0, y + y0, {button: 'right'});
      const [ex, ey] = await entry(page);
      await page.mouse.click(ex, ey);
      await ended(page, 'after choosing Quitter by two clicks');
      await page.close();
    }
    // Click to open, click away: the menu goes, the program runs on and the picture stays.
    {
      const page = await run.open();
      const first = run.save('before-menu', await web.picture(page));
      const [x, y] = await web.canvasOrigin(page);
      await page.mouse.click(x + x0, y + y0, {button: 'right'});
      await entry(page);
      await page.mouse.click(x + 20, y + 180);
      await page.waitForSelector(kQuitter, {hidden: true, timeout: web.kDeadline});
      await web.settle(page);
      const same = run.diff(run.save('after-menu-dismissed', await web.picture(page)), first);
      check(same.ok, `dismissing the menu changed the picture: ${same.said}`);
      check(await page.$eval('#status', (s) => s.textContent) !== kEnded,
            'dismissing the menu ended the program');
      check(await play(page, {kind: 'key', key: 'x', modifiers: []}),
            'after the menu was dismissed, x drew nothing');
      await page.close();
    }
  },

  // Esc ends the program: the page says so, and neither a key nor a drag draws anything after.
  async end(run) {
    for (const modifiers of [[], ['shift'], ['ctrl'], ['alt']]) {
      const page = await run.open();
      await web.typeKey(page, 'Escape', modifiers);
      await ended(page, `after ${[...modifiers, 'Esc'].join('+')}`);
      await page.close();
    }
  },

  // Each gesture moves the view exactly as the drag it stands for, from the same start,
  // and shows the same picture, which is the drag's reference picture within its allowance.
  async touch(run) {
    const gestures = [
      // One finger turns as a Shift-drag does.
      {name: 'turn', fingers: [[[150, 100], [180, 140]]], drag: ['shift', [150, 100], [180, 140]]},
      // Two fingers moving together pan as an Alt-drag does, by their midpoint's motion.
      {name: 'pan', fingers: [[[130, 100], [160, 140]], [[170, 100], [200, 140]]],
       drag: ['alt', [150, 100], [180, 140]]},
      // Two fingers spreading 40 pixels apart zoom as a Ctrl-drag 40 pixels down does.
      {name: 'zoom-in', fingers: [[[130, 100], [110, 100]], [[170, 100], [190, 100]]],
       drag: ['ctrl', [150, 100], [150, 140]]},
      // and closing 40 pixels as one 40 pixels up.
      {name: 'zoom-out', fingers: [[[110, 100], [130, 100]], [[190, 100], [170, 100]]],
       drag: ['ctrl', [150, 140], [150, 100]]},
    ];
    const failures = [];
    for (const gesture of gestures) {
      // Two fingers that move together need one touch event for both, which only Chromium's
      // protocol sends: puppeteer's touch over WebDriver BiDi moves one finger an event.
      if (gesture.fingers.length > 1 && run.opts.browser !== 'chromium') {
        console.log(`${gesture.name}: not played in ${run.opts.browser} (one finger an event)`);
        continue;
      }
      const dragged = await run.open();
      await web.drag(dragged, gesture.drag[0].split('+'), gesture.drag[1], gesture.drag[2]);
      await web.settle(dragged);
      const dragState = view(await dragged.evaluate(() => window.ncubesViewState()));
      const dragPicture = run.save(`${gesture.name}-dragged`, await web.picture(dragged));
      await dragged.close();

      const touched = await run.open({touch: true});
      // A gesture's fingers rest no longer than a busy machine makes them: not a long press.
      await touched.evaluate((ms) => { window.ncubesLongPressMs = ms; }, web.kDeadline);
      const start = view(await touched.evaluate(() => window.ncubesViewState()));
      await touch(run, touched, gesture.fingers);
      await web.settle(touched);
      const touchState = view(await touched.evaluate(() => window.ncubesViewState()));
      if (isDeepStrictEqual(touchState, start)) failures.push(`${gesture.name}: the gesture moved nothing`);
      if (!sameView(touchState, dragState))
        failures.push(`${gesture.name}: the view state after the gesture\n  ${JSON.stringify(touchState)}\n` +
                      `differs from the drag's\n  ${JSON.stringify(dragState)}`);
      const result = await run.compareWithReference(touched, gesture.name, `${gesture.name}-touched`);
      const same = run.diff(result.seen, dragPicture);
      console.log(`${gesture.name}: against the drag's picture: ${same.said}; ${result.message}`);
      if (!same.ok) failures.push(`${gesture.name}: the picture differs from the drag's: ${same.said}`);
      if (gesture.drag[0] !== 'ctrl' && !result.ok) failures.push(result.message);
      await touched.close();
    }
    // A long press opens the menu, whose entry a tap then chooses.
    const page = await run.open({touch: true});
    const box = await (await web.longPressMenu(page)).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await ended(page, 'after a long press and a tap on Quitter');
    await page.close();
    check(!failures.length, failures.join('\n'));
  },

  // The program's keys that a browser would take for itself reach the program: the page calls
  // preventDefault on them, and each draws what the program draws for it.
  async 'taken-back'(run) {
    const keys = [
      ['preset-ctrl-page-down', 'Page_Down', ['ctrl']], ['preset-ctrl-page-up', 'Page_Up', ['ctrl']],
      ['preset-ctrl-left', 'Left', ['ctrl']], ['preset-ctrl-right', 'Right', ['ctrl']],
      ['preset-ctrl-up', 'Up', ['ctrl']], ['preset-ctrl-down', 'Down', ['ctrl']],
      ['key-alt-left', 'Left', ['alt']], ['key-alt-right', 'Right', ['alt']],
      ['key-alt-up', 'Up', ['alt']], ['key-alt-down', 'Down', ['alt']],
      ['key-alt-page-up', 'Page_Up', ['alt']], ['key-alt-page-down', 'Page_Down', ['alt']],
    ];
    const failures = [];
    for (const [name, key, modifiers] of keys) {
      const page = await run.open();
      // Listening last, on the window, sees what the page did with the key before.
      await page.evaluate(() => {
        window.ncubesTestPrevented = [];
        window.addEventListener('keydown', (e) => {
          if (!['Control', 'Alt', 'Shift'].includes(e.key))
            window.ncubesTestPrevented.push([e.key, e.defaultPrevented]);
        });
      });
      const times = name.startsWith('key-alt') ? 5 : 1;  // the table's rows
      for (let i = 0; i < times; ++i)
        if (!(await play(page, {kind: 'key', key, modifiers})))
          failures.push(`${modifiers}+${key} drew nothing`);
      const prevented = await page.evaluate(() => window.ncubesTestPrevented);
      if (!prevented.length || !prevented.every(([, p]) => p))
        failures.push(`${modifiers}+${key}: not every keydown was prevented: ${JSON.stringify(prevented)}`);
      const result = await run.compareWithReference(page, name);
      console.log(`${modifiers}+${key}: prevented ${JSON.stringify(prevented)}; ${result.message}`);
      if (!result.ok) failures.push(result.message);
      await page.close();
    }
    check(!failures.length, failures.join('\n'));
  },

  ...pageChecks(check),
  context: (run) => context(run, check),
};

// The view a state shows: every field but the drag's bookkeeping (the mode of the last drag, its
// button and last pointer position), in which a two-finger move, a pinch and a pan at once,
// need not end as the one drag it is compared with.
function view(state) {
  const {mode, lastButton, dragging, lastX, lastY, ...rest} = state;
  return rest;
}

// Whether two views are the same: every field equal, but the zoom within a millionth of itself.
// A pinch reaches the zoom by another sum of the same pixels than the one Ctrl-drag (1.17165911
// for 1.17165923 at 40 pixels of spread); a wrong rate moves it by a hundredth a pixel.
function sameView(a, b) {
  const {zoom: za, ...ra} = a;
  const {zoom: zb, ...rb} = b;
  return isDeepStrictEqual(ra, rb) && Math.abs(za - zb) <= 1e-6 * Math.abs(zb);
}

// Waits until the page says the program ended, then checks that input draws nothing more.
async function ended(page, when) {
  await web.waitInPage(page, `"${kEnded}" ${when}`,
                       (text) => document.querySelector('#status')?.textContent === text, kEnded);
  const before = await page.evaluate(() => window.ncubesFrames);
  await web.typeKey(page, 'x');
  await web.drag(page, ['shift'], [150, 100], [180, 140]);
  await web.settle(page);
  const after = await page.evaluate(() => window.ncubesFrames);
  check(after === before, `${when}, input still drew ${after - before} frames`);
}

// Puts fingers down at their first points, moves all of them to their second in one touch
// event, and lifts them: the Chromium protocol's touch events carry every finger at once.
async function touch(run, page, fingers) {
  const [x, y] = await web.canvasOrigin(page);
  const at = (i) => fingers.map(([...points], id) => ({x: x + points[i][0], y: y + points[i][1], id}));
  if (run.opts.browser === 'chromium') {
    const client = await page.createCDPSession();
    await client.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: at(0)});
    await client.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: at(1)});
    await client.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await client.detach();
    return;
  }
  // Elsewhere through puppeteer's touch screen: one finger.
  const [start] = at(0), [end] = at(1);
  const finger = await page.touchscreen.touchStart(start.x, start.y);
  await finger.move(end.x, end.y);
  await finger.end();
}

async function main() {
  const opts = options(process.argv.slice(2));
  const run = new Run(opts, web.loadPuppeteer(opts.driver));
  const body = checks[opts.check];
  if (!body) throw new Error(`no check "${opts.check}" (${Object.keys(checks).join(', ')})`);
  await run.start(launchOptions[opts.check]);
  try {
    await body(run);
    if (run.problems?.length) throw new Failure(`the page threw: ${run.problems.join('\n')}`);
  } finally {
    await run.session.close();
  }
  console.log(`${opts.check} in ${opts.browser}: passed`);
}

main().catch((error) => {
  console.error(error instanceof Failure ? `FAILED: ${error.message}` : error);
  process.exit(1);
});
