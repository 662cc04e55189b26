// The page, part two (see page_fields.js): the runs of the tool in the
// workers, what the page keeps of their answers, and the text.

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
  warm_up();
}

// The browser compiles a function of the module fully only once it has
// run a while, and all the workers share that code: a layout run once in
// a worker of its own, ended after it, makes the first picture typed as
// quick as the later ones (the first layout of 32 took twice as long).
const warm_up_args = ['moddfa', '--format=svg', '32'];
function warm_up() {
  const worker = new Worker('worker.js');
  worker.onmessage = () => worker.terminate();
  worker.onerror = (event) => {
    event.preventDefault();
    worker.terminate();
  };
  worker.postMessage({module: compiled});
  worker.postMessage({job: {key: 'warm-up', args: warm_up_args, keep_svg: false,
                            posted_at: performance.timeOrigin + performance.now()}});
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
  const kept_answers = [];
  const ask = (lane, args, key, keep_svg) => {
    const kept = answers.get(key);
    if (kept) {
      kept_answers.push([key, kept]);
    } else if (lanes[lane].key !== key && lanes.text.key !== key) {
      post_run(lane, args, key, keep_svg);
    }
  };
  ask('text', text_args, text_key, job.picture_is_text);
  if (job.picture_needed && !job.picture_is_text) ask('picture', picture_args, picture_key, true);
  // The address once the runs are on their way (rewriting it takes from
  // half a millisecond to several), and before an answer kept is shown.
  schedule_address();
  for (const [key, kept] of kept_answers) take_answer(job, key, kept, true);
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

