// Where the web page's time goes (make profile-web): Chromium's tracing, through the DevTools
// protocol, of the page built with wasm function names (emcc --profiling-funcs):
//   node profile-web.mjs --page build-web-profile/ncubes.html --driver DIR [--out DIR]
// It records, in headless Chromium with SwiftShader as make bench-web runs it:
// - the load, from navigation to the first frame (ncubesReady), after one load not recorded
//   (which starts WebGL in the GPU process), kLoads times;
// - the frames that real x presses draw at n = 7 and n = 1000, grid off, each from the start of
//   the animation frame's callback that draws it to the end of a gl.finish() after it, the
//   frame make bench-web times.
// Each of those spans is split by the page's own thread's V8 CPU profile samples
// (disabled-by-default-v8.cpu_profiler), each sample counted for the time to the next one and
// classed by the function it was in:
//   wasm           a function of the program's wasm (and the calls between wasm and JavaScript)
//   page JS        JavaScript of the page's own scripts (emscripten's runtime and what stands
//                  between the program and WebGL: the GL emulation, or a layer of the page's own)
//   WebGL calls    a method of a WebGL context or of one of its extensions (their names are read
//                  from the browser), and getContext, and the time inside the WebGL
//                  implementation's trace events (category gpu) whatever the sample; of which
//                  waiting on the GPU process (its waits: synchronous queries, finish) and
//                  flushing commands to it (its flushes)
//   browser        the rest of the page's thread: V8 and Blink outside JavaScript ("(program)":
//                  parsing and compiling, the event loop), garbage collection, other native
//                  calls, the driver's own scripts
//   idle           the thread idle (inside a frame, none: it runs from start to finish)
// and beside it the GPU process's main thread, which runs at the same time as the page's thread
// (so it does not add to the columns above): the time its tasks take, of which the commands of
// WebGL contexts (the trace's "WebGL" events: ANGLE and SwiftShader drawing the page's calls)
// and the display compositor's SwapBuffers (the browser's own frame of the page), and the
// processor time of its tasks; where that is less than their time, the thread waits, on
// SwiftShader's threads among others, which write no trace events. The traces are kept in
// --out (open them in the DevTools Performance panel or the trace viewer).
import {mkdirSync, writeFileSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';

import * as web from './browser.mjs';

const kLoads = 3;                     // loads recorded
const kFrames = {7: 41, 1000: 15};    // frames recorded at each count, as make bench-web times
const kCategories = [
  '__metadata', 'toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline',
  'v8', 'v8.execute', 'v8.wasm', 'disabled-by-default-v8.cpu_profiler',
  'disabled-by-default-v8.cpu_profiler.hires', 'blink.user_timing',
  'gpu', 'blink', 'cc', 'viz',
];
const kClasses = ['wasm', 'page JS', 'WebGL calls', 'browser', 'idle'];

function options(argv) {
  const out = {out: 'build-web-profile/traces'};
  for (let i = 0; i + 1 < argv.length; i += 2) out[argv[i].replace(/^--/, '')] = argv[i + 1];
  for (const needed of ['page', 'driver'])
    if (!out[needed]) throw new Error(`--${needed} is needed`);
  return out;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// In the page before its scripts: a performance.measure "ncubes-load" from navigation to the
// first frame (ncubesReady set), and one "ncubes-frame" for each animation frame's callback that
// draws a frame, with gl.finish() after it. The tracing's blink.user_timing events carry them
// on the trace's clock.
function markSpans() {
  let ready = false;
  Object.defineProperty(window, 'ncubesReady', {
    configurable: true,
    get: () => ready,
    set: (value) => {
      if (value && !ready) performance.measure('ncubes-load', {start: 0, end: performance.now()});
      ready = value;
    },
  });
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    const frames = window.ncubesFrames || 0;
    const start = performance.now();
    callback(time);
    if (window.ncubesFrames > frames && window.ncubesRecordFrames) {
      document.querySelector('#canvas').getContext('webgl').finish();
      performance.measure('ncubes-frame', {start, end: performance.now()});
    }
  });
}

// The names of the methods of WebGL contexts and their extensions in this browser, and
// getContext.
function webglNames() {
  const names = new Set(['getContext']);
  const methods = (proto) => {
    for (; proto && proto !== Object.prototype; proto = Object.getPrototypeOf(proto))
      for (const name of Object.getOwnPropertyNames(proto))
        if (name !== 'constructor') names.add(name);
  };
  for (const kind of ['WebGLRenderingContext', 'WebGL2RenderingContext'])
    if (window[kind]) methods(window[kind].prototype);
  const gl = document.createElement('canvas').getContext('webgl');
  for (const name of gl?.getSupportedExtensions() || [])
    methods(Object.getPrototypeOf(gl.getExtension(name)));
  return [...names];
}

// The trace read for what the table needs: the spans, the page's thread's samples, its waits on
// the GPU process, and the GPU process's main thread's tasks.
function readTrace(events) {
  const threadNames = new Map();
  const processNames = new Map();
  for (const e of events) {
    if (e.ph !== 'M') continue;
    if (e.name === 'thread_name') threadNames.set(`${e.pid}/${e.tid}`, e.args.name);
    if (e.name === 'process_name') processNames.set(e.pid, e.args.name);
  }
  // The spans: async user-timing events, begin and end matched by id.
  const begun = new Map();
  const spans = [];
  for (const e of events) {
    if (!e.cat?.includes('blink.user_timing') || !/^ncubes-(load|frame)$/.test(e.name)) continue;
    const key = `${e.pid}/${e.id ?? e.id2?.local}/${e.name}`;
    if (e.ph === 'b') begun.set(key, e);
    if (e.ph === 'e' && begun.has(key)) {
      const b = begun.get(key);
      spans.push({name: e.name, pid: e.pid, tid: b.tid, start: b.ts, end: e.ts});
      begun.delete(key);
    }
  }
  // The CPU profiles, one per thread: their samples' times and nodes.
  const profiles = new Map();
  for (const e of events) {
    if (e.name === 'Profile') {
      profiles.set(`${e.pid}/${e.id}`, {pid: e.pid, tid: e.tid, time: e.args.data.startTime,
                                         nodes: new Map(), samples: []});
    } else if (e.name === 'ProfileChunk') {
      const p = profiles.get(`${e.pid}/${e.id}`);
      if (!p) continue;
      const data = e.args.data;
      for (const n of data.cpuProfile?.nodes || []) p.nodes.set(n.id, n);
      const ids = data.cpuProfile?.samples || [];
      const deltas = data.timeDeltas || [];
      for (let i = 0; i < ids.length; ++i) {
        p.time += deltas[i] || 0;
        p.samples.push({time: p.time, node: ids[i]});
      }
    }
  }
  for (const p of profiles.values()) {
    p.samples.sort((a, b) => a.time - b.time);
    for (let i = 0; i < p.samples.length; ++i)
      p.samples[i].end = i + 1 < p.samples.length ? p.samples[i + 1].time : p.samples[i].time;
  }
  const complete = events.filter((e) => e.ph === 'X' && typeof e.dur === 'number');
  const gpuPid = [...processNames].find(([, name]) => name === 'GPU Process')?.[0];
  const gpuMain = complete.filter((e) => e.pid === gpuPid &&
                                         threadNames.get(`${e.pid}/${e.tid}`) === 'CrGpuMain');
  return {spans, profiles: [...profiles.values()], complete, gpuMain, gpuPid};
}

// The union of intervals [start, end) clipped to [from, to): disjoint, in order.
function union(intervals, from, to) {
  const clipped = intervals.map(([a, b]) => [Math.max(a, from), Math.min(b, to)])
    .filter(([a, b]) => b > a).sort((x, y) => x[0] - y[0]);
  const out = [];
  for (const [a, b] of clipped) {
    const last = out[out.length - 1];
    if (last && a <= last[1]) last[1] = Math.max(last[1], b);
    else out.push([a, b]);
  }
  return out;
}

const length = (intervals) => intervals.reduce((sum, [a, b]) => sum + b - a, 0);

// How much of [from, to) the disjoint, ordered intervals cover.
function overlap(intervals, from, to) {
  let lo = 0, hi = intervals.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (intervals[mid][1] <= from) lo = mid + 1;
    else hi = mid;
  }
  let total = 0;
  for (let i = lo; i < intervals.length && intervals[i][0] < to; ++i)
    total += Math.min(intervals[i][1], to) - Math.max(intervals[i][0], from);
  return total;
}

// The class of a sample's function.
function classify(node, pageDir, webgl) {
  const {functionName: name, url = '', codeType} = node.callFrame;
  if (codeType === 'wasm' || url.startsWith('wasm://') || /^(js-to-wasm|wasm-to-js)/.test(name))
    return 'wasm';
  if (url && url.startsWith(pageDir)) return 'page JS';
  if (name === '(idle)') return 'idle';
  if (!url && codeType === 'JS' && webgl.has(name)) return 'WebGL calls';
  return 'browser';
}

// One span's split, in us. The page's thread: the time inside the WebGL implementation's own
// trace events (category gpu: the command buffer's client, its synchronous queries and waits)
// is WebGL's whatever function the profile shows there (V8 does not always give a native call a
// frame of its own); the rest goes by the samples' classes. The waits on the GPU process among
// it, and the GPU process's main thread: its busy time, that in WebGL contexts' commands and
// that in the display compositor's SwapBuffers (drawing the browser's frame of the page).
function split(trace, span, pageDir, webgl) {
  const out = Object.fromEntries(kClasses.map((c) => [c, 0]));
  out.wall = span.end - span.start;
  const profile = trace.profiles.find((p) => p.pid === span.pid && p.tid === span.tid);
  if (!profile) throw new Error(`no CPU profile of the page's thread (${span.pid}/${span.tid})`);
  const mine = trace.complete.filter((e) => e.pid === span.pid && e.tid === span.tid &&
                                            e.cat.split(',').includes('gpu'));
  const inWebgl = union(mine.map((e) => [e.ts, e.ts + e.dur]), span.start, span.end);
  out['WebGL calls'] = length(inWebgl);
  let sampled = 0;
  for (const s of profile.samples) {
    const [a, b] = [Math.max(s.time, span.start), Math.min(s.end, span.end)];
    if (b <= a) continue;
    sampled += b - a;
    out[classify(profile.nodes.get(s.node), pageDir, webgl)] += b - a - overlap(inWebgl, a, b);
  }
  // The part of the span the profile holds no sample for (before the page's thread or its
  // profile started, in a load): the browser's.
  out.browser += Math.max(0, out.wall - sampled);
  const named = (pattern) => length(union(mine.filter((e) => pattern.test(e.name))
    .map((e) => [e.ts, e.ts + e.dur]), span.start, span.end));
  out.waiting = named(/Wait/);
  out.flushing = named(/::Flush$/);
  const busy = (name) => length(union(trace.gpuMain.filter((e) => e.name === name)
    .map((e) => [e.ts, e.ts + e.dur]), span.start, span.end));
  out.gpu = busy('ThreadControllerImpl::RunTask');
  // Its processor time: each task's thread time, in the share of the task inside the span.
  out.gpuCpu = trace.gpuMain.filter((e) => e.name === 'ThreadControllerImpl::RunTask' && e.tdur)
    .reduce((sum, e) => sum + (e.tdur * overlap([[e.ts, e.ts + e.dur]], span.start, span.end)) /
                              e.dur, 0);
  out.gpuWebgl = busy('WebGL');
  out.gpuSwap = busy('SkiaOutputSurfaceImplOnGpu::SwapBuffers');
  out.samples = profile.samples.filter((s) => s.time >= span.start && s.time < span.end).length;
  return out;
}

// The mean of the spans' splits.
function mean(splits) {
  const out = {};
  for (const key of Object.keys(splits[0]))
    out[key] = splits.reduce((sum, s) => sum + s[key], 0) / splits.length;
  out.medianWall = median(splits.map((s) => s.wall));
  return out;
}

async function traced(page, run) {
  await page.tracing.start({categories: kCategories});
  let failure;
  await run().catch((error) => { failure = error; });
  const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString('utf8'));
  if (failure) throw failure;
  return trace.traceEvents || trace;
}

async function newPage(session) {
  const page = await session.browser.newPage();
  await page.setViewport({width: 900, height: 700, deviceScaleFactor: 1});
  await page.evaluateOnNewDocument(markSpans);
  return page;
}

async function load(page, path) {
  await page.goto(pathToFileURL(path).href, {timeout: web.kDeadline});
  await web.waitInPage(page, 'its first frame', () => window.ncubesReady === true);
}

// The frames of `count` x presses at `cubes` cubes, recorded.
async function frames(page, cubes, count) {
  for (let n = await page.evaluate(() => window.ncubesViewState().cubeCount); n < cubes; ++n)
    await web.typeKey(page, '+');
  await web.settle(page);
  const shown = await page.evaluate(() => window.ncubesViewState().cubeCount);
  if (shown !== cubes) throw new Error(`the page shows ${shown} cubes, not ${cubes}`);
  return traced(page, async () => {
    await page.evaluate(() => { window.ncubesRecordFrames = true; });
    for (let i = 0; i < count; ++i) {
      await web.typeKey(page, 'x');
      await web.settle(page);
    }
    await page.evaluate(() => { window.ncubesRecordFrames = false; });
  });
}

async function main() {
  const opts = options(process.argv.slice(2));
  const pagePath = resolve(opts.page);
  const pageDir = pathToFileURL(pagePath).href.replace(/[^/]*$/, '');
  mkdirSync(opts.out, {recursive: true});
  const loadBefore = web.cpuNote();
  const session = await web.startBrowser(web.loadPuppeteer(opts.driver), 'chromium');
  const results = {};
  let version;
  try {
    version = await session.version();
    // The load not recorded: the first WebGL context of the browser starts SwiftShader.
    const first = await newPage(session);
    await load(first, pagePath);
    const webgl = new Set(await first.evaluate(webglNames));
    await first.close();
    const take = (name, events, spanName, expected) => {
      writeFileSync(join(opts.out, `${name}.json`), JSON.stringify({traceEvents: events}));
      const trace = readTrace(events);
      const spans = trace.spans.filter((s) => s.name === spanName);
      if (spans.length !== expected)
        throw new Error(`${name}: ${spans.length} spans "${spanName}" in the trace, ` +
                        `not ${expected}`);
      results[name] = mean(spans.map((s) => split(trace, s, pageDir, webgl)));
    };
    const loads = [];
    let page;
    for (let i = 0; i < kLoads; ++i) {
      if (page) await page.close();
      page = await newPage(session);
      loads.push(...await traced(page, () => load(page, pagePath)));
    }
    take('load', loads, 'ncubes-load', kLoads);
    await page.focus('#canvas');
    for (const cubes of [7, 1000])
      take(`n${cubes}`, await frames(page, cubes, kFrames[cubes]), 'ncubes-frame', kFrames[cubes]);
    await page.close();
  } finally {
    await session.close();
  }

  const ms = (us) => (us / 1000).toFixed(us < 10000 ? 2 : 1);
  const share = (us, of) => `${((100 * us) / of).toFixed(0)} %`;
  const date = new Date().toISOString().slice(0, 10);
  console.log(`\nmake profile-web, ${date}, ${version} (SwiftShader), ${loadBefore}; ` +
              `at the end: ${web.cpuNote()}`);
  console.log('\nThe page\'s thread, mean of the spans in ms (share of the span); the GPU ' +
              'process\'s main thread beside it, at the same time:\n');
  console.log('| span | wall: mean (median) | wasm | page JS | WebGL calls (waiting on the GPU ' +
              'process; flushing commands to it) | browser | idle | GPU process main thread: ' +
              'busy (WebGL commands, SwapBuffers) | its processor time | samples |');
  console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|');
  const rows = {load: `navigation to the first frame, ${kLoads} loads`,
                n7: `frame, n = 7, ${kFrames[7]} frames`,
                n1000: `frame, n = 1000, ${kFrames[1000]} frames`};
  for (const [key, label] of Object.entries(rows)) {
    const r = results[key];
    const cell = (c) => `${ms(r[c])} (${share(r[c], r.wall)})`;
    console.log(`| ${label} | ${ms(r.wall)} (${ms(r.medianWall)}) | ${cell('wasm')} | ` +
                `${cell('page JS')} | ${cell('WebGL calls')} ` +
                `(${ms(r.waiting)}; ${ms(r.flushing)}) | ` +
                `${cell('browser')} | ${cell('idle')} | ${ms(r.gpu)} (${ms(r.gpuWebgl)}, ` +
                `${ms(r.gpuSwap)}) | ${ms(r.gpuCpu)} | ${r.samples.toFixed(0)} a span |`);
  }
  console.log(`\nTraces: ${opts.out}/{load,n7,n1000}.json`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
