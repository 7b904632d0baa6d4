// The web build's benchmark (make bench-web), in one run beside the native program's:
//   node bench-web.mjs --page build-web/ncubes.html --driver DIR --native build/bench/frame_bench
// - the time from navigation to the page's first frame (ncubesReady), in Chromium (SwiftShader),
//   median of several loads;
// - the frame at n = 7 and n = 1000, grid off: each frame that a real key press (x) makes the
//   page draw, timed from the start of the animation frame's callback that draws it to the end
//   of a gl.finish() and a pixel read back after it, as the native frame_bench times a frame
//   with glFinish after it;
//   the cube count is set with real '+' presses;
// - the native frame at the same counts, from frame_bench in the same run;
// then a Markdown table for docs/performance.md and the goals checked.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, statSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {gzipSync} from 'node:zlib';

import * as web from './browser.mjs';

const kLoads = 7;       // page loads timed
const kFrames = {7: 41, 1000: 15};  // frames timed at each count (their median is given)

function options(argv) {
  const out = {};
  for (let i = 0; i + 1 < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  for (const needed of ['page', 'driver', 'native'])
    if (!out[needed]) throw new Error(`--${needed} is needed`);
  return out;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// The native frame at n = 7 and 1000, grid off: frame_bench's medians, wall time in ms.
function nativeFrames(frameBench) {
  const scratch = mkdtempSync(join(tmpdir(), 'ncubes-bench-'));
  try {
    const out = join(scratch, 'frame.json');
    execFileSync(frameBench, ['--benchmark_filter=^frame/n:(7|1000)/grid:0/',
                              `--benchmark_out=${out}`, '--benchmark_out_format=json'],
                 {stdio: ['ignore', 'ignore', 'inherit']});
    const result = {};
    for (const b of JSON.parse(readFileSync(out, 'utf8')).benchmarks) {
      const m = /^frame\/n:(\d+)\/grid:0\/.*_median$/.exec(b.name);
      if (m) result[m[1]] = b.real_time;  // in the benchmark's unit, ms
    }
    return result;
  } finally {
    rmSync(scratch, {recursive: true, force: true});
  }
}

// The time from navigation to the first frame, in ms: when the page sets ncubesReady.
async function firstFrame(session, path) {
  const times = [];
  for (let i = 0; i < kLoads; ++i) {
    const page = await session.browser.newPage();
    await page.setViewport({width: 900, height: 700, deviceScaleFactor: 1});
    await page.evaluateOnNewDocument(() => {
      let ready = false;
      Object.defineProperty(window, 'ncubesReady', {
        configurable: true,
        get: () => ready,
        set: (value) => {
          if (value && !ready) window.ncubesBenchReadyAt = performance.now();
          ready = value;
        },
      });
    });
    await page.goto(pathToFileURL(path).href, {timeout: web.kDeadline});
    await web.waitInPage(page, 'its first frame', () => window.ncubesReady === true);
    times.push(await page.evaluate(() => window.ncubesBenchReadyAt));
    await page.close();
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

// The page's frame at `cubes` cubes: the median of the frames that x presses draw, ms.
async function pageFrames(page, cubes) {
  for (let n = await page.evaluate(() => window.ncubesViewState().cubeCount); n < cubes; ++n)
    await web.typeKey(page, '+');
  await web.settle(page);
  const shown = await page.evaluate(() => window.ncubesViewState().cubeCount);
  if (shown !== cubes) throw new Error(`the page shows ${shown} cubes, not ${cubes}`);
  await page.evaluate(() => { window.ncubesBenchFrames = []; });
  for (let i = 0; i < kFrames[cubes]; ++i) {
    await web.typeKey(page, 'x');
    await web.settle(page);
  }
  const times = await page.evaluate(() => window.ncubesBenchFrames);
  if (times.length < kFrames[cubes]) throw new Error(`${times.length} frames drawn for ${kFrames[cubes]} presses`);
  return median(times);
}

async function main() {
  const opts = options(process.argv.slice(2));
  const date = new Date().toISOString().slice(0, 10);
  const size = statSync(opts.page).size;
  const gzipped = gzipSync(readFileSync(opts.page), {level: 9}).length;
  const native = nativeFrames(opts.native);

  const session = await web.startBrowser(web.loadPuppeteer(opts.driver), 'chromium');
  let version, first, frames;
  try {
    version = await session.version();
    first = await firstFrame(session, opts.page);
    const page = await session.browser.newPage();
    await page.setViewport({width: 900, height: 700, deviceScaleFactor: 1});
    await page.evaluateOnNewDocument(timeFrames);
    await page.goto(pathToFileURL(opts.page).href, {timeout: web.kDeadline});
    await web.waitInPage(page, 'its first frame', () => window.ncubesReady === true);
    await page.focus('#canvas');
    frames = {7: await pageFrames(page, 7), 1000: await pageFrames(page, 1000)};
    await page.close();
  } finally {
    await session.close();
  }

  const ms = (v) => v.toFixed(3);
  console.log(`\nmake bench-web, ${date}, ${version} (SwiftShader), ${web.cpuNote()}`);
  console.log(`single file: ${size} bytes, ${gzipped} gzipped (goal: at most 300 KB = 307200)`);
  console.log(`first frame after navigation: median ${ms(median(first))} ms of ${kLoads} loads ` +
              `(${first.map(ms).join(', ')}) (goal: within 1000 ms)`);
  console.log('\n| frame, grid off | page (ms) | native (ms) | page / native |');
  console.log('|---|---:|---:|---:|');
  for (const n of [7, 1000])
    console.log(`| n = ${n} | ${ms(frames[n])} | ${ms(native[n])} | ${(frames[n] / native[n]).toFixed(2)} |`);
  const goals = [
    [gzipped <= 300 * 1024, 'the single file at most 300 KB gzipped'],
    [median(first) <= 1000, 'the first frame within 1 s of navigation'],
    [frames[1000] <= 3 * native[1000], 'the frame at n = 1000 at most 3 x native'],
  ];
  console.log('');
  for (const [met, goal] of goals) console.log(`${met ? 'met' : 'MISSED'}: ${goal}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
