// The web build's benchmark (make bench-web), in one run beside the native program's and beside
// a floor page:
//   node bench-web.mjs --page build-web/ncubes.html --driver DIR --native build/bench/frame_bench
//                      [--floor tests/web/floor.html]
// - the time from navigation to the first frame (ncubesReady), in Chromium (SwiftShader), median
//   of several loads, of the page and of the floor page (floor.html: a WebGL context on the
//   page's 300 x 200 canvas, cleared), their loads taken in turns in one browser;
// - the frame at n = 7 and n = 1000, grid off: each frame that a real key press (x) makes the
//   page draw, timed from the start of the animation frame's callback that draws it to the end
//   of a gl.finish() and a pixel read back after it, as the native frame_bench times a frame
//   with glFinish after it;
//   the cube count is set with real '+' presses; the floor page's frame (a clear) the same way;
// - the native frame at the same counts and the native floor (clear and swap), from frame_bench
//   in the same run;
// then a Markdown table for docs/performance.md and each goal as met or missed. A missed goal
// does not fail the run (CI runs it on a busy machine, where the figures say little); a figure
// that could not be measured does.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, statSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import {gzipSync} from 'node:zlib';

import * as web from './browser.mjs';

const kLoads = 7;  // loads timed of each page
const kFrames = {floor: 41, 7: 41, 1000: 15};  // frames timed at each count (their median is given)
// The goals (docs/performance.md): the first frame within the floor's + 250 ms, the frame at
// n = 7 at most 3 x native and at n = 1000 at most 2 x native, and the single file gzipped no
// larger than when they were set: 71.6 KB (71,577 bytes at commit a179ebb; the version the page
// shows moves it by a byte or so).
const kFirstFrameOverFloorMs = 250;
const kRatio = {7: 3, 1000: 2};
const kGzippedBytes = 71600;

function options(argv) {
  const out = {floor: fileURLToPath(new URL('floor.html', import.meta.url))};
  for (let i = 0; i + 1 < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  for (const needed of ['page', 'driver', 'native'])
    if (!out[needed]) throw new Error(`--${needed} is needed`);
  return out;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// A figure the run could not measure ends it: a table with a hole in it would read as a result.
function measured(value, what) {
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0)
    throw new Error(`could not measure ${what} (got ${value})`);
  return value;
}

// The native floor and frames at n = 7 and 1000, grid off: frame_bench's medians, wall time in ms.
function nativeFrames(frameBench) {
  const scratch = mkdtempSync(join(tmpdir(), 'ncubes-bench-'));
  try {
    const out = join(scratch, 'frame.json');
    execFileSync(frameBench, ['--benchmark_filter=^frame/(floor|n:(7|1000)/grid:0)/',
                              `--benchmark_out=${out}`, '--benchmark_out_format=json'],
                 {stdio: ['ignore', 'ignore', 'inherit']});
    const result = {};
    for (const b of JSON.parse(readFileSync(out, 'utf8')).benchmarks) {
      const m = /^frame\/(floor|n:(\d+)\/grid:0)\/.*_median$/.exec(b.name);
      if (m) result[m[2] ?? 'floor'] = b.real_time;  // in the benchmark's unit, ms
    }
    return result;
  } finally {
    rmSync(scratch, {recursive: true, force: true});
  }
}

// Records when the page first sets ncubesReady (window.ncubesBenchReadyAt, ms from navigation).
function markReady() {
  let ready = false;
  Object.defineProperty(window, 'ncubesReady', {
    configurable: true,
    get: () => ready,
    set: (value) => {
      if (value && !ready) window.ncubesBenchReadyAt = performance.now();
      ready = value;
    },
  });
}

// One load of the page at `path` in a new tab: the time from navigation to its first frame, ms.
async function loadOnce(session, path) {
  const page = await session.browser.newPage();
  try {
    await page.setViewport({width: 900, height: 700, deviceScaleFactor: 1});
    await page.evaluateOnNewDocument(markReady);
    await page.goto(pathToFileURL(path).href, {timeout: web.kDeadline});
    await web.waitInPage(page, 'its first frame', () => window.ncubesReady === true);
    return await page.evaluate(() => window.ncubesBenchReadyAt);
  } finally {
    await page.close();
  }
}

// The first frames of the page and of the floor, kLoads each, in turns (page first, then floor
// first, ...) so that neither has the browser's first start (its GPU process) or a change of
// load to itself.
async function firstFrames(session, paths) {
  const times = {page: [], floor: []};
  for (let i = 0; i < kLoads; ++i) {
    for (const which of i % 2 ? ['floor', 'page'] : ['page', 'floor'])
      times[which].push(await loadOnce(session, paths[which]));
  }
  return times;
}

// Times every frame the page draws from now on (window.ncubesBenchFrames, ms): each animation
// frame's callback that draws one, with gl.finish() after it.
function timeFrames() {
  const request = window.requestAnimationFrame.bind(window);
  window.ncubesBenchFrames = [];
  window.requestAnimationFrame = (callback) => request((time) => {
    const frames = window.ncubesFrames || 0;
    const start = performance.now();
    callback(time);
    if ((window.ncubesFrames || 0) > frames) {
      // finish() alone returns before SwiftShader has drawn (a frame of 1,000 cubes timed
      // 1 ms): a pixel read back waits for the drawing.
      const gl = document.querySelector('#canvas').getContext('webgl');
      gl.finish();
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
      window.ncubesBenchFrames.push(performance.now() - start);
    }
  });
}

// Opens `path` in a new tab with its frames timed, at its first frame and with the focus on the
// canvas.
async function openTimed(session, path) {
  const page = await session.browser.newPage();
  await page.setViewport({width: 900, height: 700, deviceScaleFactor: 1});
  await page.evaluateOnNewDocument(timeFrames);
  await page.goto(pathToFileURL(path).href, {timeout: web.kDeadline});
  await web.waitInPage(page, 'its first frame', () => window.ncubesReady === true);
  await page.focus('#canvas');
  return page;
}

// The median of the frames that `count` x presses draw, ms.
async function pressedFrames(page, count) {
  await web.settle(page);
  await page.evaluate(() => { window.ncubesBenchFrames = []; });
  for (let i = 0; i < count; ++i) {
    await web.typeKey(page, 'x');
    await web.settle(page);
  }
  const times = await page.evaluate(() => window.ncubesBenchFrames);
  if (times.length < count) throw new Error(`${times.length} frames drawn for ${count} presses`);
  return median(times);
}

// The page's frame at `cubes` cubes.
async function pageFrames(page, cubes) {
  for (let n = await page.evaluate(() => window.ncubesViewState().cubeCount); n < cubes; ++n)
    await web.typeKey(page, '+');
  await web.settle(page);
  const shown = await page.evaluate(() => window.ncubesViewState().cubeCount);
  if (shown !== cubes) throw new Error(`the page shows ${shown} cubes, not ${cubes}`);
  return pressedFrames(page, kFrames[cubes]);
}

async function main() {
  const opts = options(process.argv.slice(2));
  const date = new Date().toISOString().slice(0, 10);
  const loadBefore = web.cpuNote();
  const size = statSync(opts.page).size;
  const gzipped = gzipSync(readFileSync(opts.page), {level: 9}).length;
  const native = nativeFrames(opts.native);
  for (const key of ['floor', 7, 1000]) measured(native[key], `the native frame at ${key}`);

  const session = await web.startBrowser(web.loadPuppeteer(opts.driver), 'chromium');
  let version, first, frames;
  try {
    version = await session.version();
    first = await firstFrames(session, {page: opts.page, floor: opts.floor});
    const floor = await openTimed(session, opts.floor);
    frames = {floor: await pressedFrames(floor, kFrames.floor)};
    await floor.close();
    const page = await openTimed(session, opts.page);
    frames[7] = await pageFrames(page, 7);
    frames[1000] = await pageFrames(page, 1000);
    await page.close();
  } finally {
    await session.close();
  }

  const firstPage = measured(median(first.page), 'the page\'s first frame');
  const firstFloor = measured(median(first.floor), 'the floor page\'s first frame');
  for (const key of ['floor', 7, 1000]) measured(frames[key], `the page's frame at ${key}`);

  const ms = (v) => v.toFixed(3);
  const ms0 = (v) => v.toFixed(0);
  const bytes = (v) => v.toLocaleString('en');
  const verdict = (met) => (met ? 'met' : 'missed');
  const goals = {
    size: gzipped <= kGzippedBytes,
    first: firstPage <= firstFloor + kFirstFrameOverFloorMs,
    7: frames[7] <= kRatio[7] * native[7],
    1000: frames[1000] <= kRatio[1000] * native[1000],
  };
  const loads = (times) => times.map(ms0).join(', ');
  console.log(`\nmake bench-web, ${date}, ${version} (SwiftShader), ${loadBefore}; ` +
              `at the end: ${web.cpuNote()}`);
  console.log('\n| | page | floor or native | page / native | goal |');
  console.log('|---|---:|---:|---:|---|');
  console.log(`| single file, gzipped (zlib, level 9) | ${bytes(gzipped)} bytes ` +
              `(${bytes(size)} plain) | | | at most ${bytes(kGzippedBytes)} bytes: ` +
              `${verdict(goals.size)} |`);
  console.log(`| navigation to the first frame, median of ${kLoads} loads | ${ms0(firstPage)} ms ` +
              `(${loads(first.page)}) | floor page ${ms0(firstFloor)} ms (${loads(first.floor)}) | | ` +
              `at most floor + ${kFirstFrameOverFloorMs} ms = ` +
              `${ms0(firstFloor + kFirstFrameOverFloorMs)} ms: ${verdict(goals.first)} ` +
              `(page - floor = ${ms0(firstPage - firstFloor)} ms) |`);
  console.log(`| frame, floor (median): page a clear, native a clear and swap | ${ms(frames.floor)} ms | ` +
              `${ms(native.floor)} ms | ${(frames.floor / native.floor).toFixed(1)} | |`);
  for (const n of [7, 1000])
    console.log(`| frame, n = ${n}, grid off (median) | ${ms(frames[n])} ms | ${ms(native[n])} ms | ` +
                `${(frames[n] / native[n]).toFixed(2)} | at most ${kRatio[n]} x native = ` +
                `${ms(kRatio[n] * native[n])} ms: ${verdict(goals[n])} |`);
  const met = Object.values(goals).filter((m) => m).length;
  console.log(`\ngoals met: ${met} of ${Object.keys(goals).length} (a missed goal does not fail the ` +
              'run: the figures of a busy machine say little; docs/performance.md says why a goal is missed)');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
