// The check "context" of test-web.mjs: the page survives a lost WebGL context. WEBGL_lose_context
// takes the canvas's context away and gives it back, twice; while it is away the page says so,
// and once it is back the page draws the same picture as before, labels and all (the GL layer
// made its program, buffers, atlas and state again), and goes on drawing what the keys ask.
import * as web from './browser.mjs';

export const kLostText = 'The browser has taken the picture\'s WebGL context away: n cubes draws ' +
    'it again when the browser gives it back.';

// Loses (or restores) the canvas's context through the extension, taken while the context is
// there (a lost context gives none); false when there is none.
async function loseContext(page, lose) {
  return page.evaluate((lose) => {
    window.ncubesTestExtension = window.ncubesTestExtension ||
        document.querySelector('#canvas').getContext('webgl')?.getExtension('WEBGL_lose_context');
    const extension = window.ncubesTestExtension;
    if (!extension) return false;
    if (lose) {
      extension.loseContext();
    } else {
      extension.restoreContext();
    }
    return true;
  }, lose);
}

const status = (page) => page.$eval('#status', (s) => s.textContent);

// `run` is test-web.mjs's Run; `check(condition, message)` fails the check.
export async function context(run, check) {
  const page = await run.open();
  const first = run.save('before-loss', await web.picture(page));
  for (const time of [1, 2]) {
    const frames = await web.settle(page);
    check(await loseContext(page, true), 'the page\'s context has no WEBGL_lose_context');
    await web.waitInPage(page, `the lost context's message (${time})`,
                         (text) => document.querySelector('#status').textContent === text,
                         kLostText);
    console.log(`lost (${time}): the page says "${await status(page)}"`);
    check(await loseContext(page, false), 'WEBGL_lose_context went away');
    await web.waitInPage(page, `a frame after the restored context (${time})`,
                         (before) => window.ncubesFrames > before &&
                             document.querySelector('#status').textContent === '', frames);
    await web.settle(page);
    const same = run.diff(run.save(`restored-${time}`, await web.picture(page)), first);
    console.log(`restored (${time}): against the picture before: ${same.said}`);
    check(same.ok, `after the context came back (${time}) the picture differs: ${same.said}`);
  }
  // x five times, as the table's row key-x.
  for (let i = 0; i < 5; ++i) {
    const before = await web.settle(page);
    await web.typeKey(page, 'x');
    check((await web.settle(page)) > before, 'after the context came back, x drew nothing');
  }
  const result = await run.compareWithReference(page, 'key-x', 'restored-key-x');
  console.log(result.message);
  check(result.ok, result.message);
  await page.close();
}
