/*
 * Checks the derive's message texts against each other and against the README, so that the two
 * cannot drift apart. The message lists are X-macros, expanded here once more to get a printable
 * name for each `Msg` value. `read_readme_table` collects the messages from the README,
 * `readme_form` turns each `Msg` into the text expected there, and the last test matches the two
 * sets one to one.
 */
#include "messages.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "std_bridge.hpp"

namespace varrow {
namespace {

// The tests index this array with the number of a `Msg`, so the two lists have to be expanded in
// the order of the enum. The assertion below checks only the count, not the order.
constexpr std::string_view kIds[] = {
#define VARROW_MESSAGE_NAME(id, text) #id,
    VARROW_MESSAGES(VARROW_MESSAGE_NAME) VARROW_COMPOSED_MESSAGES(VARROW_MESSAGE_NAME)
#undef VARROW_MESSAGE_NAME
};
static_assert(std::size(kIds) == kMessageCount);

// How the README writes each placeholder: the derive fills `{attr}` with
// `error` only, and `{detail}` varies.
const std::map<std::string, std::string> kReadmeForms = {{"{attr}", "error"}, {"{detail}", "..."}};

// The message as the README's table shows it; empty when its placeholder
// has no README form.
std::string readme_form(Msg id) {
  // Replaces the first placeholder only: a text `x {detail}` becomes `x ...`. A brace without a
  // partner and an unknown placeholder both give an empty string, which callers treat as a
  // failure.
  std::string text = str(msg(id));
  std::size_t open = text.find('{');
  if (open == std::string::npos) return text;
  std::size_t close = text.find('}', open);
  if (close == std::string::npos) return "";
  auto form = kReadmeForms.find(text.substr(open, close + 1 - open));
  if (form == kReadmeForms.end()) return "";
  return text.replace(open, close + 1 - open, form->second);
}

TEST(Messages, TextsAreDistinctWithAtMostOneKnownPlaceholder) {
  std::map<std::string, std::string_view> seen;
  for (std::size_t i = 0; i < kMessageCount; ++i) {
    const Msg id = static_cast<Msg>(i);
    const std::string text = str(msg(id));
    EXPECT_FALSE(text.empty()) << kIds[i];
    // `emplace` leaves an existing entry alone, so on a duplicate text `at` refers to the message
    // that had it first and the failure can name both.
    auto [at, fresh] = seen.emplace(text, kIds[i]);
    EXPECT_TRUE(fresh) << kIds[i] << " has the text of " << at->second;
    const std::size_t open = text.find('{');
    if (open == std::string::npos) {
      EXPECT_EQ(text.find('}'), std::string::npos) << kIds[i];
      continue;
    }
    EXPECT_FALSE(readme_form(id).empty()) << kIds[i] << ": placeholder with no README form";
    // An unclosed `{` fails here too: `find` then gives `npos`, adding 1 wraps to 0, and the
    // search meets the `{` again.
    EXPECT_EQ(text.find_first_of("{}", text.find('}', open) + 1), std::string::npos)
        << kIds[i] << ": more than one placeholder";
  }
}

TEST(Messages, FillingInThePlaceholder) {
  EXPECT_EQ(msg(Msg::ExpectedParentheses, "error"), Str("expected parentheses: #[error(...)]"));
  EXPECT_EQ(msg(Msg::ExpectedArguments, "a::b"), Str("expected attribute arguments in parentheses: #[a::b(...)]"));
  // An empty value still counts as a value and simply removes the placeholder.
  EXPECT_EQ(msg(Msg::InternalError, ""), Str("varrow internal error: "));
  EXPECT_EQ(msg(Msg::InternalError, "out of memory"), Str("varrow internal error: out of memory"));
  // A message without a placeholder takes no value.
  EXPECT_THROW((void)msg(Msg::DuplicateFrom, "x"), InternalFault);
}

// The README's "## Error messages" section: the message column of each table
// row, as the code span's text.
struct ReadmeTable {
  // `bad_rows` keeps table lines whose message could not be read, so that they are reported
  // instead of silently dropped.
  std::vector<std::string> messages, bad_rows;
};

ReadmeTable read_readme_table(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file) << "cannot read " << path;
  ReadmeTable table;
  std::string line;
  bool in_section = false;
  while (std::getline(file, line)) {
    // Any other second-level heading ends the section. A `###` heading doesn't match the prefix
    // and leaves the state as it is.
    if (line.starts_with("## ")) {
      in_section = line == "## Error messages";
      continue;
    }
    if (!in_section || !line.starts_with("|") || line.starts_with("| message |") || line.starts_with("|---"))
      continue;
    // `| `text` | ... |` or, for a text with backticks, `| `` text `` | ... |`.
    std::size_t begin = line.find_first_not_of(' ', 1);
    // Length of the run of backticks that opens the code span; 0 means the cell doesn't start with
    // one and the row is bad. The span ends at the next run of the same length, and only spaces
    // may stand between it and the `|`.
    std::size_t ticks = begin == std::string::npos ? 0 : line.find_first_not_of('`', begin) - begin;
    std::size_t end = ticks ? line.find(std::string(ticks, '`'), begin + ticks) : std::string::npos;
    if (end == std::string::npos || line.find_first_not_of(' ', end + ticks) == std::string::npos ||
        line[line.find_first_not_of(' ', end + ticks)] != '|') {
      table.bad_rows.push_back(line);
      continue;
    }
    std::string text = line.substr(begin + ticks, end - begin - ticks);
    // Removes the one space of padding on each side that Markdown needs when the text itself
    // starts or ends with a backtick.
    if (text.size() >= 2 && text.front() == ' ' && text.back() == ' ') text = text.substr(1, text.size() - 2);
    table.messages.push_back(text);
  }
  return table;
}

// The README's table lists each message exactly once, as the derive prints
// it, and nothing else.
TEST(Messages, ReadmeTableListsExactlyTheMessages) {
  const ReadmeTable table = read_readme_table(VARROW_README);
  // `bad_rows[0]` is evaluated only when the check fails, that is, when the vector has an element.
  EXPECT_TRUE(table.bad_rows.empty()) << "rows without a message in backticks, first: " << table.bad_rows[0];
  std::map<std::string, int> rows;
  for (const std::string& m : table.messages) ++rows[m];
  for (std::size_t i = 0; i < kMessageCount; ++i) {
    const std::string form = readme_form(static_cast<Msg>(i));
    auto row = rows.find(form);
    if (row == rows.end()) {
      ADD_FAILURE() << "README.md has no row for " << kIds[i] << ": `" << form << "`";
      continue;
    }
    EXPECT_EQ(row->second, 1) << "README.md lists " << kIds[i] << " " << row->second << " times";
    // Matched rows are removed, so whatever is left after the loop belongs to no message.
    rows.erase(row);
  }
  for (const auto& [text, n] : rows) ADD_FAILURE() << "README.md lists a message the derive lacks: `" << text << "`";
}

}  // namespace
}  // namespace varrow
