// The fuzz target's checks of the transition tables (--format=table and
// --format=markdown): every row exactly, a row per state with the target of
// every digit in digit order and the start and accepting marks, and the
// header's symbols escaped for the table's reader.
#ifndef MODDFA_FUZZ_TABLE_CHECKS_H_
#define MODDFA_FUZZ_TABLE_CHECKS_H_

#include <string>
#include <string_view>

#include "option_judges.h"

struct judged_table {
  long n = 0;
  long b = 2;
  std::string alphabet;
  judged_accept accept;
};

// `fragment` is the table the format writes without --standalone, which a
// standalone document must wrap; empty where --standalone was not given.
void check_latex_table(std::string_view text, const judged_table& table, std::string_view fragment);

void check_markdown_table(std::string_view text, const judged_table& table);

#endif  // MODDFA_FUZZ_TABLE_CHECKS_H_
