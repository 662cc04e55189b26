// The page: reads the fields, runs the tool in workers (worker.js) on the
// same argument vector the command line would get, and shows the text, the
// SVG picture and the reading of a number. The fields and the step being
// read live in the address, so a link reproduces what the page shows.
//
// web/build.sh joins page_fields.js, page_run.js, page_picture.js and
// page_reading.js, in this order, into the one script page.js, which the
// page loads before its first paint. This part: the fields, their bytes
// and the address.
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

