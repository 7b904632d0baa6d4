// The reference pictures' table (tests/pictures/table) read as data: each row's name, program
// and steps, as the snapshot tool's command line gives them (snapshot --help). Nothing of it is
// evaluated: the words are split, quotes group them, and each option is read by name.

// The words of a row: split at blanks, "double quotes" group words (the table uses no other).
export function words(line) {
  const out = [];
  let word = null;
  let quoted = false;
  for (const c of line) {
    if (c === '"') {
      quoted = !quoted;
      word ??= '';
    } else if (!quoted && (c === ' ' || c === '\t')) {
      if (word !== null) out.push(word);
      word = null;
    } else {
      word = (word ?? '') + c;
    }
  }
  if (quoted) throw new Error(`an unclosed quote in: ${line}`);
  if (word !== null) out.push(word);
  return out;
}

// "shift+ctrl" as a list of modifier names; "none" is none.
function modifiers(text) {
  if (text === 'none') return [];
  const names = text.split('+');
  for (const name of names)
    if (!['shift', 'ctrl', 'alt'].includes(name)) throw new Error(`no modifier "${name}"`);
  return names;
}

// "150,100" as [150, 100].
function point(text) {
  const m = /^(-?\d+),(-?\d+)$/.exec(text);
  if (!m) throw new Error(`not a point: "${text}"`);
  return [Number(m[1]), Number(m[2])];
}

// One key of --keys: "ctrl+Up" as {key: 'Up', modifiers: ['ctrl']}; a lone "+" is the key +.
export function key(text) {
  const at = text.length > 1 ? text.lastIndexOf('+', text.length - 2) : -1;
  if (at < 0) return {key: text, modifiers: []};
  return {key: text.slice(at + 1), modifiers: modifiers(text.slice(0, at))};
}

// The steps of a row's options, in order: {kind: 'key', key, modifiers}, {kind: 'drag',
// modifiers, from, to}, {kind: 'resize', width, height}; --times N repeats the step before.
export function steps(options) {
  const out = [];
  for (let i = 0; i < options.length; ++i) {
    const option = options[i];
    const value = (n) => {
      if (i + n >= options.length) throw new Error(`${option} lacks its values`);
      return options[i + n];
    };
    if (option === '--keys') {
      for (const k of value(1).split(' ').filter((w) => w)) out.push({kind: 'key', ...key(k)});
      i += 1;
    } else if (option === '--drag') {
      out.push({kind: 'drag', modifiers: modifiers(value(1)), from: point(value(2)),
                to: point(value(3))});
      i += 3;
    } else if (option === '--resize') {
      const m = /^(\d+)x(\d+)$/.exec(value(1));
      if (!m) throw new Error(`not a size: "${value(1)}"`);
      out.push({kind: 'resize', width: Number(m[1]), height: Number(m[2])});
      i += 1;
    } else if (option === '--times') {
      const times = Number(value(1));
      if (!out.length || !Number.isInteger(times) || times < 1) throw new Error('bad --times');
      for (let t = 1; t < times; ++t) out.push(out[out.length - 1]);
      i += 1;
    } else if (option === '--title') {
      i += 1;  // which window: the page has one
    } else {
      throw new Error(`unknown option "${option}"`);
    }
  }
  return out;
}

// The rows of the table's text: {name, program, steps}, comments and blank lines left out.
export function rows(text) {
  const out = [];
  for (const [index, line] of text.split('\n').entries()) {
    if (/^\s*(#|$)/.test(line)) continue;
    try {
      const [name, program, ...options] = words(line);
      out.push({name, program, steps: steps(options)});
    } catch (error) {
      throw new Error(`table line ${index + 1}: ${error.message}`);
    }
  }
  return out;
}
