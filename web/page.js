// The page: reads the fields, runs the tool in a worker (worker.js) on the
// same argument vector the command line would get, and shows the text, the
// SVG picture and the reading of a number. The fields and the step being
// read live in the address, so a link reproduces what the page shows.
'use strict';

// Beyond this many loops and edges a browser takes a noticeable part of a
// second to draw the SVG, and nobody could read its labels: the page shows
// the text only.
const most_drawn_edges = 2000;

// The smallest and largest label size the picture is scaled to, in CSS px.
// A phone's screen is held close and can be zoomed: there the picture fits
// the width as long as its labels stay 8 px tall.
const least_label_px = 12;
const least_phone_label_px = 8;
const phone_width = 700;
const most_label_px = 30;

// The fields, in the order their options reach the command line. Each is
// an element of the page and a parameter of the address. `text` fields
// hold bytes (an alphabet may hold any byte but NUL), `choice` and `flag`
// fields a select's value and a checkbox; a field with an `option` is
// passed as one (`--width=80mm`, `--standalone`) when filled in; `reading`
// fields feed the reading of a number, not the tool. A field `text_only`
// is left out of the run that draws the picture: an SVG image is always
// complete, and the page marks the reading on the picture itself. The
// run's option (`read`) takes the digits the reader reads (run_digits).
const field_table = [
  {name: 'n', kind: 'text', initial: '5'},
  {name: 'base', kind: 'text'},
  {name: 'alphabet', kind: 'text'},
  {name: 'format', kind: 'choice', initial: 'gastex'},
  {name: 'standalone', kind: 'flag', option: '--standalone', text_only: true},
  {name: 'width', kind: 'text', option: '--width'},
  {name: 'height', kind: 'text', option: '--height'},
  {name: 'accept', kind: 'text', option: '--accept'},
  {name: 'minimal', kind: 'flag', option: '--minimal'},
  {name: 'read', kind: 'flag', option: '--read', text_only: true},
  {name: 'digits', kind: 'text', reading: true},
];
const format_names = {gastex: 'GasTeX', tikz: 'TikZ', dot: 'Graphviz DOT', svg: 'SVG',
  table: 'LaTeX table', markdown: 'Markdown table'};
const extensions = {gastex: 'tex', tikz: 'tex', dot: 'dot', svg: 'svg', table: 'tex', markdown: 'md'};
const default_alphabet = '0123456789ABCDEF';

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const latin1 = new TextDecoder('latin1');

// --- Bytes ------------------------------------------------------------------

function concat_bytes(...parts) {
  const all = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    all.set(part, at);
    at += part.length;
  }
  return all;
}

// A byte that no text field can show as itself (a control character: a
// text field drops line feeds and carriage returns and shows the others as
// nothing) is shown as its control picture, ␀ to ␟ and ␡.
function control_picture(byte) {
  return byte < 0x20 ? String.fromCharCode(0x2400 + byte) : byte === 0x7f ? '\u2421' : null;
}

// The length of the well-formed UTF-8 sequence at bytes[at], or 0.
function utf8_length(bytes, at) {
  const first = bytes[at];
  const need = first >= 0xf0 && first <= 0xf4 ? 4 : first >= 0xe0 ? 3 : first >= 0xc2 ? 2 : 0;
  if (need === 0 || first > 0xf4 || at + need > bytes.length) return 0;
  for (let i = 1; i < need; ++i) {
    if ((bytes[at + i] & 0xc0) !== 0x80) return 0;
  }
  const second = bytes[at + 1];
  if ((first === 0xe0 && second < 0xa0) || (first === 0xed && second > 0x9f) ||
      (first === 0xf0 && second < 0x90) || (first === 0xf4 && second > 0x8f)) {
    return 0;
  }
  return need;
}

// What a text field shows of bytes: UTF-8 text as text, control
// characters as their pictures, and a byte that is no part of UTF-8 text
// as �. `starts[i]` is the byte offset where the i-th UTF-16 unit of the
// text begins (-1 inside a character), so that an edit of the text can be
// carried back to the bytes exactly.
function shown_text(bytes) {
  const units = [];
  const starts = [];
  let text = '';
  for (let at = 0; at < bytes.length;) {
    const byte = bytes[at];
    let shown;
    let length = 1;
    if (byte < 0x80) {
      shown = control_picture(byte) || String.fromCharCode(byte);
    } else {
      length = utf8_length(bytes, at);
      if (length === 0) {
        shown = '\ufffd';
        length = 1;
      } else {
        shown = new TextDecoder().decode(bytes.subarray(at, at + length));
      }
    }
    units.push(shown);
    starts.push(at);
    for (let i = 1; i < shown.length; ++i) starts.push(-1);
    at += length;
    if (units.length >= 4096) {
      text += units.join('');
      units.length = 0;
    }
  }
  text += units.join('');
  starts.push(bytes.length);
  return {text, starts};
}

// The bytes after an edit that turned the shown text `before` into
// `after`: the unchanged start and end keep their bytes (line feeds and
// all); what was typed or pasted in between is taken as UTF-8 text.
function edited_bytes(bytes, before, after) {
  const old = before.text;
  let head = 0;
  const most = Math.min(old.length, after.length);
  while (head < most && old.charCodeAt(head) === after.charCodeAt(head)) ++head;
  while (before.starts[head] < 0) --head;
  let tail = 0;
  while (tail < most - head &&
         old.charCodeAt(old.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)) {
    ++tail;
  }
  while (before.starts[old.length - tail] < 0) --tail;
  const typed = encoder.encode(after.slice(head, after.length - tail));
  return concat_bytes(bytes.subarray(0, before.starts[head]), typed,
                      bytes.subarray(before.starts[old.length - tail]));
}

// An argument ends at its first NUL byte, as for any C program: the bytes
// after one could never reach the tool from a shell.
function up_to_nul(bytes) {
  const end = bytes.indexOf(0);
  return end < 0 ? bytes : bytes.subarray(0, end);
}

// A word as a POSIX shell reads it back: bare when it is harmless, in
// single quotes when it is text, and in $'…' with \xHH escapes when it has
// bytes that nobody can type (control characters, bytes that are not
// UTF-8).
function shell_word(bytes) {
  const text = latin1.decode(bytes);
  if (/^[A-Za-z0-9_.,:+=\/@%-]+$/.test(text)) return text;
  let typeable = true;
  for (let at = 0; at < bytes.length && typeable;) {
    const byte = bytes[at];
    if (byte < 0x80) {
      typeable = control_picture(byte) === null;
      ++at;
    } else {
      const length = utf8_length(bytes, at);
      typeable = length > 0;
      at += length;
    }
  }
  if (typeable) return "'" + new TextDecoder().decode(bytes).replace(/'/g, "'\\''") + "'";
  let word = "$'";
  for (const byte of bytes) {
    if (byte === 0x27 || byte === 0x5c) word += '\\' + String.fromCharCode(byte);
    else if (byte >= 0x20 && byte < 0x7f) word += String.fromCharCode(byte);
    else word += '\\x' + byte.toString(16).padStart(2, '0');
  }
  return word + "'";
}

// --- The address ------------------------------------------------------------

// The address's parameters as bytes: a percent escape is one byte, whatever
// it is, so that an alphabet of any bytes survives a link.
function read_query(search) {
  const found = new Map();
  for (const part of search.replace(/^\?/, '').split('&')) {
    if (part === '') continue;
    const equals = part.indexOf('=');
    const name = latin1.decode(unescape_bytes(equals < 0 ? part : part.slice(0, equals)));
    if (!found.has(name)) found.set(name, unescape_bytes(equals < 0 ? '' : part.slice(equals + 1)));
  }
  return found;
}

function unescape_bytes(text) {
  const bytes = [];
  for (let at = 0; at < text.length; ++at) {
    const c = text[at];
    if (c === '%' && /^[0-9A-Fa-f]{2}$/.test(text.slice(at + 1, at + 3))) {
      bytes.push(parseInt(text.slice(at + 1, at + 3), 16));
      at += 2;
    } else if (c === '+') {
      bytes.push(0x20);
    } else {
      for (const byte of encoder.encode(c)) bytes.push(byte);
    }
  }
  return Uint8Array.from(bytes);
}

const kept_in_address = new Uint8Array(128);
for (const c of 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~!*,:@/') {
  kept_in_address[c.charCodeAt(0)] = 1;
}
const hex_escapes = Array.from({length: 256}, (_, byte) =>
    byte < 128 && kept_in_address[byte] ? String.fromCharCode(byte) :
    '%' + byte.toString(16).toUpperCase().padStart(2, '0'));

function escape_bytes(bytes) {
  const parts = new Array(bytes.length);
  for (let i = 0; i < bytes.length; ++i) parts[i] = hex_escapes[bytes[i]];
  return parts.join('');
}

// --- The fields -------------------------------------------------------------

// What the fields hold: bytes for text fields, the value for the others.
const values = {};
// What each text field was last given to show, to carry edits back.
const shown = {};
// Parameters of the address the page cannot take, by name: shown as
// errors naming them until that field is edited.
const address_faults = new Map();

function set_text_field(name, bytes) {
  values[name] = bytes;
  shown[name] = shown_text(bytes);
  $(name).value = shown[name].text;
}

// A text field after an edit: its bytes, and its text again where the
// edit brought in a control character (pasted, say) that it shows as a
// picture.
function take_text_edit(name) {
  const element = $(name);
  const bytes = edited_bytes(values[name], shown[name], element.value);
  values[name] = bytes;
  shown[name] = shown_text(bytes);
  if (shown[name].text !== element.value) {
    const caret = element.selectionStart + (shown[name].text.length - element.value.length);
    element.value = shown[name].text;
    element.setSelectionRange(caret, caret);
  }
}

// The note on control pictures, while a field shows one.
function update_bytes_note() {
  $('bytes-note').hidden = !field_table.some((field) => field.kind === 'text' &&
      /[\u2400-\u2421\ufffd]/.test(shown[field.name].text));
}

function text_of(name) { return latin1.decode(values[name]); }

// N, BASE and ALPHABET as the command line gets them: the base is given
// when it or an alphabet is typed, and nothing when N is empty, so that the
// tool itself says what is missing.
function operands() {
  if (values.n.length === 0) return [];
  const list = [values.n];
  if (values.base.length > 0 || values.alphabet.length > 0) {
    list.push(values.base.length > 0 ? values.base : encoder.encode('2'));
  }
  if (values.alphabet.length > 0) list.push(values.alphabet);
  return list;
}

// The digits the reader can read: those typed, up to the first that is
// not one of the base's symbols in the alphabet the fields give. The run
// the text shows is of these, as the reader shows it.
function run_digits() {
  const alphabet = values.alphabet.length === 0 ? encoder.encode(default_alphabet) : up_to_nul(values.alphabet);
  const b = values.base.length === 0 ? 2 : read_number(text_of('base'));
  const symbols = new Uint8Array(256);
  for (let d = 0; d < Math.min(b, alphabet.length); ++d) symbols[alphabet[d]] = 1;
  const digits = values.digits;
  let end = 0;
  while (end < digits.length && symbols[digits[end]]) ++end;
  return digits.subarray(0, end);
}

// The argument vector for a format; for the picture (`picture`), without
// the options that change only the text.
function argv_for(format, picture = false) {
  const argv = [encoder.encode('moddfa')];
  if (format !== 'gastex') argv.push(encoder.encode('--format=' + format));
  for (const field of field_table) {
    if (!field.option || (picture && field.text_only)) continue;
    const value = values[field.name];
    if (field.name === 'read') {
      const digits = value ? run_digits() : new Uint8Array(0);
      if (digits.length > 0) argv.push(concat_bytes(encoder.encode('--read='), digits));
    } else if (field.kind === 'flag') {
      if (value) argv.push(encoder.encode(field.option));
    } else if (value.length > 0) {
      argv.push(concat_bytes(encoder.encode(field.option + '='), value));
    }
  }
  const list = operands();
  // A field's text is an operand even where it looks like an option.
  if (list.some((bytes) => bytes[0] === 0x2d)) argv.push(encoder.encode('--'));
  return argv.concat(list).map(up_to_nul);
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

function load_address() {
  const query = read_query(location.search);
  for (const [name, value] of read_query(location.hash.replace(/^#/, ''))) query.set(name, value);
  const known = new Set(field_table.map((field) => field.name).concat(['step']));
  for (const name of query.keys()) {
    if (!known.has(name)) {
      address_faults.set(name, {raw: query.get(name), message: 'The address’s parameter “' + name +
          '” is not one this page takes, so it is left out.'});
    }
  }
  for (const field of field_table) {
    const given = query.get(field.name);
    const element = $(field.name);
    if (field.kind === 'text') {
      // Nothing after a NUL could reach the tool (see up_to_nul): the
      // field does not keep it either.
      const initial = field.name === 'digits' && !query.has('n') ? '101' : field.initial || '';
      set_text_field(field.name, given ? up_to_nul(given) : encoder.encode(initial));
    } else if (field.kind === 'flag') {
      values[field.name] = given !== undefined && latin1.decode(given) === '1';
      element.checked = values[field.name];
    } else {
      const value = given ? new TextDecoder().decode(given) : field.initial;
      // A value the select does not offer stays what the address says, in
      // an option of its own: the tool then names it in its message.
      if (!Array.from(element.options).some((option) => option.value === value)) {
        const option = document.createElement('option');
        option.value = value;
        option.textContent = value + ' (not a format)';
        option.dataset.unknown = '1';
        element.append(option);
      }
      element.value = value;
      values[field.name] = value;
    }
  }
  if (query.has('step')) {
    const raw = latin1.decode(query.get('step'));
    if (/^[0-9]+$/.test(raw)) {
      step = Number(raw);
    } else {
      step = 0;
      address_faults.set('step', {raw: query.get('step'), message: 'The address’s step “' + raw +
          '” is not a number of digits read; the reading starts at the first digit.'});
    }
    step_asked = step;
  } else {
    step = Infinity;
  }
}

// The address, rewritten at most every quarter of a second while the
// digits are long: a number of a million digits makes an address of a
// megabyte, which must not be rebuilt at every step.
// Shorter addresses are rewritten at once.
let address_timer = 0;
function schedule_address() {
  if (values.digits.length < 10000) {
    save_address();
  } else if (!address_timer) {
    address_timer = setTimeout(save_address, 250);
  }
}

function save_address() {
  clearTimeout(address_timer);
  address_timer = 0;
  const parts = [];
  for (const field of field_table) {
    const value = values[field.name];
    if (field.kind === 'text' && value.length > 0) parts.push(field.name + '=' + escape_bytes(value));
    else if (field.kind === 'flag' && value) parts.push(field.name + '=1');
    else if (field.kind === 'choice' && value !== field.initial) {
      parts.push(field.name + '=' + escape_bytes(encoder.encode(value)));
    }
  }
  const fault = address_faults.get('step');
  // Before the first picture the reading is not made yet: a step not
  // asked for is the end, which the address leaves out until then.
  if (fault) parts.push('step=' + escape_bytes(fault.raw));
  else if (values.digits.length > 0 && (reading || Number.isFinite(step))) parts.push('step=' + shown_step());
  for (const [name, fault] of address_faults) {
    if (name !== 'step') parts.push(escape_bytes(encoder.encode(name)) + '=' + escape_bytes(fault.raw));
  }
  // Long digits go after the #, with the step: a server never sees that
  // part, and many refuse a request line of more than 8 or 64 KiB.
  let query = parts.join('&');
  let fragment = '';
  const digits_at = parts.findIndex((part) => part.startsWith('digits='));
  if (digits_at >= 0 && parts[digits_at].length > 4000) {
    const reading_parts = parts.filter((part) => part.startsWith('digits=') || part.startsWith('step='));
    query = parts.filter((part) => !reading_parts.includes(part)).join('&');
    fragment = '#' + reading_parts.join('&');
  }
  try {
    history.replaceState(null, '', '?' + query + fragment);
    address_faults.delete('address');
  } catch (failure) {
    address_faults.set('address', {raw: new Uint8Array(0), message:
        'The address cannot hold these fields (' + failure.message + '): a link will not reproduce them.'});
  }
  show_error();
}

// --- Running the tool ---------------------------------------------------------

let compiled = null;  // the WebAssembly module, compiled once
let latest_job = 0;
let pending = null;  // the job of the latest input
let run_timer = 0;
let status_timer = 0;
let tool_error = '';  // the message of the last run
// For tests and for the curious: where the time of the latest redraw went.
let last_timings = null;
let last_worker_ms = 0;  // how long the tool's runs took for the latest answer

// What the last good run drew: its parameters, for reading numbers, and its
// text, for Copy and Download.
let drawn = null;
let text_result = null;

function show_status(text) { set_text('status', text); }

// A text is only rewritten when it changes: a screen reader would announce
// it again, and a browser takes the new text for new content.
function set_text(id, text) {
  const element = $(id);
  if (element.textContent !== text) element.textContent = text;
}

function show_error() {
  const lines = Array.from(address_faults.values(), (fault) => fault.message);
  if (tool_error !== '') lines.push(tool_error);
  const text = lines.join('\n');
  if ($('error').textContent !== text) $('error').textContent = text;
}

// The workers (worker.js): one makes the text and one the picture, so that
// where both lay the picture out (TikZ, DOT) they do it at once, side by
// side. A run an input made pointless is stopped with its worker, and a
// spare, started and given the module ahead, takes its place at once.
const lanes = {text: {worker: null, key: null}, picture: {worker: null, key: null}};
const spares = [];
const spare_count = 2;

function new_worker() {
  const worker = new Worker('worker.js');
  worker.onmessage = (event) => on_answer(worker, event.data);
  worker.onerror = (event) => on_worker_failure(worker, event);
  worker.postMessage({module: compiled});
  return worker;
}

function start_workers() {
  for (const lane of Object.values(lanes)) lane.worker = new_worker();
  while (spares.length < spare_count) spares.push(new_worker());
}

// Stops a lane's run, which no input needs any more: its worker is ended
// (a run cannot be stopped otherwise) and a spare takes its place.
function stop_lane(lane) {
  if (lane.key === null && lane.worker) return;
  if (lane.worker) lane.worker.terminate();
  lane.worker = spares.shift() || new_worker();
  lane.key = null;
  setTimeout(() => { while (spares.length < spare_count) spares.push(new_worker()); }, 0);
}

// Runs args in a lane's worker, stopping what it was doing.
function post_run(name, args, key, keep_svg) {
  const lane = lanes[name];
  stop_lane(lane);
  lane.key = key;
  lane.worker.postMessage({job: {key, args, keep_svg, posted_at: performance.timeOrigin + performance.now()}});
}

// The answers of the latest runs, by their argument vectors: going back to
// an input just left (a digit typed and taken back) costs nothing. Only
// small answers are kept.
const answers = new Map();
const most_answers = 24;
const most_kept_bytes = 1024 * 1024;

function keep_answer(key, result) {
  if (result.size > most_kept_bytes) return;
  answers.delete(key);
  answers.set(key, result);
  if (answers.size > most_answers) answers.delete(answers.keys().next().value);
}

const key_of = (argv) => argv.map((bytes) => latin1.decode(bytes)).join('\0');

function on_worker_failure(worker, event) {
  event.preventDefault();
  for (const lane of Object.values(lanes)) {
    if (lane.worker === worker) {
      lane.worker = null;
      lane.key = null;
    }
  }
  worker.terminate();
  clearTimeout(status_timer);
  show_status('');
  tool_error = 'The page could not finish this picture: ' + (event.message || 'the worker failed') +
      '. The command-line tool draws it.';
  show_error();
  mark_stale(true);
  document.body.dataset.done = latest_job;
}

function schedule_run(input_at) {
  // A run is due: whatever answers before it is not the answer to this input.
  document.body.dataset.job = 'due';
  if (!run_timer) pending_input_at = input_at || performance.now();
  clearTimeout(run_timer);
  // Edits made in one task (a paste into several fields, a test's) make
  // one run.
  run_timer = setTimeout(run, 0);
}
let pending_input_at = 0;

// The picture drawn now, by its argument vector.
let shown_picture_key = null;

function run() {
  run_timer = 0;
  if (!compiled) return;
  schedule_address();
  const format = values.format;
  const text_args = argv_for(format);
  show_command(text_args);
  const n = read_number(text_of('n'));
  const b = values.base.length === 0 ? 2 : read_number(text_of('base'));
  const edges = n > 0 && b > 0 ? n * Math.min(b, n) : 0;
  const drawable = edges <= most_drawn_edges;
  const picture_args = argv_for('svg', true);
  const text_key = key_of(text_args);
  const picture_key = drawable ? key_of(picture_args) : null;
  const job = {
    id: ++latest_job,
    text_key,
    picture_key,
    // The picture already shown, or the text itself: no run of its own.
    picture_is_text: picture_key === text_key,
    picture_needed: drawable && picture_key !== shown_picture_key,
    // A GasTeX text or a table takes no time and checks what the SVG run
    // would not (they refuse a width): the picture waits for it. The
    // others lay the picture out as the SVG run does, and the picture
    // comes as soon as it is made.
    picture_waits_for_text: format === 'gastex' || format === 'table' || format === 'markdown',
    drawable,
    n, b, edges,
    alphabet: values.alphabet.length === 0 ? encoder.encode(default_alphabet) : up_to_nul(values.alphabet),
    format,
    text: null,
    picture: null,
    text_done: false,
    picture_done: false,
    input_at: pending_input_at || performance.now(),
    asked: performance.now(),
    timings: {},
  };
  pending_input_at = 0;
  pending = job;
  // For scripts and tests: the job asked for and the last one answered.
  document.body.dataset.job = job.id;
  // Runs no input needs any more stop; one that this input needs goes on.
  const wanted = [text_key, job.picture_needed ? picture_key : null];
  for (const lane of Object.values(lanes)) {
    if (lane.key !== null && !wanted.includes(lane.key)) stop_lane(lane);
  }
  if (!job.picture_needed) job.picture_done = true;
  const ask = (lane, args, key, keep_svg) => {
    const kept = answers.get(key);
    if (kept) {
      take_answer(job, key, kept, true);
    } else if (lanes[lane].key !== key && lanes.text.key !== key) {
      post_run(lane, args, key, keep_svg);
    }
  };
  ask('text', text_args, text_key, job.picture_is_text);
  if (job.picture_needed && !job.picture_is_text) ask('picture', picture_args, picture_key, true);
  clearTimeout(status_timer);
  if (!(job.text_done && job.picture_done)) {
    status_timer = setTimeout(() => show_status('Working on ' + $('command').textContent +
        ' … (the page stays usable; a new input starts over)'), 200);
  }
  progress(job);
}

// The command the fields make, which gives the same text in a shell. Of a
// very long one (the run of a long number) the digits are cut short.
function show_command(argv) {
  const most = 2000;
  const words = argv.map((bytes) => {
    if (bytes.length <= most || latin1.decode(bytes.subarray(0, 7)) !== '--read=') return shell_word(bytes);
    return shell_word(bytes.subarray(0, most)) + '… (' + (bytes.length - 7).toLocaleString('en') +
        ' digits: those typed above)';
  });
  set_text('command', words.join(' '));
}

function on_answer(worker, result) {
  for (const lane of Object.values(lanes)) {
    if (lane.worker === worker && lane.key === result.key) lane.key = null;
  }
  result.received_at = performance.now();
  keep_answer(result.key, result);
  if (pending) take_answer(pending, result.key, result, false);
}

// An answer for the latest job's text or picture (or both, where the text
// is the picture); `kept`, one kept from an earlier input.
function take_answer(job, key, result, kept) {
  if (job.id !== latest_job) return;
  const timing = kept ? {kept: true} : Object.assign({}, result.timings, {
    transfer: performance.timeOrigin + result.received_at - result.answered_at,
  });
  let used = false;
  if (key === job.text_key && !job.text) {
    job.text = result;
    job.timings.text = timing;
    used = true;
  }
  if (key === job.picture_key && !job.picture && job.picture_needed) {
    job.picture = result;
    job.timings.picture = timing;
    used = true;
  }
  if (used) progress(job);
}

// Shows what has come of the job, in order: the text first where the
// picture waits for it.
function progress(job) {
  if (job.id !== latest_job) return;
  if (job.text && !job.text_done) {
    job.text_done = true;
    show_text_answer(job, job.text);
    if (job.text.status !== 0) {
      job.picture_done = true;
      finish(job);
      return;
    }
    if (!job.drawable) {
      show_no_picture(job, job.text);
      job.picture_done = true;
    }
  }
  const picture = job.picture_is_text ? job.text : job.picture;
  if (!job.picture_done && picture && (job.text_done || !job.picture_waits_for_text)) {
    job.picture_done = true;
    if (picture.status === 0) {
      set_drawn(job, picture.facts);
      shown_picture_key = job.picture_key;
      $('picture').classList.remove('stale');
      if (!job.text_done) set_text('notice', picture.error);
      show_picture(picture.svg, job);
    } else {
      tool_error = picture.error;
      show_error();
      $('picture').classList.add('stale');
    }
  }
  if (job.text_done && job.picture_done) {
    if (!job.picture_needed && job.drawable && job.text.status === 0) {
      // The picture shown is this one's: only the facts may be new.
      set_drawn(job, job.text.facts);
      update_reading();
    }
    finish(job);
  }
}

function show_text_answer(job, result) {
  clearTimeout(status_timer);
  show_status('');
  if (result.status !== 0) {
    // The last good picture and text stay, dimmed, until the input is fixed.
    // A write past the page's limit fails as on a full disk; say what
    // really happened instead of the tool's 'No space left on device'.
    tool_error = result.too_large ?
        'This text is larger than ' + human_size(result.text_limit) +
            ', more than the page can hold. The command-line tool writes it.' :
        result.status === -1 ?
        'The page could not finish this picture (' + result.error + '). The command-line tool draws it.' :
        result.error;
    show_error();
    mark_stale(true);
    if (drawn && drawn.provisional) {
      drawn = null;
      reading = null;
      $('tape').replaceChildren();
      $('reading').textContent = '';
    }
    return;
  }
  tool_error = '';
  show_error();
  $('output').classList.remove('stale');
  if (!job.picture_needed) $('picture').classList.remove('stale');
  text_result = {blob: result.blob, shown: result.shown, size: result.size, format: job.format, n: job.n};
  show_text(result, job);
  // What the tool remarks on the text it wrote (crowded labels, a picture
  // larger than asked) is no error: shown beside the picture, as a shell
  // shows it.
  set_text('notice', result.error);
}

function show_no_picture(job, result) {
  set_drawn(job, result.facts);
  shown_picture_key = null;
  $('picture').classList.remove('stale');
  $('picture').replaceChildren(empty_note('No picture: only the text.'));
  $('picture').dataset.name = picture_name(job, null);
  set_picture_role();
  $('notice').textContent = 'This automaton has ' + job.edges.toLocaleString('en') +
      ' loops and edges, more than a browser draws quickly or anyone could read (at most ' +
      most_drawn_edges.toLocaleString('en') + '), so the page shows the text only.' +
      (result.error === '' ? '' : '\n' + result.error);
  update_reading();
}

// The job is done when its picture is in and painted: for scripts and
// tests, its id and the milliseconds from the input to the painted
// picture, and where they went.
function finish(job) {
  const inserted = drawing_done;
  inserted.then(() => {
    if (job.id !== latest_job) return;
    const inserted_at = performance.now();
    requestAnimationFrame(() => {
      const frame_at = performance.now();
      // A message posted in the frame's callback is taken after the frame
      // is painted.
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        if (job.id !== latest_job) return;
        const painted_at = performance.now();
        const lanes_taken = Object.values(job.timings);
        last_worker_ms = Math.max(0, ...lanes_taken.map((t) => t.worker || 0));
        last_timings = {
          total: painted_at - job.input_at,
          to_run: job.asked - job.input_at,
          text: job.timings.text || null,
          picture: job.timings.picture || null,
          answered: Math.max(job.asked, job.text ? job.text.received_at : 0,
                             job.picture ? job.picture.received_at : 0) - job.asked,
          insert: job.insert_ms || 0,
          to_frame: frame_at - inserted_at,
          paint: painted_at - frame_at,
        };
        document.body.dataset.done = job.id;
        document.body.dataset.milliseconds = Math.round(painted_at - job.input_at);
      };
      channel.port2.postMessage(0);
    });
  });
}

// The parameters of the picture being shown, for the reading, and what
// the tool says of them (facts, from moddfa_describe): the accepting
// residues and, where the picture merges states, each residue's class.
function set_drawn(job, facts) {
  if (drawn && drawn.job === job.id && drawn.facts === facts) return;
  const digit_of = new Int16Array(256).fill(-1);
  const symbols = job.alphabet.subarray(0, Math.max(0, Math.min(job.b, job.alphabet.length)));
  for (let d = symbols.length - 1; d >= 0; --d) digit_of[symbols[d]] = d;
  const accepting = facts ? facts.accepting : Int32Array.of(0);
  job.facts = facts;
  drawn = {job: job.id, n: job.n, b: job.b, alphabet: job.alphabet, digit_of, edges: job.edges, facts,
           accepting, accepts: new Set(accepting), only_zero: accepting.length === 1 && accepting[0] === 0,
           class_of: facts ? facts.class_of : null, class_count: facts ? facts.class_count : 0};
  drawn.class_names = drawn.class_of ? class_names(drawn) : null;
  reading = null;
}

// Each class's residues, ascending, as the picture names it (cut after
// the first few where long, as the tool cuts it).
function class_names(of) {
  const members = Array.from({length: of.class_count}, () => []);
  for (let r = 0; r < of.n; ++r) {
    const c = of.class_of[r];
    if (c >= 0 && members[c].length < 12) members[c].push(r);
  }
  return members.map((list) => {
    let name = '';
    for (const r of list) {
      const next = name === '' ? String(r) : name + ',' + r;
      if (next.length > 20) return name + ',...';
      name = next;
    }
    return name;
  });
}

// The picture's state of residue r: its class where states are merged.
function drawn_state(r) { return drawn.class_of ? drawn.class_of[r] : r; }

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

// --- The text -----------------------------------------------------------------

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
  set_text('text-title', 'The ' + (format_names[job.format] || job.format) + ' text');
  const whole = result.shown_bytes >= result.size;
  set_text('text-note', whole ? human_size(result.size) :
      'The first ' + human_size(result.shown_bytes) + ' of ' + human_size(result.size) +
      ' are shown; Download saves the whole text.');
  $('copy').disabled = !whole;
  $('copy').title = whole ? 'Copy the text' : 'Too long to copy: use Download';
  set_text('action-note', '');
  if ($('table-box').open) show_table();
}

// --- The picture ----------------------------------------------------------------

const svg_namespace = 'http://www.w3.org/2000/svg';

// The elements and attributes the SVG writer makes, and nothing else: the
// picture is rebuilt from these, so no script, link, foreign object or
// event handler can come in with it whatever its text holds.
const svg_attributes = {
  svg: ['version', 'width', 'height', 'viewBox', 'stroke-width', 'font-family', 'font-size', 'text-anchor'],
  defs: [],
  marker: ['id', 'markerUnits', 'orient', 'overflow'],
  g: ['id', 'class', 'marker-end'],
  path: ['class', 'd', 'fill', 'stroke', 'stroke-linejoin'],
  circle: ['cx', 'cy', 'r', 'fill', 'stroke'],
  text: ['x', 'y', 'class'],
  tspan: ['x', 'dy'],
};
// Values: lengths, paths, names and colours; a marker is referred to by
// its id only.
const plain_value = /^[\w\s.,#'+-]*$/;
const marker_value = /^url\(#[\w-]+\)$/;

// An element of the writer's with the attributes of its start tag that
// the list allows; null for anything else.
function allowed_element(name, attributes) {
  const names = svg_attributes[name];
  if (!names) return null;
  const element = document.createElementNS(svg_namespace, name);
  for (const [key, value] of attributes) {
    if (!names.includes(key)) continue;
    if (key === 'marker-end' ? !marker_value.test(value) : !plain_value.test(value)) continue;
    element.setAttribute(key, value);
  }
  return element;
}

// The five entities XML has, and character references.
function xml_text(text) {
  return text.replace(/&(?:(amp|lt|gt|quot|apos)|#([0-9]+)|#x([0-9A-Fa-f]+));/g, (whole, name, decimal, hex) =>
      name ? {amp: '&', lt: '<', gt: '>', quot: '"', apos: "'"}[name] :
             String.fromCodePoint(decimal ? Number(decimal) : parseInt(hex, 16)));
}

// The elements of the picture being read, kept to unmark them in O(1).
let marked = [];

// A picture goes in a slice at a time, each of at most this many
// milliseconds of work, with the browser drawing between them: parsed and
// inserted whole, a picture of 2,000 edges kept the page from answering
// for half a second.
const slice_ms = 6;
// A picture of up to 256 edges (some 60 KB of SVG) goes in whole: it takes
// less than a slice would cost in frames waited for.
const sliced_above = 64 * 1024;
const next_frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
let drawing = 0;  // the picture being put in; a newer one stops it
let drawing_done = Promise.resolve();

function show_picture(svg_text, job) {
  const mine = ++drawing;
  const started = performance.now();
  drawing_done = put_picture(svg_text, job, mine).then(() => {
    job.insert_ms = performance.now() - started;
  }, (failure) => {
    tool_error = 'The page could not show this picture (' + failure.message + ').';
    show_error();
  });
  return drawing_done;
}

// Reads the SVG text tag by tag (the writer's XML has no more than start
// and end tags, text, comments and its declaration) and builds the picture
// from the allowed elements only; any other element is left out with all
// it holds. A browser's XML parser took 200 ms for a picture of 2,000
// edges, in one piece.
async function put_picture(svg_text, job, mine) {
  const tags = /<(\/?)([A-Za-z][\w:.-]*)((?:\s+[\w:.-]+\s*=\s*(?:"[^"]*"|'[^']*'))*)\s*(\/?)>|<!--[\s\S]*?-->|<\?[\s\S]*?\?>|([^<]+)|</g;
  const attribute = /([\w:.-]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
  let svg = null;
  const open = [];  // the elements being built, innermost last; null for one left out
  let lines = 0;
  const sliced = svg_text.length > sliced_above;
  let started = performance.now();
  let match;
  while ((match = tags.exec(svg_text)) !== null) {
    const [whole, closing, name, attribute_text, self_closing, text] = match;
    const parent = open.length > 0 ? open[open.length - 1] : undefined;
    if (text !== undefined) {
      if (parent) parent.append(xml_text(text));
    } else if (name === undefined) {
      if (whole === '<') throw new Error('a stray “<” in the SVG text');
    } else if (closing) {
      open.pop();
    } else {
      const pairs = [];
      for (const found of attribute_text.matchAll(attribute)) {
        pairs.push([found[1], xml_text(found[2] !== undefined ? found[2] : found[3])]);
      }
      let element = null;
      if (svg === null) {
        if (name !== 'svg') throw new Error('the SVG text does not start with an svg element');
        svg = element = allowed_element(name, pairs);
        svg.setAttribute('role', 'img');
        svg.setAttribute('aria-label', 'The automaton, being drawn');
        // The room is measured before the picture goes in, and the picture
        // sized before: then the browser lays the page out once, not twice.
        fit_picture(svg, picture_room());
        marked = [];
      } else if (parent) {
        element = allowed_element(name, pairs);
        if (element) {
          parent.append(element);
          if (name === 'g' && /\b(edge|loop)\b/.test(element.getAttribute('class') || '')) ++lines;
        }
      }
      if (!self_closing) open.push(element);
    }
    if (sliced && performance.now() - started > slice_ms && svg) {
      if (!svg.isConnected) {
        $('picture').replaceChildren(svg);
        $('picture').scrollTo(0, 0);
      }
      await next_frame();
      if (mine !== drawing) return;
      started = performance.now();
    }
  }
  if (!svg) throw new Error('the SVG text holds no picture');
  svg.setAttribute('aria-label', picture_name(job, lines));
  if (!svg.isConnected) {
    $('picture').replaceChildren(svg);
    $('picture').scrollTo(0, 0);
  }
  set_picture_role();
  update_reading();
}

// The picture's box is what the keys act on. A picture that fits is a
// slider over the reading: the arrow keys, Home and End step it, and a
// screen reader hears the picture's description and the step. A picture
// larger than its box is a region that scrolls (the keys scroll it), with
// the picture in it an image of that description.
function set_picture_role() {
  const box = $('picture');
  const svg = box.querySelector('svg');
  const name = svg ? svg.getAttribute('aria-label') : box.dataset.name || 'The automaton';
  if (picture_scrolls()) {
    box.setAttribute('role', 'region');
    box.setAttribute('aria-label', 'The picture, larger than its box: the arrow keys scroll it');
    for (const attribute of ['aria-valuemin', 'aria-valuemax', 'aria-valuenow', 'aria-valuetext']) {
      box.removeAttribute(attribute);
    }
  } else {
    box.setAttribute('role', 'slider');
    box.setAttribute('aria-label', name);
    box.setAttribute('aria-valuemin', '0');
    update_slider();
  }
}

function update_slider() {
  const box = $('picture');
  if (box.getAttribute('role') !== 'slider') return;
  box.setAttribute('aria-valuemax', String(reading ? reading.readable : 0));
  box.setAttribute('aria-valuenow', String(reading ? shown_step() : 0));
  box.setAttribute('aria-valuetext', $('reading').textContent || 'Nothing to read');
}

// A list in words: "1, 3 and 4", the first few of a long one. Classes,
// whose names hold commas, are set apart by semicolons.
function listed(items, most = 8, between = ', ') {
  const words = items.slice(0, most).map(String);
  if (items.length > most) return words.join(between) + ' and ' + (items.length - most).toLocaleString('en') + ' more';
  return words.length < 2 ? words.join('') : words.slice(0, -1).join(between) + ' and ' + words[words.length - 1];
}

// What the picture shows, in words: its name for a screen reader.
function picture_name(job, lines) {
  const n = job.n;
  if (n < 1) return 'An automaton with no states.';
  const symbols = Array.from(job.alphabet.subarray(0, Math.min(job.b, job.alphabet.length)),
                             (byte) => control_picture(byte) || String.fromCharCode(byte));
  const digits = symbols.length <= 16 ? 'digits ' + symbols.join(' ') :
      symbols.length + ' digits, ' + symbols.slice(0, 3).join(' ') + ' to ' + symbols[symbols.length - 1];
  const facts = job.facts || {accepting: [0], class_count: 0, class_of: null};
  const accepting = Array.from(facts.accepting);
  let states = n;
  let whom = n.toLocaleString('en') + (n === 1 ? ' state' : ' states') +
      (n > 1 ? ', 0 to ' + (n - 1).toLocaleString('en') : ', 0');
  // The accepting states by their names, and the start's name.
  let start = '0';
  let taken = accepting.map(String);
  let between = ', ';
  if (facts.class_of) {
    // Named by the classes of residues that no digit string tells apart.
    const names = class_names({n, class_of: facts.class_of, class_count: facts.class_count});
    states = facts.class_count;
    const classes = Array.from(new Set(accepting.map((r) => facts.class_of[r]))).sort((x, y) => x - y);
    taken = classes.map((c) => names[c]);
    start = names[0];
    between = '; ';
    whom = 'the minimal automaton of the residues mod ' + n.toLocaleString('en') + ': ' +
        states.toLocaleString('en') + (states === 1 ? ' state, ' : ' states, ') + listed(names, 12, between);
  }
  const accepts = taken.length === 1 && taken[0] === start ? ' and the only accepting state.' :
      (taken.includes(start) ? ' and accepts; ' : '; ') +
          (taken.length === 1 ? 'the accepting state is ' : 'the accepting states are ') +
          listed(taken, 12, between) + '.';
  start = (facts.class_of ? 'The state ' : 'State ') + start + ' is the start';
  return (facts.class_of ? 'The picture of ' : 'The automaton of ') + whom + ', reading base ' + job.b +
      ' with ' + digits + '. ' + start + accepts + ' ' +
      (lines !== null ? lines.toLocaleString('en') + ' loops and edges are drawn, for ' +
                 (states * job.b).toLocaleString('en') + ' transitions.' :
             'Not drawn: it has ' + job.edges.toLocaleString('en') +
                 ' loops and edges; the transitions table lists them.');
}

// The width and height the picture may take without scrolling: its box,
// whose size the page's layout fixes before the picture comes.
function picture_room() {
  const box = $('picture');
  const style = getComputedStyle(box);
  return {
    x: box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
    y: box.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom),
  };
}

// Scales the picture to its room, but never so far that its labels fall
// below least_label_px (a large picture then scrolls; 8 px on a phone) nor
// grow past most_label_px.
function fit_picture(svg, room) {
  const box = svg.viewBox && svg.viewBox.baseVal;
  if (!box || box.width <= 0 || box.height <= 0) return;
  // A hair under the room, so that rounding never makes it scroll.
  let scale = Math.min((room.x - 1) / box.width, (room.y - 4) / box.height);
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
  // The highlighted edge is drawn two and a half times as thick as the
  // rest, the current state's ring three times.
  const stroke = parseFloat(svg.getAttribute('stroke-width'));
  if (stroke > 0) {
    svg.style.setProperty('--thick-stroke', 2.5 * stroke + 'px');
    svg.style.setProperty('--ring-stroke', Math.max(3 * stroke, 3 / scale) + 'px');
  }
  svg.style.width = box.width * scale + 'px';
  svg.style.height = box.height * scale + 'px';
}

// Keeps the element in view inside the picture's box when the picture is
// larger than it; the page itself does not scroll.
function keep_in_view(element) {
  const box = $('picture');
  if (box.scrollHeight <= box.clientHeight && box.scrollWidth <= box.clientWidth) return;
  const room = box.getBoundingClientRect();
  const seen = element.getBoundingClientRect();
  const margin = 12;
  let dx = 0;
  let dy = 0;
  if (seen.left < room.left + margin || seen.right > room.left + box.clientWidth - margin) {
    dx = seen.left + seen.width / 2 - (room.left + box.clientWidth / 2);
  }
  if (seen.top < room.top + margin || seen.bottom > room.top + box.clientHeight - margin) {
    dy = seen.top + seen.height / 2 - (room.top + box.clientHeight / 2);
  }
  if (dx !== 0 || dy !== 0) box.scrollBy(dx, dy);
}

function picture_scrolls() {
  const box = $('picture');
  return box.scrollHeight > box.clientHeight + 1 || box.scrollWidth > box.clientWidth + 1;
}

// --- Reading a number -----------------------------------------------------------

// The reading of the digits typed, made once per edit: the digit value of
// each symbol up to the first that is not a digit, and the state after
// each. A step then costs the same at any length.
let reading = null;
let step = 0;  // digits read so far
let step_asked = -1;  // the step the address asked for, until it is met

function make_reading() {
  const bytes = values.digits;
  const n = drawn.n;
  const b = drawn.b;
  const digit_values = new Uint8Array(bytes.length);
  const states = new Float64Array(bytes.length + 1);
  let bad = -1;
  let state = 0;
  let first_nonzero = -1;
  let i = 0;
  for (; i < bytes.length; ++i) {
    const digit = drawn.digit_of[bytes[i]];
    if (digit < 0) {
      bad = i;
      break;
    }
    digit_values[i] = digit;
    if (digit !== 0 && first_nonzero < 0) first_nonzero = i;
    // state < n < 2^31 and b < 256: exact in a double.
    state = (state * b + digit) % n;
    states[i + 1] = state;
  }
  reading = {bytes, values: digit_values, states, readable: i, bad,
             first_nonzero: first_nonzero < 0 ? i : first_nonzero};
}

// The step the reading shows: the one asked for, within what can be read.
function shown_step() {
  return reading ? Math.max(0, Math.min(step, reading.readable)) : (Number.isFinite(step) ? step : 0);
}

// The number read so far, in decimal, while it has at most 30 digits.
function value_so_far(at) {
  const significant = at - reading.first_nonzero;
  if (significant <= 0) return '0';
  if (significant * Math.log10(drawn.b) > 30) return '';
  let value = 0n;
  const b = BigInt(drawn.b);
  for (let i = reading.first_nonzero; i < at; ++i) value = value * b + BigInt(reading.values[i]);
  const text = value.toString();
  return text.length <= 30 ? text : '';
}

// The symbol of one byte on the tape.
function tape_symbol(byte) { return control_picture(byte) || String.fromCharCode(byte); }

// Symbols shown on each side of the next one; beyond them the tape says
// how many it leaves out.
const tape_reach = 60;

function show_tape(at) {
  const bytes = reading.bytes;
  const from = Math.max(0, at - tape_reach);
  const to = Math.min(bytes.length, at + 1 + tape_reach);
  const part = (start, end) => latin1.decode(bytes.subarray(start, end)).replace(
      /[\x00-\x1f\x7f]/g, (c) => tape_symbol(c.charCodeAt(0)));
  const pieces = [];
  if (from > 0) pieces.push(['elided', '… ' + from.toLocaleString('en') + ' more … ']);
  pieces.push(['read', part(from, at)]);
  pieces.push([at === reading.bad ? 'bad' : 'next', part(at, at + 1)]);
  pieces.push(['unread', part(at + 1, to)]);
  if (to < bytes.length) pieces.push(['elided', ' … ' + (bytes.length - to).toLocaleString('en') + ' more']);
  const spans = [];
  for (const [name, text] of pieces) {
    if (text === '') continue;
    const span = document.createElement('span');
    span.className = name;
    span.textContent = text;
    spans.push(span);
  }
  $('tape').replaceChildren(...spans);
}

function unmark() {
  for (const element of marked) element.classList.remove('current', 'taken');
  marked = [];
  const row = $('table-room').querySelector('tr.current');
  if (row) {
    row.classList.remove('current');
    row.removeAttribute('aria-current');
  }
}

function update_reading() {
  unmark();
  if (!drawn) return;
  if (drawn.n < 1) {
    $('tape').replaceChildren();
    set_text('reading', 'With no states there is nothing to read.');
    set_text('verdict', '');
    return;
  }
  if (!reading) make_reading();
  if (step_asked >= 0) {
    if (step_asked > reading.readable && !address_faults.has('step')) {
      address_faults.set('step', {raw: encoder.encode(String(step_asked)), message:
          'The address asks for step ' + step_asked + ', but only ' + reading.readable +
          ' of these digits can be read; the reading stands at the last of them.'});
      show_error();
    }
    step_asked = -1;
  }
  const at = shown_step();
  show_tape(at);
  const state = reading.states[at];
  // The picture's state: the residue's class where --minimal merged them.
  const seen = drawn_state(state);
  const current = document.getElementById('q' + seen);
  if (current) {
    current.classList.add('current');
    marked.push(current);
  }
  if (at > 0) {
    const edge = document.getElementById('q' + drawn_state(reading.states[at - 1]) + '-q' + seen);
    if (edge) {
      edge.classList.add('taken');
      marked.push(edge);
    }
  }
  const row = $('table-room').querySelector('#row-' + seen);
  if (row) {
    row.classList.add('current');
    row.setAttribute('aria-current', 'true');
  }
  const total = reading.readable;
  const number = value_so_far(at);
  // In the words of the tool's slides (--read), which tell the same run.
  const of = 'Read ' + at.toLocaleString('en') + ' of ' + total.toLocaleString('en') +
      ' digit' + (total === 1 ? '.' : 's.');
  let text = total === 0 && reading.bad < 0 ?
      'Type digits in the alphabet above to read a number; the automaton starts in state 0.' :
      at === 0 ? 'Nothing read yet: the automaton starts in state 0.' :
      number !== '' ?
      of + ' The number so far is ' + number + ', and ' + number + ' mod ' + drawn.n + ' = ' + state +
          ': the automaton is in state ' + state + '.' :
      of + ' Its residue mod ' + drawn.n + ' is ' + state + ': the automaton is in state ' + state + '.';
  if (drawn.class_names && total > 0) {
    text += ' In this minimal automaton that is the state ' + drawn.class_names[seen] + '.';
  }
  if (reading.bad >= 0 && at === total) {
    text += ' “' + tape_symbol(reading.bytes[reading.bad]) + '” is not a digit of base ' + drawn.b +
        ' in this alphabet, so reading stops before it.';
  }
  set_text('reading', text);
  let verdict = '';
  let verdict_class = '';
  if (at === total && total > 0 && reading.bad < 0) {
    const accepted = drawn.accepts.has(state);
    const it = number !== '' ? number : 'the number';
    verdict = drawn.only_zero ?
        (accepted ? 'Accepted: it ends in state 0, so ' + it + ' is divisible by ' + drawn.n + '.' :
                    'Rejected: it ends in state ' + state + ', so ' + it + ' is not divisible by ' +
                        drawn.n + '.') :
        (accepted ? 'Accepted: it ends in state ' + state + ', an accepting state.' :
                    'Rejected: it ends in state ' + state + ', which does not accept.');
    verdict_class = accepted ? 'accepted' : 'rejected';
  }
  set_text('verdict', verdict);
  $('verdict').className = verdict_class;
  if (current) keep_in_view(current);
  update_slider();
}

function move(to) {
  if (!drawn) return;
  if (!reading && drawn.n >= 1) make_reading();
  const last = reading ? reading.readable : 0;
  step = Math.max(0, Math.min(to, last));
  if (address_faults.delete('step')) show_error();
  update_reading();
  schedule_address();
}

// --- The table of transitions ----------------------------------------------------

// Cells beyond which the table is not made: it would take seconds and help
// nobody.
const most_table_cells = 20000;

function show_table() {
  const room = $('table-room');
  if (!drawn || drawn.n < 1) {
    room.replaceChildren(empty_note('No states, no transitions.'));
    return;
  }
  const n = drawn.n;
  const b = drawn.b;
  // The picture's states: the residues, or where --minimal merged them
  // their classes, each with its least residue to compute its row from.
  const states = drawn.class_of ? drawn.class_count : n;
  if (states * b > most_table_cells) {
    room.replaceChildren(empty_note('This table would have ' + (states * b).toLocaleString('en') +
        ' cells, more than the page lists (' + most_table_cells.toLocaleString('en') + '); the text has them all.'));
    return;
  }
  const least = new Int32Array(states).fill(-1);
  for (let r = n - 1; r >= 0; --r) {
    const c = drawn_state(r);
    if (c >= 0) least[c] = r;
  }
  const name = (k) => (drawn.class_names ? drawn.class_names[k] : String(k));
  const accepting = new Set(Array.from(drawn.accepting, (r) => drawn_state(r)));
  const symbols = Array.from(drawn.alphabet.subarray(0, b), tape_symbol);
  const table = document.createElement('table');
  const caption = table.createCaption();
  caption.textContent = 'From each state (a row), each digit (a column) leads to the state in its cell.';
  const head = table.createTHead().insertRow();
  const corner = document.createElement('th');
  corner.textContent = 'state';
  corner.scope = 'col';
  head.append(corner);
  for (const symbol of symbols) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = symbol;
    head.append(th);
  }
  const body = table.createTBody();
  for (let k = 0; k < states; ++k) {
    const row = body.insertRow();
    row.id = 'row-' + k;
    const th = document.createElement('th');
    th.scope = 'row';
    const marks = [k === 0 ? 'start' : '', accepting.has(k) ? 'accepting' : ''].filter((mark) => mark !== '');
    th.textContent = name(k) + (marks.length > 0 ? ' (' + marks.join(', ') + ')' : '');
    row.append(th);
    for (let d = 0; d < b; ++d) row.insertCell().textContent = name(drawn_state((least[k] * b + d) % n));
  }
  room.replaceChildren(table);
  update_reading();
}

// --- Copy and Download -------------------------------------------------------------

function say(text) {
  $('action-note').textContent = text;
}

function copy_text() {
  if (!text_result) return;
  const done = () => {
    $('copy').textContent = 'Copied';
    say('The text is on the clipboard.');
    setTimeout(() => { $('copy').textContent = 'Copy'; }, 1200);
  };
  const failed = (why) => say('Copy failed' + (why ? ' (' + why + ')' : '') +
      ': select the text and copy it yourself, or use Download.');
  const by_selection = () => {
    if (copy_by_selection()) done(); else failed('the browser refused the clipboard');
  };
  if (navigator.clipboard && window.isSecureContext) {
    navigator.clipboard.writeText(text_result.shown).then(done, (failure) => {
      if (copy_by_selection()) done(); else failed(failure && failure.message);
    });
  } else {
    by_selection();
  }
}

// For pages served over plain http from another machine, where the
// clipboard interface is not offered. True when the browser copied.
function copy_by_selection() {
  const range = document.createRange();
  range.selectNodeContents($('output'));
  const selection = getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  let copied = false;
  try {
    copied = document.execCommand('copy');
  } catch (failure) {
    copied = false;
  }
  selection.removeAllRanges();
  return copied;
}

function download_text() {
  if (!text_result) return;
  try {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(text_result.blob);
    link.download = 'moddfa-' + text_result.n + '.' + (extensions[text_result.format] || 'txt');
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    say('Saving ' + link.download + ' (' + human_size(text_result.size) + ').');
  } catch (failure) {
    say('Download failed (' + failure.message + '): copy the text instead.');
  }
}

// --- Keys ------------------------------------------------------------------------------

// The arrow keys, Home and End step the reading on the picture and on the
// reader's buttons only: in a text field they move the caret, and in a box
// that scrolls they scroll it (the picture too, when it is larger than its
// box). Shift and the other modifiers keep their usual meaning.
function on_reading_key(event) {
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
  const moves = {ArrowRight: step + 1, ArrowLeft: step - 1, Home: 0, End: Infinity};
  if (!(event.key in moves)) return;
  if (event.currentTarget === $('picture') && picture_scrolls()) return;
  if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
    moves[event.key] = shown_step() + (event.key === 'ArrowRight' ? 1 : -1);
  }
  event.preventDefault();
  move(moves[event.key]);
}

// --- Start ---------------------------------------------------------------------------------

// The reading needs only N, the base and the alphabet: where the fields
// plainly hold good ones it is shown at once, before the WebAssembly
// module has come, so that the page does not change under the reader when
// the picture arrives. The tool's answer then replaces it (or, for an
// input it refuses, takes it away).
function read_before_the_tool() {
  const whole = (name) => /^[0-9]{1,10}$/.test(text_of(name));
  if (!whole('n') || (values.base.length > 0 && !whole('base'))) return;
  const n = read_number(text_of('n'));
  const b = values.base.length === 0 ? 2 : read_number(text_of('base'));
  const alphabet = values.alphabet.length === 0 ? encoder.encode(default_alphabet) : values.alphabet;
  if (n < 1 || n > 2 ** 31 - 1 || b < 1 || b > alphabet.length || new Set(alphabet).size !== alphabet.length) {
    return;
  }
  const accept = text_of('accept');
  let accepting = [0];
  if (accept !== '') {
    if (!/^[0-9]{1,10}(,[0-9]{1,10})*$/.test(accept)) return;
    accepting = accept.split(',').map(Number).sort((x, y) => x - y);
    if (accepting[accepting.length - 1] >= n || new Set(accepting).size !== accepting.length) return;
  }
  set_drawn({id: 0, n, b, alphabet, edges: n * Math.min(b, n)},
            {n, accepting: Int32Array.from(accepting), class_count: 0, class_of: null});
  drawn.provisional = true;
  update_reading();
}

function on_field_edit(field, event) {
  if (address_faults.delete(field.name)) show_error();
  for (const [name] of address_faults) {
    if (name !== 'step' && name !== 'address') address_faults.delete(name);
  }
  if (field.kind === 'text') {
    take_text_edit(field.name);
    update_bytes_note();
  }
  else if (field.kind === 'flag') values[field.name] = $(field.name).checked;
  else {
    values[field.name] = $(field.name).value;
    for (const option of $(field.name).querySelectorAll('option[data-unknown]')) {
      if (option.value !== values[field.name]) option.remove();
    }
  }
  if (field.reading) {
    reading = null;
    step = Infinity;
    if (address_faults.delete('step')) show_error();
    update_reading();
    schedule_address();
    // The text of the run follows the digits.
    if (values.read) schedule_run(event.timeStamp);
  } else {
    schedule_run(event.timeStamp);
  }
}

function first_paint() {
  return new Promise((resolve) => {
    if (performance.getEntriesByName('first-contentful-paint').length > 0) return resolve();
    const timer = setTimeout(resolve, 500);
    new PerformanceObserver((list, observer) => {
      observer.disconnect();
      clearTimeout(timer);
      resolve();
    }).observe({type: 'paint'});
  });
}

async function start() {
  load_address();
  $('fields').addEventListener('submit', (event) => event.preventDefault());
  for (const field of field_table) {
    const element = $(field.name);
    element.addEventListener(field.kind === 'text' ? 'input' : 'change', (event) => on_field_edit(field, event));
  }
  $('read-start').addEventListener('click', () => move(0));
  $('read-back').addEventListener('click', () => move(shown_step() - 1));
  $('read-step').addEventListener('click', () => move(shown_step() + 1));
  $('read-end').addEventListener('click', () => move(Infinity));
  $('reader-buttons').addEventListener('keydown', on_reading_key);
  $('picture').addEventListener('keydown', on_reading_key);
  $('copy').addEventListener('click', copy_text);
  $('download').addEventListener('click', download_text);
  $('table-box').addEventListener('toggle', () => {
    if ($('table-box').open) show_table(); else $('table-room').replaceChildren();
  });
  window.addEventListener('resize', () => {
    const svg = $('picture').querySelector('svg');
    if (svg) fit_picture(svg, picture_room());
    set_picture_role();
  });
  show_error();
  update_bytes_note();
  read_before_the_tool();
  // The module is fetched once the page has been drawn (or after half a
  // second, in a tab that is not shown): the page's first frame, which
  // holds all its text, does not wait for its 450 KiB.
  await first_paint();
  try {
    const response = await fetch('moddfa.wasm');
    if (!response.ok) throw new Error('moddfa.wasm: ' + response.status + ' ' + response.statusText);
    compiled = await WebAssembly.compile(await response.arrayBuffer());
    start_workers();
  } catch (failure) {
    $('picture').replaceChildren(empty_note('The page could not load its WebAssembly module.'));
    tool_error = 'The page could not load moddfa.wasm (' + failure.message + ').\n' +
        'Serve this folder over HTTP (for example python3 -m http.server -b 127.0.0.1 -d FOLDER) and open it there.';
    show_error();
    return;
  }
  run();
}

start();
