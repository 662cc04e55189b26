#include "picture_notes.h"

#include "picture_size.h"

picture_notes notes_of(const picture_layout& layout, const run_parameters& params) {
  picture_notes notes;
  notes.searched = layout.placed;
  notes.labels = static_cast<std::int32_t>(layout.edges.size());
  notes.labels_astray = layout.labels_astray;
  notes.hard_rules_hold = layout.hard_rules_hold;
  notes.reader = layout.reader;
  // Any size asked allows the largest unit; a picture grown for its labels
  // may be beyond it.
  notes.can_grow = layout.unit < largest_unit(layout.coset_size, true) - 1e-9;
  notes.width_mm = layout.magnification * (layout.upper_right.x - layout.lower_left.x);
  notes.height_mm = layout.magnification * (layout.upper_right.y - layout.lower_left.y);
  notes.asked_width_mm = params.width_mm;
  notes.asked_height_mm = params.height_mm;
  return notes;
}
