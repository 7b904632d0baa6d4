// Starting a headless browser on the web build's page and driving it with real input events
// (the DevTools protocol in Chromium, WebDriver BiDi in Firefox, both through puppeteer-core),
// for the web tests (test-web.mjs) and the benchmark (bench-web.mjs).
import {spawn} from 'node:child_process';
import {accessSync, constants, existsSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {createConnection} from 'node:net';
import {createRequire} from 'node:module';
import {availableParallelism, loadavg, tmpdir} from 'node:os';
import {delimiter, isAbsolute, join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';

// How long a page may take to do what a step asks: far more than it ever takes, so that only a
// fault reaches it, at any load.
export const kDeadline = 30000;

// puppeteer-core from the folder `npm ci` installed it in (the build tree's, not the sources').
export function loadPuppeteer(driverDir) {
  return createRequire(resolve(driverDir, 'package.json'))('puppeteer-core');
}

// The full path of a program named on PATH, or of `name` itself when it is a path.
export function findProgram(name) {
  const candidates = isAbsolute(name) ? [name]
      : (process.env.PATH || '').split(delimiter).map((dir) => join(dir, name));
  for (const candidate of candidates) {
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not there: the next
    }
  }
  throw new Error(`${name} is not on PATH (scripts/install-deps web installs it)`);
}

// The browsers tried, each with its program (found on PATH, or named by an environment
// variable) and what puppeteer needs to start it headless here.
export const kBrowsers = {
  chromium: {
    program: () => findProgram(process.env.NCUBES_CHROMIUM || 'chromium'),
    launch: (executablePath, userDataDir) => ({
      browser: 'chrome',
      executablePath,
      userDataDir,
      headless: true,  // --headless=new
      args: [
        // WebGL drawn on the processor: SwiftShader through ANGLE.
        '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
        // No connections of its own: this machine's network is closed.
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--disable-quic', '--no-first-run', '--no-default-browser-check',
        // Chromium refuses to start as root with its sandbox; a user keeps it.
        ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
      ],
    }),
  },
  // Firefox's headless mode finds no OpenGL for WebGL here ("Exhausted GL driver options"):
  // it runs in a window on an X server of its own instead, where Mesa's llvmpipe draws WebGL.
  firefox: {
    program: () => findProgram(process.env.NCUBES_FIREFOX || 'firefox-esr'),
    display: true,
    launch: (executablePath, userDataDir) => ({
      browser: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath,
      userDataDir,
      headless: false,
      extraPrefsFirefox: {
        'app.update.enabled': false,
        'browser.safebrowsing.malware.enabled': false,
        'browser.safebrowsing.phishing.enabled': false,
        'network.captive-portal-service.enabled': false,
        'network.connectivity-service.enabled': false,
        'extensions.getAddons.cache.enabled': false,
        'toolkit.telemetry.enabled': false,
        'datareporting.policy.dataSubmissionEnabled': false,
      },
    }),
  },
};

// Whether something accepts connections on the socket at `path`.
function socketAnswers(path) {
  return new Promise((resolve) => {
    const socket = createConnection({path});
    socket.on('connect', () => { socket.destroy(); resolve(true); });
    socket.on('error', () => resolve(false));
  });
}

// Starts an Xvfb on display `number`: the server once it accepts clients, or null when it ended
// first, as when another server took the number (its lock file in /tmp says so).
async function startServer(number) {
  // On its socket file in this /tmp alone, as the tests' servers (tools/xdriver): no port, no
  // abstract socket, which the whole network namespace shares. With a number given it takes
  // the number's lock file, which -displayfd would skip.
  const server = spawn(findProgram('Xvfb'), [`:${number}`, '-screen', '0', '1280x1024x24',
                                             '-nolisten', 'tcp', '-nolisten', 'local'],
                       {stdio: ['ignore', 'ignore', 'pipe']});
  let errors = '';
  server.stderr.on('data', (data) => { errors += data; });
  const ended = new Promise((resolve) => server.on('exit', () => resolve('ended')));
  // Ready once the number's lock file names it and its socket answers: one that lost the
  // number to another server ends by itself, while that one's socket answers meanwhile.
  const lock = `/tmp/.X${number}-lock`;
  const ours = () => {
    try {
      return Number(readFileSync(lock, 'utf8').trim()) === server.pid;
    } catch {
      return false;
    }
  };
  const ready = (async () => {
    const deadline = Date.now() + kDeadline;
    while (Date.now() < deadline && server.exitCode === null && server.signalCode === null) {
      if (ours() && await socketAnswers(`/tmp/.X11-unix/X${number}`)) return true;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return false;
  })();
  const how = await Promise.race([ended, ready]);
  if (how === 'ended') return null;
  if (!how) {
    server.kill('SIGKILL');
    throw new Error(`Xvfb did not accept clients on :${number}: ${errors}`);
  }
  return server;
}

// An X server of its own, on the first number with no lock file in this /tmp that no other
// server answers on its abstract socket (which clients try first): {display: ':N', stop()}.
export async function startXvfb() {
  let server = null;
  let number = 0;
  for (; number < 1000 && !server; number += server ? 0 : 1) {
    const abstract = readFileSync('/proc/net/unix', 'utf8').split('\n')
        .map((line) => line.trim().split(/\s+/))  // a listening socket's flags are 00010000
        .some((fields) => fields[3] === '00010000' && fields[7] === `@/tmp/.X11-unix/X${number}`);
    if (!existsSync(`/tmp/.X${number}-lock`) && !abstract) server = await startServer(number);
  }
  if (!server) throw new Error('Xvfb found no free display number');
  // Not left behind when this process ends without stopping it (a failure, a signal).
  const orphan = () => server.kill('SIGTERM');
  process.on('exit', orphan);
  return {
    display: `:${number}`,
    async stop() {
      process.off('exit', orphan);
      if (server.exitCode !== null) return;
      const ended = new Promise((resolve) => server.on('exit', resolve));
      server.kill('SIGTERM');
      await ended;
    },
  };
}

// Starts `name` with a profile of its own (and an X server where it needs one), all removed by
// close(). `windowed`: in a window on an X server of its own, for real X input. `firefoxPrefs`:
// preferences given to Firefox on top of its own.
export async function startBrowser(puppeteer, name, {windowed = false, firefoxPrefs = {}} = {}) {
  let kind = kBrowsers[name];
  if (!kind) throw new Error(`no browser "${name}" (${Object.keys(kBrowsers).join(', ')})`);
  if (windowed && !kind.display) {
    const headless = kind;
    kind = {...headless, display: true, launch: (...args) => {
      const options = headless.launch(...args);
      return {...options, headless: false,
              args: [...options.args, '--ozone-platform=x11', '--window-position=0,0',
                     '--window-size=1200,900']};
    }};
  }
  const profile = mkdtempSync(join(tmpdir(), `ncubes-${name}-`));
  let browser, xvfb;
  const cleanUp = async () => {
    if (browser) await browser.close().catch(() => {});
    if (xvfb) await xvfb.stop();
    rmSync(profile, {recursive: true, force: true});
  };
  try {
    const options = {...kind.launch(kind.program(), profile), protocolTimeout: kDeadline * 2};
    if (options.extraPrefsFirefox) Object.assign(options.extraPrefsFirefox, firefoxPrefs);
    if (kind.display) {
      xvfb = await startXvfb();
      options.env = {...process.env, DISPLAY: xvfb.display};
    }
    browser = await puppeteer.launch(options);
  } catch (error) {
    await cleanUp();
    throw error;
  }
  return {
    browser,
    name,
    display: xvfb?.display,  // the X server it runs on, if one of its own
    async version() { return browser.version(); },
    close: cleanUp,
  };
}

// Waits until `predicate` (run in the page, with `arg`) is true; `what` names it in the error.
export async function waitInPage(page, what, predicate, arg) {
  try {
    await page.waitForFunction(predicate, {timeout: kDeadline, polling: 'raf'}, arg);
  } catch (error) {
    throw new Error(`the page did not come to ${what} within ${kDeadline} ms: ${error.message}`);
  }
}

// The page's frame count once it has stopped drawing: no new frame over two animation frames
// in a row (the program draws only when something changed).
export async function settle(page) {
  const settled = page.evaluate(() => new Promise((resolve) => {
    let last = window.ncubesFrames, still = 0;
    const tick = () => {
      if (window.ncubesFrames === last) {
        if (++still >= 2) return resolve(last);
      } else {
        last = window.ncubesFrames;
        still = 0;
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }));
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`the page kept drawing for ${kDeadline} ms`)),
                       kDeadline);
  });
  try {
    return await Promise.race([settled, late]);
  } finally {
    clearTimeout(timer);
  }
}

// Opens the page at `path` in a new tab of 300 x 200 canvas pixels at ratio 1 and waits for its
// first frame; `touch` gives it a touch screen.
export async function openPage(session, path, {touch = false} = {}) {
  const page = await session.browser.newPage();
  await page.setViewport({width: 900, height: 700, deviceScaleFactor: 1, hasTouch: touch});
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.goto(pathToFileURL(path).href, {timeout: kDeadline});
  await waitInPage(page, 'its first frame (ncubesReady)', () => window.ncubesReady === true);
  await settle(page);
  await page.focus('#canvas');
  return {page, problems};
}

// The page's menu entry, as a person's assistive technology finds it.
export const kQuitter = '::-p-aria([name="Quitter"][role="menuitem"])';

// Opens the menu with a finger held on the middle of a 300 x 200 picture until the menu shows,
// then lifted where it touched (which chooses nothing); returns the entry.
export async function longPressMenu(page) {
  const [x, y] = await canvasOrigin(page);
  const finger = await page.touchscreen.touchStart(x + 150, y + 100);
  const entry = await page.waitForSelector(kQuitter, {visible: true, timeout: kDeadline});
  await finger.end();
  return entry;
}

// The canvas's top-left corner in the page, in CSS pixels. It may lie at a fraction of a pixel
// (the page's text above it sets its top); mouse events then carry whole page pixels, touches
// fractions, and the page rounds either to the nearest canvas pixel.
export async function canvasOrigin(page) {
  return page.$eval('#canvas', (canvas) => {
    const box = canvas.getBoundingClientRect();
    return [box.left + canvas.clientLeft, box.top + canvas.clientTop];
  });
}

// The canvas as a PNG: what the screen shows of it, without what the page draws over it (the
// focus ring, the frame's resize grip in its corner).
export async function picture(page) {
  const canvas = await page.$('#canvas');
  const style = await page.addStyleTag({content: '#canvas { outline: none !important; } ' +
                                                 '#frame { resize: none !important; }'});
  try {
    return Buffer.from(await canvas.screenshot({type: 'png'}));
  } finally {
    await style.evaluate((element) => element.remove());
  }
}

// The snapshot tool's key names (X keysym names, or one character) as the key puppeteer types.
const kKeys = {
  space: ' ', Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight',
  Page_Up: 'PageUp', Page_Down: 'PageDown', Escape: 'Escape', Return: 'Enter', Tab: 'Tab',
  BackSpace: 'Backspace', Home: 'Home', End: 'End', F1: 'F1', '+': 'Equal', '-': 'Minus',
  w: 'KeyW',
};
const kModifierKeys = {shift: 'Shift', ctrl: 'Control', alt: 'Alt', meta: 'Meta'};

// The physical key for a name and whether Shift makes it: "X" is Shift with the X key, "+" is
// Shift with = on the US keyboard the browser is given.
function physical(name) {
  if (/^[a-z]$/.test(name)) return {code: `Key${name.toUpperCase()}`, shift: false};
  if (/^[A-Z]$/.test(name)) return {code: `Key${name}`, shift: true};
  if (/^[0-9]$/.test(name)) return {code: `Digit${name}`, shift: false};
  if (name === '+') return {code: 'Equal', shift: true};
  if (name in kKeys) return {code: kKeys[name], shift: false};
  throw new Error(`no key "${name}" here`);
}

// Presses and releases a key with modifiers held, as a person does: modifiers down, the key
// down and up, modifiers up.
export async function typeKey(page, name, modifiers = []) {
  const {code, shift} = physical(name);
  const held = modifiers.map((m) => kModifierKeys[m]);
  if (shift && !held.includes('Shift')) held.push('Shift');
  for (const m of held) await page.keyboard.down(m);
  await page.keyboard.press(code);
  for (const m of held.reverse()) await page.keyboard.up(m);
}

// A left drag from one canvas point to another in one motion, with modifiers held throughout,
// as the snapshot tool plays it.
export async function drag(page, modifiers, from, to, {button = 'left'} = {}) {
  const [x, y] = await canvasOrigin(page);
  const held = modifiers.map((m) => kModifierKeys[m]);
  await page.mouse.move(x + from[0], y + from[1]);
  for (const m of held) await page.keyboard.down(m);
  await page.mouse.down({button});
  await page.mouse.move(x + to[0], y + to[1]);
  await page.mouse.up({button});
  for (const m of held.reverse()) await page.keyboard.up(m);
}

// The cores this process may run on and the machine's load, for a benchmark's heading.
export function cpuNote() {
  return `${availableParallelism()} cores, load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`;
}

// Resizes the canvas as a reader does: drags the corner of the frame around it (the page's
// `#frame`, which CSS lets the reader resize) until the canvas is `width` x `height`.
export async function resizeCanvas(page, width, height) {
  const box = await page.$eval('#frame', (frame) => {
    const r = frame.getBoundingClientRect();
    const canvas = document.querySelector('#canvas');
    return {right: r.right, bottom: r.bottom, width: canvas.clientWidth, height: canvas.clientHeight};
  });
  // The resize handle is the frame's bottom-right corner, a few pixels inside its border.
  const [x, y] = [box.right - 3, box.bottom - 3];
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + width - box.width, y + height - box.height, {steps: 4});
  await page.mouse.up();
  await waitInPage(page, `a canvas of ${width} x ${height}`, ([w, h]) => {
    const canvas = document.querySelector('#canvas');
    return canvas.clientWidth === w && canvas.clientHeight === h && canvas.width === w &&
           canvas.height === h;
  }, [width, height]);
}
