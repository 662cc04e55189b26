// Runs the moddfa WebAssembly module off the page's main thread, so that a
// picture of any size never freezes the page. Each run gets a fresh
// instance of the compiled module (instantiating it takes well under a
// millisecond), so no run inherits the memory or the state of another.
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

// Runs the tool on argv and returns its exit status, the bytes it wrote to
// standard output (as a list of pieces) and its message.
function run_tool(argv) {
  const pieces = [];
  let size = 0;
  let over_limit = false;
  let memory = null;
  const calls = {
    fd_write(fd, iovs, iovs_count, written_at) {
      const view = new DataView(memory.buffer);
      let written = 0;
      for (let i = 0; i < iovs_count; ++i) {
        const start = view.getUint32(iovs + 8 * i, true);
        const length = view.getUint32(iovs + 8 * i + 4, true);
        if (fd === 1) {
          if (size + length > text_limit) {
            over_limit = true;
            return wasi_no_space;
          }
          pieces.push(new Uint8Array(memory.buffer, start, length).slice());
          size += length;
        }
        written += length;
      }
      view.setUint32(written_at, written, true);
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
  const instance = new WebAssembly.Instance(compiled, imports);
  const tool = instance.exports;
  memory = tool.memory;
  tool._initialize();

  // The page hands over each argument as bytes, already cut at its first
  // NUL (as a shell would have to); text is taken as UTF-8.
  const encoded = argv.map((arg) => (typeof arg === 'string' ? new TextEncoder().encode(arg) : arg));
  const total = encoded.reduce((sum, bytes) => sum + bytes.length + 1, 0);
  const buffer = tool.moddfa_argument_buffer(total);
  let at = buffer;
  for (const bytes of encoded) {
    new Uint8Array(memory.buffer, at, bytes.length).set(bytes);
    at += bytes.length + 1;  // the NUL is already there
  }
  let status;
  try {
    status = tool.moddfa_run(argv.length);
  } catch (failure) {
    // A trap: the module ran out of memory or hit a fault.
    return {status: -1, pieces, size, over_limit, error: String(failure)};
  }
  const error = new TextDecoder().decode(
      new Uint8Array(memory.buffer, tool.moddfa_error_text(), tool.moddfa_error_size()));
  return {status, pieces, size, over_limit, error};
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

// A job is {id, text_args, picture_args, text_is_picture, picture_first}:
// the run whose text the page shows and, if the page can draw it, the SVG
// run (null when not drawable, or when the text is the SVG itself). With
// picture_first the SVG run goes first and its picture is posted at once;
// the text's message is always the job's last.
function run_job(job) {
  const started = performance.now();
  let picture = null;
  if (job.picture_first && job.picture_args) {
    picture = run_tool(job.picture_args);
    if (picture.status === 0) {
      self.postMessage({id: job.id, part: 'picture', notice: picture.error,
                        svg: new TextDecoder().decode(prefix(picture.pieces, Infinity)),
                        milliseconds: performance.now() - started});
    }
  }
  const text_run = run_tool(job.text_args);
  const result = {
    id: job.id,
    part: 'text',
    status: text_run.status,
    error: text_run.error,
    size: text_run.size,
    too_large: text_run.over_limit,
    text_limit,
    shown: '',
    shown_bytes: 0,
    blob: text_run.status === 0 ? new Blob(text_run.pieces) : null,
    svg: null,
    picture_error: picture && picture.status !== 0 ? picture.error : '',
  };
  const shown = prefix(text_run.pieces, shown_limit);
  result.shown = new TextDecoder().decode(shown);
  result.shown_bytes = shown.length;
  if (text_run.status === 0 && job.picture_args && !job.picture_first) {
    const picture_run = run_tool(job.picture_args);
    if (picture_run.status === 0) {
      result.svg = new TextDecoder().decode(prefix(picture_run.pieces, Infinity));
    } else {
      result.picture_error = picture_run.error;
    }
  } else if (text_run.status === 0 && job.text_is_picture) {
    result.svg = new TextDecoder().decode(prefix(text_run.pieces, Infinity));
  }
  result.milliseconds = performance.now() - started;
  return result;
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.module) compiled = message.module;
  if (message.job) self.postMessage(run_job(message.job));
};
