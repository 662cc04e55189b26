// The page, part four (see page_fields.js): reading a number, the table of
// transitions, Copy and Download, the keys, and the start.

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
  if (drawn.class_names && total > 0 && drawn.class_names[seen] !== String(state)) {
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
