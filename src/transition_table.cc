#include "transition_table.h"

#include "accepting_states.h"

transition_table make_transition_table(const run_parameters& params) {
  transition_table table;
  table.base = params.base;
  table.alphabet = params.alphabet;
  table.states = params.coset_size;
  table.accepting = params.accepting;
  if (params.coset_size == 0) return table;
  if (params.minimal) {
    table.minimal = make_minimal_automaton(params);
    table.merged = !is_already_minimal(table.minimal);
    if (table.merged) {
      table.states = table.minimal.class_count;
    } else {
      table.minimal = {};  // the residues are the classes
    }
  }
  return table;
}

namespace {

inline char* append_markup(char* p, const markup_text& text) {
  std::memcpy(p, text.bytes, markup_text_room);
  return p + text.length;
}

const markup_text& row_marks(const table_markup& markup, bool start, bool accepts) {
  if (start) return accepts ? markup.start_accepting : markup.start;
  return accepts ? markup.accepting : markup.plain;
}

// The most bytes append_decimal_text stores, and the longest state number.
constexpr std::size_t number_room = 16;
constexpr std::size_t number_digits = 10;

// Room for the longest line of residues: the marks, the state and every
// target after its separator, and the end; the last block stored may
// reach markup_text_room past the line.
std::size_t line_room(const transition_table& table, const table_markup& markup) {
  const auto base = static_cast<std::size_t>(table.base);
  return markup_text_room + (base + 1) * number_digits + base * markup.between.length +
         markup.row_end.length + markup_text_room;
}

// The residues' rows: row k's targets are k*b, k*b + 1, ... mod n, so the
// targets down the whole table count 0, 1, ..., n - 1, 0, 1, ... on, and
// each target's text is the last one's advanced by one, as is each state's.
void write_residue_rows(output_stream* out, const transition_table& table,
                        const table_markup& markup) {
  // Locals, which stay in registers: the line's bytes are stored through a
  // char pointer, which could alias anything in memory.
  const std::size_t room = line_room(table, markup);
  const auto n = static_cast<std::uint32_t>(table.states);
  const std::int32_t base = table.base;
  const markup_text between = markup.between;
  const markup_text row_end = markup.row_end;
  const counting_text zero = counting_text_of(to_decimal_text(0));
  counting_text state_text = zero;
  counting_text target_text = zero;
  std::uint32_t target = 0;
  // The accepting states are ascending, so the next one is all a row asks.
  const std::int32_t* next = table.accepting.data();
  const std::int32_t* const accepting_end = next + table.accepting.size();
  char* p = write_position(out);
  for (std::uint32_t k = 0; k < n; ++k) {
    p = ensure_room(out, p, room);
    const bool accepts = next != accepting_end && *next == static_cast<std::int32_t>(k);
    next += accepts ? 1 : 0;
    p = append_markup(p, row_marks(markup, k == 0, accepts));
    p = append_decimal_text(p, state_text.text);
    count_on(&state_text, k);
    for (std::int32_t d = 0; d < base; ++d) {
      p = append_markup(p, between);
      p = append_decimal_text(p, target_text.text);
      if (++target == n) {
        target = 0;
        target_text = zero;
      } else {
        count_on(&target_text, target - 1);
      }
    }
    p = append_markup(p, row_end);
    if (out->error != 0) break;
  }
  commit_output(out, p);
}

// A class's residues joined by commas; leaves room for `after` more bytes.
char* append_class_name(output_stream* out, char* p, const transition_table& table,
                        std::int32_t state, std::size_t after) {
  bool first = true;
  for (const std::int32_t k : class_members(table.minimal, state)) {
    p = ensure_room(out, p, 1 + number_room + after);
    if (!first) *p++ = ',';
    p = append_decimal(p, static_cast<std::uint32_t>(k));
    first = false;
  }
  return p;
}

// The minimal automaton's rows, one per class, named by their residues.
void write_class_rows(output_stream* out, const transition_table& table,
                      const table_markup& markup) {
  const std::size_t room = line_room(table, markup);
  char* p = write_position(out);
  for (std::int32_t c = 0; c < table.states; ++c) {
    p = ensure_room(out, p, room);
    const bool accepts = table.minimal.accepting[static_cast<std::size_t>(c)] != 0;
    p = append_markup(p, row_marks(markup, c == 0, accepts));
    p = append_class_name(out, p, table, c, room);
    for (std::int32_t d = 0; d < table.base; ++d) {
      p = append_markup(p, markup.between);
      p = append_class_name(out, p, table, class_target(table.minimal, c, d), room);
    }
    p = append_markup(p, markup.row_end);
    if (out->error != 0) break;
  }
  commit_output(out, p);
}

}  // namespace

void write_table_rows(output_stream* out, const transition_table& table,
                      const table_markup& markup) {
  if (table.merged) {
    write_class_rows(out, table, markup);
  } else {
    write_residue_rows(out, table, markup);
  }
}
