// The page, part three (see page_fields.js): the picture, rebuilt from the
// SVG text's allowed elements, its name, its size and its place.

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

// Each element's allowed attributes with the pattern their values must
// match, looked up once per attribute while the picture is built (a Map:
// an element named like one of an object's own properties is no entry).
const allowed_values = new Map(Object.entries(svg_attributes).map(([name, keys]) => [
  name, new Map(keys.map((key) => [key, key === 'marker-end' ? marker_value : plain_value])),
]));

// The five entities XML has, and character references. Most of the
// writer's texts hold none: those are taken as they are.
const reference = /&(?:(amp|lt|gt|quot|apos)|#([0-9]+)|#x([0-9A-Fa-f]+));/g;
const named_references = {amp: '&', lt: '<', gt: '>', quot: '"', apos: "'"};
function xml_text(text) {
  if (!text.includes('&')) return text;
  return text.replace(reference, (whole, name, decimal, hex) =>
      name ? named_references[name] : String.fromCodePoint(decimal ? Number(decimal) : parseInt(hex, 16)));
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
      if (svg === null && name !== 'svg') throw new Error('the SVG text does not start with an svg element');
      // An element not on the list is left out with all it holds; so is
      // any attribute not on it, or whose value is not of its pattern.
      const values = svg === null || parent ? allowed_values.get(name) : undefined;
      const element = values ? document.createElementNS(svg_namespace, name) : null;
      if (element) {
        attribute.lastIndex = 0;
        let found;
        while ((found = attribute.exec(attribute_text)) !== null) {
          const pattern = values.get(found[1]);
          if (!pattern) continue;
          const value = xml_text(found[2] !== undefined ? found[2] : found[3]);
          if (pattern.test(value)) element.setAttribute(found[1], value);
        }
        if (svg === null) {
          svg = element;
          svg.setAttribute('role', 'img');
          svg.setAttribute('aria-label', 'The automaton, being drawn');
          // The room is measured before the picture goes in, and the picture
          // sized before: then the browser lays the page out once, not twice.
          fit_picture(svg, picture_room());
          marked = [];
        } else {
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

