// The manual page and the installed files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "command_options.h"
#include "picture_formats.h"
#include "test_support.h"

namespace {

const std::string manual_page = std::string(MODDFA_SOURCE_DIR) + "/docs/moddfa.1";

TEST(Docs, ManualPageHasNoWarnings) {
  const std::string scratch = make_temporary_directory();
  const std::string log = scratch + "/groff.out";
  if (run_command(scratch, {"sh", "-c", "command -v groff"}, log) != 0) {
    if (std::getenv("MODDFA_REQUIRE_TOOLS") != nullptr) FAIL() << "groff is not installed";
    GTEST_SKIP() << "groff is not installed";
  }
  EXPECT_EQ(run_command(scratch, {"groff", "-man", "-ww", "-z", manual_page}, log), 0);
  EXPECT_EQ(read_file(log), "");
}

// Every option name (-f, --format, ...) in `text`.
std::set<std::string> option_names(const std::string& text) {
  std::set<std::string> names;
  const std::regex option(R"((^|[^-A-Za-z])(--?[A-Za-z][-a-z]*))");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

// The options the help lists: the lines that begin with two spaces and a
// dash, up to the description after the next run of spaces.
std::set<std::string> help_options(const std::string& help) {
  std::string tags;
  const std::regex tag_line(R"((^|\n)  (-[^\n]*?)( {2,}|\n))");
  for (std::sregex_iterator it(help.begin(), help.end(), tag_line), end; it != end; ++it) {
    tags += (*it)[2].str() + "\n";
  }
  return option_names(tags);
}

// The options the manual page lists: the tag line after each .TP of its
// OPTIONS section, with roff's escaped dashes.
std::set<std::string> manual_options() {
  const std::string page = read_file(manual_page);
  const std::size_t begin = page.find(".SH OPTIONS");
  const std::string section = page.substr(begin, page.find("\n.SH", begin) - begin);
  std::string tags;
  const std::regex tag_line(R"(\n\.TP\n([^\n]*))");
  for (std::sregex_iterator it(section.begin(), section.end(), tag_line), end; it != end; ++it) {
    const std::string plain = std::regex_replace((*it)[1].str(), std::regex(R"(\\f[RBIP])"), " ");
    tags += std::regex_replace(plain, std::regex(R"(\\-)"), "-") + "\n";
  }
  return option_names(tags);
}

// The help lists the options of the table, and the manual page the same.
TEST(Docs, HelpAndManualPageListTheTablesOptions) {
  const run_outcome help = run_moddfa_binary({"--help"});
  ASSERT_EQ(help.status, 0);
  const std::set<std::string> in_help = help_options(help.out);
  std::set<std::string> in_table;
  for (const command_option& option : command_options()) {
    in_table.insert(std::string(option.long_name));
    if (!option.short_name.empty()) in_table.insert(std::string(option.short_name));
  }
  EXPECT_EQ(in_help, in_table);
  EXPECT_EQ(manual_options(), in_help);
  EXPECT_NE(help.out.find("man moddfa"), std::string::npos);
  // The version that --version shows is the one the manual page belongs to.
  EXPECT_EQ(run_moddfa_binary({"--version"}).out, "moddfa " MODDFA_VERSION "\n");
}

// The README's table of options names every option of the table of
// options, and no other.
TEST(Docs, ReadmeListsTheTablesOptions) {
  const std::string readme = read_file(std::string(MODDFA_SOURCE_DIR) + "/README.md");
  const std::size_t begin = readme.find("\n### Options\n");
  ASSERT_NE(begin, std::string::npos);
  const std::string section = readme.substr(begin, readme.find("\n#", begin + 1) - begin);
  std::string first_cells;
  const std::regex row(R"(\n\| ([^|]*) \|)");
  for (std::sregex_iterator it(section.begin(), section.end(), row), end; it != end; ++it) {
    first_cells += (*it)[1].str() + "\n";
  }
  std::set<std::string> in_table;
  for (const command_option& option : command_options()) {
    in_table.insert(std::string(option.long_name));
    if (!option.short_name.empty()) in_table.insert(std::string(option.short_name));
  }
  EXPECT_EQ(option_names(first_cells), in_table);
}

// Every file the README and the pages in docs/ link to or show exists.
TEST(Docs, LinkedFilesExist) {
  const std::string source = MODDFA_SOURCE_DIR;
  for (const std::string page : {"README.md", "docs/layout.md", "docs/formats.md",
                                 "docs/performance.md", "docs/code-map.md"}) {
    const std::string whole = read_file(source + "/" + page);
    ASSERT_NE(whole, "") << page;
    // Code shows such text as \node[...](q0) too; only the prose links.
    const std::string text = std::regex_replace(
        std::regex_replace(whole, std::regex("```[^`]*```"), ""), std::regex("`[^`\n]*`"), "");
    const std::string directory = std::filesystem::path(source + "/" + page).parent_path();
    const std::regex link(R"(\]\(([^)#:]+)(#[^)]*)?\))");
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      EXPECT_TRUE(std::filesystem::exists(directory + "/" + (*it)[1].str()))
          << page << " links to " << (*it)[1];
    }
  }
}

// Every format in the table is named where --format is described: in the
// help, with its phrase, and in the manual page's entry for the option and
// its FORMATS section.
TEST(Docs, EveryFormatIsDocumented) {
  const run_outcome help = run_moddfa_binary({"--help"});
  const std::string page = read_file(manual_page);
  const std::size_t option = page.find(".BI \"\\-f \" FORMAT");
  ASSERT_NE(option, std::string::npos);
  const std::string entry = page.substr(option, page.find("\n.TP", option) - option);
  const std::size_t formats = page.find(".SH FORMATS");
  ASSERT_NE(formats, std::string::npos);
  const std::string section = page.substr(formats, page.find("\n.SH", formats + 1) - formats);
  for (const picture_format& format : picture_formats()) {
    const std::string name(format.name);
    EXPECT_NE(help.out.find(name + ": " + std::string(format.description)), std::string::npos)
        << name;
    EXPECT_TRUE(std::regex_search(entry, std::regex("\n\\.BR? " + name + "( ,)?\n"))) << name;
    EXPECT_TRUE(std::regex_search(section, std::regex("\n\\.B " + name + "\n"))) << name;
  }
}

TEST(Docs, InstallPutsBinaryAndManualPageInThePrefix) {
  const std::string prefix = make_temporary_directory();
  const std::string log = prefix + "/install.out";
  ASSERT_EQ(
      run_command(prefix, {CMAKE_COMMAND, "--install", MODDFA_BUILD_DIR, "--prefix", prefix}, log),
      0)
      << read_file(log);
  EXPECT_EQ(read_file(prefix + "/share/man/man1/moddfa.1"), read_file(manual_page));
  const run_outcome installed = run_program(prefix + "/bin/moddfa", {"moddfa", "2", "2", "ab"});
  EXPECT_EQ(installed.status, 0);
  EXPECT_EQ(installed.err, "");
  EXPECT_EQ(installed.out, run_moddfa_binary({"2", "2", "ab"}).out);
  EXPECT_NE(installed.out.find("\t\\drawedge[curvedepth=4.0](q0,q1){b}\n"), std::string::npos);
  std::filesystem::remove_all(prefix);
}

}  // namespace
