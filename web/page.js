// The page: reads the fields, runs the tool in a worker (worker.js) on the
// same argument vector the command line would get, and shows the text, the
// SVG picture and the reading of a number. The fields live in the address,
// so a link reproduces the picture.
'use strict';

// Beyond this many loops and edges a browser takes a noticeable part of a
// second to draw the SVG (a quarter of a second at 2,000, 0.7 s at 5,000),
// and nobody could read its labels: the page shows the text only.
const most_drawn_edges = 2000;

// The smallest and largest label size the picture is scaled to, in CSS px.
// A phone's screen is held close and can be zoomed: there the picture fits
// the width as long as its labels stay 8 px tall.
const least_label_px = 12;
const least_phone_label_px = 8;
const phone_width = 700;
const most_label_px = 30;

const field_names = ['n', 'base', 'alphabet', 'format', 'width', 'height', 'standalone', 'digits'];
const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();

let compiled = null;  // the WebAssembly module, compiled once
let worker = null;
let busy = false;     // the worker has a job it has not answered yet
let latest_job = 0;
let pending = null;  // the job the worker has now
let run_timer = 0;
let status_timer = 0;

// What the last good run drew: its parameters, for reading numbers, and its
// text, for Copy and Download.
let drawn = null;
let text_result = null;
let step = 0;  // digits read so far

// The fields, as typed.
function fields() {
  return {
    n: $('n').value,
    base: $('base').value,
    alphabet: $('alphabet').value,
    format: $('format').value,
    width: $('width').value,
    height: $('height').value,
    standalone: $('standalone').checked,
    digits: $('digits').value,
  };
}

// N, BASE and ALPHABET as the command line gets them: the base is given
// when it or an alphabet is typed, and nothing when N is empty, so that the
// tool itself says what is missing.
function operands(f) {
  if (f.n === '') return [];
  const list = [f.n];
  if (f.base !== '' || f.alphabet !== '') list.push(f.base === '' ? '2' : f.base);
  if (f.alphabet !== '') list.push(f.alphabet);
  return list;
}

function argv_for(f, format) {
  const argv = ['moddfa'];
  if (format !== 'gastex') argv.push('--format=' + format);
  if (f.standalone) argv.push('--standalone');
  if (f.width !== '') argv.push('--width=' + f.width);
  if (f.height !== '') argv.push('--height=' + f.height);
  const list = operands(f);
  // A field's text is an operand even where it looks like an option.
  if (list.some((text) => text.startsWith('-'))) argv.push('--');
  return argv.concat(list);
}

// A number as the tool reads it (as C's strtol): leading white space, a
// sign, the digits up to the first other character; no digits read as 0.
function read_number(text) {
  let at = 0;
  while (at < text.length && ' \t\n\v\f\r'.includes(text[at])) ++at;
  let negative = false;
  if (text[at] === '+' || text[at] === '-') negative = text[at++] === '-';
  let value = 0;
  for (; at < text.length && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = Math.min(value * 10 + (text.charCodeAt(at) - 48), 2 ** 40);
  }
  return negative ? -value : value;
}

function shell_quote(text) {
  if (/^[A-Za-z0-9_.,:+=\/@%-]+$/.test(text)) return text;
  return "'" + text.replace(/'/g, "'\\''") + "'";
}

function show_status(text) { $('status').textContent = text; }

// The worker, started afresh when a job is still running: a new input
// makes the old picture pointless, and a huge one would keep the worker
// busy for seconds.
function start_worker() {
  if (worker) worker.terminate();
  worker = new Worker('worker.js');
  worker.onmessage = (event) => on_result(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    busy = false;
    clearTimeout(status_timer);
    show_status('');
    $('error').textContent = 'The page could not finish this picture: ' + (event.message || 'the worker failed') +
        '. The command-line tool draws it.';
    mark_stale(true);
    worker = null;
    document.body.dataset.done = latest_job;
  };
  worker.postMessage({module: compiled});
  busy = false;
}

function schedule_run() {
  // A run is due: whatever answers before it is not the answer to this input.
  document.body.dataset.job = 'due';
  clearTimeout(run_timer);
  run_timer = setTimeout(run, 40);
}

function run() {
  if (!compiled) return;
  const f = fields();
  save_address(f);
  const text_args = argv_for(f, f.format);
  $('command').textContent = text_args.map(shell_quote).join(' ');
  const n = read_number(f.n);
  const b = f.base === '' ? 2 : read_number(f.base);
  const edges = n > 0 && b > 0 ? n * Math.min(b, n) : 0;
  const drawable = edges <= most_drawn_edges;
  const job = {
    id: ++latest_job,
    text_args,
    text_is_picture: f.format === 'svg' && drawable,
    picture_args: drawable && f.format !== 'svg' ? argv_for(f, 'svg') : null,
    drawable,
    n, b, edges,
    alphabet: f.alphabet === '' ? '0123456789ABCDEF' : f.alphabet,
    format: f.format,
  };
  if (busy || !worker) start_worker();
  busy = true;
  // For scripts and tests: the job asked for and the last one answered.
  document.body.dataset.job = job.id;
  pending = job;
  worker.postMessage({job});
  clearTimeout(status_timer);
  status_timer = setTimeout(() => show_status('Working on ' + $('command').textContent +
      ' … (the page stays usable; a new input starts over)'), 200);
}

function on_result(result) {
  busy = false;
  if (result.id !== latest_job) return;
  document.body.dataset.done = result.id;
  clearTimeout(status_timer);
  show_status('');
  const job = pending;
  if (result.status !== 0) {
    // The last good picture and text stay, dimmed, until the input is fixed.
    // A write past the page's limit fails as on a full disk; say what
    // really happened instead of the tool's 'No space left on device'.
    $('error').textContent = result.too_large ?
        'This text is larger than ' + human_size(result.text_limit) +
            ', more than the page can hold. The command-line tool writes it.' :
        result.status === -1 ?
        'The page could not finish this picture (' + result.error + '). The command-line tool draws it.' :
        result.error;
    mark_stale(true);
    if (!drawn) $('picture').replaceChildren(empty_note('No picture yet: see the message above.'));
    return;
  }
  $('error').textContent = result.picture_error;
  mark_stale(false);
  if (result.picture_error !== '') $('picture').classList.add('stale');
  text_result = {blob: result.blob, shown: result.shown, size: result.size, format: job.format, n: job.n};
  show_text(result, job);
  drawn = {n: job.n, b: job.b, alphabet: encoder.encode(job.alphabet)};
  if (result.svg !== null) {
    show_picture(result.svg);
    // What the tool remarks on a picture it drew (crowded labels, a picture
    // larger than asked) is no error: shown beside it, as a shell shows it.
    $('notice').textContent = result.error;
  } else if (!job.drawable) {
    $('picture').replaceChildren(empty_note('No picture: only the text.'));
    $('notice').textContent = 'This automaton has ' + job.edges.toLocaleString('en') +
        ' loops and edges, more than a browser draws quickly or anyone could read (at most ' +
        most_drawn_edges.toLocaleString('en') + '), so the page shows the text only.';
  }
  update_reading();
}

function mark_stale(stale) {
  for (const id of ['picture', 'output']) $(id).classList.toggle('stale', stale);
}

function empty_note(text) {
  const note = document.createElement('div');
  note.className = 'empty';
  note.textContent = text;
  return note;
}

function human_size(bytes) {
  if (bytes < 1024) return bytes + ' bytes';
  const short = (value) => value.toFixed(1).replace(/\.0$/, '');
  if (bytes < 1024 * 1024) return short(bytes / 1024) + ' KiB';
  return short(bytes / 1024 / 1024) + ' MiB';
}

const format_names = {gastex: 'GasTeX', tikz: 'TikZ', dot: 'Graphviz DOT', svg: 'SVG'};

// Lines of text per block of #output. Each block is laid out only when it
// scrolls into view (content-visibility), so a text of megabytes is shown
// at once; laid out whole, a megabyte took half a second.
const lines_per_block = 200;

function show_text(result, job) {
  const lines = result.shown.split('\n');
  const blocks = document.createDocumentFragment();
  for (let i = 0; i < lines.length; i += lines_per_block) {
    const block = document.createElement('span');
    const count = Math.min(lines_per_block, lines.length - i);
    block.className = 'block';
    block.style.containIntrinsicBlockSize = 'calc(' + count + ' * var(--text-line))';
    block.textContent = lines.slice(i, i + count).join('\n') + (i + count < lines.length ? '\n' : '');
    blocks.append(block);
  }
  $('output').replaceChildren(blocks);
  $('text-title').textContent = 'The ' + format_names[job.format] + ' text';
  const whole = result.shown_bytes >= result.size;
  $('text-note').textContent = whole ? human_size(result.size) :
      'The first ' + human_size(result.shown_bytes) + ' of ' + human_size(result.size) +
      ' are shown; Download saves the whole text.';
  $('copy').disabled = !whole;
  $('copy').title = whole ? 'Copy the text' : 'Too long to copy: use Download';
}

function show_picture(svg_text) {
  const parsed = new DOMParser().parseFromString(svg_text, 'image/svg+xml');
  const root = parsed.documentElement;
  if (root.nodeName !== 'svg' || parsed.getElementsByTagName('parsererror').length > 0) {
    $('error').textContent = 'The SVG picture could not be read: ' + root.textContent;
    return;
  }
  // The room is measured before the picture goes in, and the picture sized
  // before: then the browser lays the page out once, not twice.
  const room = picture_room();
  const svg = document.importNode(root, true);
  fit_picture(svg, room);
  $('picture').replaceChildren(svg);
}

// The width and height the picture may take without scrolling.
function picture_room() {
  const style = getComputedStyle($('picture'));
  return {
    x: $('picture').clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
    y: Math.max(240, window.innerHeight * 0.85),
  };
}

// Scales the picture to the window, but never so far that its labels fall
// below least_label_px (a large picture then scrolls; 8 px on a phone) nor
// grow past most_label_px.
function fit_picture(svg, room) {
  const box = svg.viewBox && svg.viewBox.baseVal;
  if (!box || box.width <= 0 || box.height <= 0) return;
  let scale = Math.min(room.x / box.width, room.y / box.height);
  // The labels' size in the picture's units, read from the attribute: asking
  // for the computed style would make the browser style the whole picture
  // first, which took longer than drawing it.
  // A picture with no label at all (n = 0) is scaled as if it had one.
  const sized = (svg.querySelector('text') || svg).closest('[font-size]');
  if (sized) {
    const font = parseFloat(sized.getAttribute('font-size'));
    const least = window.innerWidth < phone_width ? least_phone_label_px : least_label_px;
    if (font > 0) scale = Math.max(least / font, Math.min(scale, most_label_px / font));
  }
  // The highlighted edge is drawn two and a half times as thick as the rest.
  const stroke = parseFloat(svg.getAttribute('stroke-width'));
  if (stroke > 0) svg.style.setProperty('--thick-stroke', String(2.5 * stroke));
  svg.style.width = box.width * scale + 'px';
  svg.style.height = box.height * scale + 'px';
}

// Reading a number: the digits typed, their symbols' digit values, and the
// states the automaton passes through.
function reading_path() {
  if (!drawn) return null;
  const bytes = encoder.encode($('digits').value);
  const states = [0];
  const values = [];
  let bad = -1;
  let state = 0n;
  const n = BigInt(drawn.n);
  const b = BigInt(drawn.b);
  for (let i = 0; i < bytes.length; ++i) {
    const digit = drawn.alphabet.subarray(0, drawn.b).indexOf(bytes[i]);
    if (digit < 0) { bad = i; break; }
    values.push(digit);
    state = (state * b + BigInt(digit)) % n;
    states.push(Number(state));
  }
  return {bytes, states, values, bad};
}

function clear_highlight() {
  for (const element of $('picture').querySelectorAll('.current, .taken')) {
    element.classList.remove('current', 'taken');
  }
}

function update_reading() {
  clear_highlight();
  const tape = $('tape');
  tape.replaceChildren();
  $('verdict').textContent = '';
  $('verdict').className = '';
  if (!drawn || drawn.n < 1) {
    $('reading').textContent = drawn ? 'With no states there is nothing to read.' : '';
    return;
  }
  const path = reading_path();
  const readable = path.values.length;
  if (step > readable) step = readable;
  const symbols = Array.from(path.bytes, (byte) => String.fromCharCode(byte));
  const parts = [['read', symbols.slice(0, step).join('')],
                 [step === path.bad ? 'bad' : 'next', symbols.slice(step, step + 1).join('')],
                 ['unread', symbols.slice(step + 1).join('')]];
  for (const [name, text] of parts) {
    if (text === '') continue;
    const span = document.createElement('span');
    span.className = name;
    span.textContent = text;
    tape.append(span);
  }
  const state = path.states[step];
  const current = document.getElementById('q' + state);
  if (current) current.classList.add('current');
  if (step > 0) {
    const edge = document.getElementById('q' + path.states[step - 1] + '-q' + state);
    if (edge) edge.classList.add('taken');
  }
  let value = 0n;
  for (let i = 0; i < step; ++i) value = value * BigInt(drawn.b) + BigInt(path.values[i]);
  // The number read so far, in decimal, while it is short enough to read.
  const number = value.toString().length <= 30 ? value.toString() : '';
  const of = 'Read ' + step + ' of ' + path.values.length + ' digit' + (path.values.length === 1 ? '' : 's');
  let text = step === 0 ? 'Nothing read yet: the automaton starts in state 0.' :
      number !== '' ?
      of + '. The number so far is ' + number + ', and ' + number + ' mod ' + drawn.n + ' = ' + state +
          ': the automaton is in state ' + state + '.' :
      of + ': the automaton is in state ' + state + ', the residue mod ' + drawn.n +
          ' of the number so far.';
  if (path.bad >= 0) {
    text += ' “' + symbols[path.bad] + '” is not a digit of base ' + drawn.b +
        ' in this alphabet, so reading stops before it.';
  }
  $('reading').textContent = text;
  if (step === readable && readable > 0 && path.bad < 0) {
    const accepted = state === 0;
    const it = number !== '' ? number : 'the number';
    $('verdict').textContent = accepted ?
        'Accepted: it ends in state 0, so ' + it + ' is divisible by ' + drawn.n + '.' :
        'Rejected: it ends in state ' + state + ', so ' + it + ' is not divisible by ' + drawn.n +
            ' (the residue is ' + state + ').';
    $('verdict').className = accepted ? 'accepted' : 'rejected';
  }
}

function move(to) {
  const path = reading_path();
  if (!path) return;
  step = Math.max(0, Math.min(to, path.values.length));
  update_reading();
}

function save_address(f) {
  const query = new URLSearchParams();
  for (const name of field_names) {
    const value = f[name];
    if (value === '' || value === false) continue;
    query.set(name, value === true ? '1' : value);
  }
  history.replaceState(null, '', '?' + query.toString());
}

function load_address() {
  const query = new URLSearchParams(location.search);
  $('n').value = query.has('n') ? query.get('n') : '5';
  for (const name of ['base', 'alphabet', 'width', 'height', 'digits']) $(name).value = query.get(name) || '';
  const format = query.get('format');
  $('format').value = Object.hasOwn(format_names, format || '') ? format : 'gastex';
  $('standalone').checked = query.get('standalone') === '1';
  if (!query.has('digits') && !query.has('n')) $('digits').value = '101';
}

function copy_text() {
  if (!text_result) return;
  const done = () => {
    $('copy').textContent = 'Copied';
    setTimeout(() => { $('copy').textContent = 'Copy'; }, 1200);
  };
  if (navigator.clipboard && window.isSecureContext) {
    navigator.clipboard.writeText(text_result.shown).then(done, copy_by_selection);
  } else {
    copy_by_selection();
    done();
  }
}

// For pages served over plain http from another machine, where the
// clipboard interface is not offered.
function copy_by_selection() {
  const range = document.createRange();
  range.selectNodeContents($('output'));
  const selection = getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  document.execCommand('copy');
  selection.removeAllRanges();
}

const extensions = {gastex: 'tex', tikz: 'tex', dot: 'dot', svg: 'svg'};

function download_text() {
  if (!text_result) return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(text_result.blob);
  link.download = 'moddfa-' + text_result.n + '.' + extensions[text_result.format];
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function on_key(event) {
  const target = event.target;
  const typing = (target.tagName === 'INPUT' && target.type === 'text' && target.id !== 'digits') ||
      target.tagName === 'SELECT' || target.tagName === 'TEXTAREA';
  if (typing || event.altKey || event.ctrlKey || event.metaKey) return;
  const moves = {ArrowRight: step + 1, ArrowLeft: step - 1, Home: 0, End: Infinity};
  if (!(event.key in moves)) return;
  event.preventDefault();
  move(moves[event.key]);
}

async function start() {
  load_address();
  for (const id of ['n', 'base', 'alphabet', 'width', 'height']) $(id).addEventListener('input', schedule_run);
  for (const id of ['format', 'standalone']) $(id).addEventListener('change', schedule_run);
  $('digits').addEventListener('input', () => {
    save_address(fields());
    move(Infinity);
  });
  $('read-start').addEventListener('click', () => move(0));
  $('read-back').addEventListener('click', () => move(step - 1));
  $('read-step').addEventListener('click', () => move(step + 1));
  $('read-end').addEventListener('click', () => move(Infinity));
  $('copy').addEventListener('click', copy_text);
  $('download').addEventListener('click', download_text);
  document.addEventListener('keydown', on_key);
  window.addEventListener('resize', () => {
    const svg = $('picture').querySelector('svg');
    if (svg) fit_picture(svg, picture_room());
  });
  try {
    const response = await fetch('moddfa.wasm');
    if (!response.ok) throw new Error('moddfa.wasm: ' + response.status + ' ' + response.statusText);
    compiled = await WebAssembly.compile(await response.arrayBuffer());
  } catch (failure) {
    $('picture').replaceChildren(empty_note('The page could not load its WebAssembly module.'));
    $('error').textContent = 'The page could not load moddfa.wasm (' + failure.message + ').\n' +
        'Serve this folder over HTTP (for example python3 -m http.server -d FOLDER) and open it there.';
    return;
  }
  step = Infinity;
  run();
}

start();
