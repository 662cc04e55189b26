// What the tool says of a laid-out picture on standard error: how many
// labels stray, which rules break, and whether a larger size would help.
// It reads the layout as plain data and writes nothing.
#ifndef MODDFA_PICTURE_NOTES_H_
#define MODDFA_PICTURE_NOTES_H_

#include "drawing.h"
#include "layout_data.h"
#include "run_parameters.h"

// What the tool should say of the picture on standard error.
picture_notes notes_of(const picture_layout& layout, const run_parameters& params);

#endif  // MODDFA_PICTURE_NOTES_H_
