// Runs the moddfa WebAssembly module off the page's main thread, so that a
// picture of any size never freezes the page. The page keeps a few of these
// warm (worker.js is started and given the module before any input needs
// it) and ends one whose run an input made pointless.
//
// Each run gets a fresh instance of the compiled module, so no run inherits
// the memory or the state of another; the instance for the next run is made
// while the worker waits for it.
'use strict';

// WASI error numbers the module can be told.
const wasi_success = 0;
const wasi_no_space = 51;       // ENOSPC
const wasi_not_supported = 52;  // ENOSYS

// The most text one run may write. Beyond it a write fails as on a full
// disk, and the tool says so in its own message: a page cannot hold a
// picture of gigabytes.
const text_limit = 512 * 1024 * 1024;

// How much of the text goes back decoded, for the page to show; the whole
// text goes back as a Blob, for Download.
const shown_limit = 2 * 1024 * 1024;

let compiled = null;
let ready = null;  // the instance for the next run, made in advance

// A fresh instance of the module, with its own record of what it writes.
function make_instance() {
  const started = performance.now();
  const written = {pieces: [], size: 0, over_limit: false};
  let memory = null;
  const calls = {
    fd_write(fd, iovs, iovs_count, written_at) {
      const view = new DataView(memory.buffer);
      let count = 0;
      for (let i = 0; i < iovs_count; ++i) {
        const start = view.getUint32(iovs + 8 * i, true);
        const length = view.getUint32(iovs + 8 * i + 4, true);
        if (fd === 1) {
          if (written.size + length > text_limit) {
            written.over_limit = true;
            return wasi_no_space;
          }
          written.pieces.push(new Uint8Array(memory.buffer, start, length).slice());
          written.size += length;
        }
        count += length;
      }
      view.setUint32(written_at, count, true);
      return wasi_success;
    },
    fd_close() { return wasi_success; },
  };
  const imports = {};
  for (const entry of WebAssembly.Module.imports(compiled)) {
    if (entry.kind !== 'function') continue;
    imports[entry.module] = imports[entry.module] || {};
    imports[entry.module][entry.name] = calls[entry.name] || (() => wasi_not_supported);
  }
  const tool = new WebAssembly.Instance(compiled, imports).exports;
  memory = tool.memory;
  tool._initialize();
  return {tool, written, milliseconds: performance.now() - started};
}

// The page hands over each argument as bytes, already cut at its first NUL
// (as a shell would have to); text is taken as UTF-8.
function put_arguments(tool, argv) {
  const encoded = argv.map((arg) => (typeof arg === 'string' ? new TextEncoder().encode(arg) : arg));
  const total = encoded.reduce((sum, bytes) => sum + bytes.length + 1, 0);
  let at = tool.moddfa_argument_buffer(total);
  for (const bytes of encoded) {
    new Uint8Array(tool.memory.buffer, at, bytes.length).set(bytes);
    at += bytes.length + 1;  // the NUL is already there
  }
}

// What the reader needs of a run that succeeded (see moddfa_describe):
// the accepting residues and, where the picture merges states, each
// residue's class.
function describe(tool, argc) {
  if (!tool.moddfa_describe(argc)) return null;
  const all = new Int32Array(tool.memory.buffer, tool.moddfa_facts(), tool.moddfa_fact_count()).slice();
  const accepting_count = all[1];
  const accepting = all.subarray(2, 2 + accepting_count);
  const class_count = all[2 + accepting_count];
  return {n: all[0], accepting, class_count,
          class_of: class_count > 0 ? all.subarray(3 + accepting_count) : null};
}

// The first `limit` bytes of the pieces, as one array.
function prefix(pieces, limit) {
  let length = 0;
  for (const piece of pieces) length += piece.length;
  const bytes = new Uint8Array(Math.min(length, limit));
  let at = 0;
  for (const piece of pieces) {
    if (at === bytes.length) break;
    const part = piece.subarray(0, bytes.length - at);
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
}

// A job is {key, args, keep_svg, posted_at}: one run of the tool, which
// its answer names by the key. The answer carries
// its status and message, the text (shown and whole) and, with keep_svg,
// the whole text decoded as the picture; how long each part took, for the
// page's own measures.
function run_job(job) {
  const started = performance.now();
  const made = ready || Object.assign(make_instance(), {fresh: true});
  ready = null;
  const {tool, written} = made;
  put_arguments(tool, job.args);
  const ran_from = performance.now();
  let status;
  let error;
  try {
    status = tool.moddfa_run(job.args.length);
    error = new TextDecoder().decode(
        new Uint8Array(tool.memory.buffer, tool.moddfa_error_text(), tool.moddfa_error_size()));
  } catch (failure) {
    // A trap: the module ran out of memory or hit a fault.
    status = -1;
    error = String(failure);
  }
  const ran_ms = performance.now() - ran_from;
  const shown = prefix(written.pieces, shown_limit);
  const result = {
    key: job.key,
    status,
    error,
    size: written.size,
    too_large: written.over_limit,
    text_limit,
    shown: new TextDecoder().decode(shown),
    shown_bytes: shown.length,
    blob: status === 0 ? new Blob(written.pieces) : null,
    svg: status === 0 && job.keep_svg ? new TextDecoder().decode(prefix(written.pieces, Infinity)) : null,
    facts: status === 0 ? describe(tool, job.args.length) : null,
  };
  // Times on the clock both sides share (the page's and the worker's own
  // clocks start at different moments).
  const clock = (at) => performance.timeOrigin + at;
  result.timings = {
    waited: clock(started) - job.posted_at,  // from the page's post to this start
    instance: made.fresh ? made.milliseconds : 0,  // 0 where one was ready
    run: ran_ms,
    worker: performance.now() - started,
  };
  result.answered_at = clock(performance.now());
  return result;
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.module) {
    compiled = message.module;
    ready = make_instance();
  }
  if (message.job) {
    self.postMessage(run_job(message.job));
    // The next run's instance, made while nothing waits for it.
    setTimeout(() => { if (!ready) ready = make_instance(); }, 0);
  }
};
