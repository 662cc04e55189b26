// How a reader takes a laid-out picture in at a glance: three rules the
// layout judges on its own geometry once the labels are placed, beside the
// five the label search keeps (label_search.h).
//
//   - Labels never read as one: two labels of different edges that share a
//     text line (their text overlaps vertically by half a line or more)
//     stand 1.5 em apart, any two labels at least 0.5 em.
//   - Ends apart: around every state, the ends of different loops and
//     edges (the start arrow's included) lie min(15 degrees, 180 degrees / k)
//     apart, k being the number of ends at that state.
//   - No double lines: two different lines never run within 0.6 mm of each
//     other for more than 3 mm, beyond 2 mm off the states (which also
//     rules out crossings flatter than about 24 degrees).
//
// The judgement counts the pairs that break each rule, for the remark the
// tool makes on standard error. Nothing here writes.
#ifndef MODDFA_READER_RULES_H_
#define MODDFA_READER_RULES_H_

#include "drawing.h"
#include "picture_layout.h"

// REQUIRES: layout.placed
reader_judgement judge_reader_rules(const picture_layout& layout);

#endif  // MODDFA_READER_RULES_H_
