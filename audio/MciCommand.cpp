/*
 * Turns a command string into a verb, file and alias in two steps: SplitWords cuts it into bare or
 * quoted words, then ParseMciCommand picks a parser by the first word. ParseOpen walks flag and
 * value pairs after the file name, and ParseAliasOnly takes exactly one name for play and close,
 * turning close all into a verb of its own. Each failure returns an MciError with an empty
 * command. Keyword checks ignore ASCII case but never match a quoted word, so a quoted "open" is
 * an unknown command.
 */
#include "audio/MciCommand.h"

#include <optional>
#include <vector>

namespace audio {
namespace {

struct Word {
  std::string text;
  bool quoted = false;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares a word with a lower-case keyword, ignoring ASCII case. Quoted words are
// names, never keywords.
bool IsKeyword(const Word& word, std::string_view keyword) {
  if (word.quoted || word.text.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (Lower(word.text[i]) != keyword[i]) return false;
  }
  return true;
}

// Splits the command into words. A word starting with a double quote runs to the next
// double quote and may hold blanks; the closing quote must end the word.
std::optional<std::vector<Word>> SplitWords(std::string_view text) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) break;
    Word word;
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      // With no closing quote the whole command is refused as malformed, not just this word.
      if (close == std::string_view::npos) return std::nullopt;
      word.text = std::string(text.substr(i + 1, close - i - 1));
      word.quoted = true;
      i = close + 1;
      // The closing quote must be followed by a blank or the end, so "a"b is refused rather than
      // split into two words.
      if (i < text.size() && !IsBlank(text[i])) return std::nullopt;
    } else {
      const std::size_t start = i;
      while (i < text.size() && !IsBlank(text[i])) {
        // A quote inside a bare word, as in ab"c, is refused too.
        if (text[i] == '"') return std::nullopt;
        ++i;
      }
      word.text = std::string(text.substr(start, i - start));
    }
    words.push_back(std::move(word));
  }
  return words;
}

ParsedMciCommand Fail(MciError error) { return ParsedMciCommand{error, {}}; }

ParsedMciCommand ParseOpen(const std::vector<Word>& words) {
  // An empty quoted name ("") counts as missing, although SplitWords accepts it.
  if (words.size() < 2 || words[1].text.empty()) return Fail(MciError::kMissingArgument);
  MciCommand command{MciVerb::kOpen, words[1].text, {}};
  bool haveType = false;
  bool haveAlias = false;
  // Flags come in pairs from index 2: for open x alias t type sequencer, i is 2 (alias, t) then 4
  // (type, sequencer); a fifth, unpaired word after x fails the range check below as a missing
  // value.
  for (std::size_t i = 2; i < words.size(); i += 2) {
    const Word& flag = words[i];
    const bool isType = IsKeyword(flag, "type");
    const bool isAlias = IsKeyword(flag, "alias");
    if ((!isType && !isAlias) || (isType && haveType) || (isAlias && haveAlias)) {
      return Fail(MciError::kUnexpectedArgument);
    }
    if (i + 1 >= words.size() || words[i + 1].text.empty()) {
      return Fail(MciError::kMissingArgument);
    }
    const Word& value = words[i + 1];
    if (isType) {
      if (!IsKeyword(value, "sequencer")) return Fail(MciError::kUnsupportedDevice);
      haveType = true;
    } else {
      // Only a bare all, in any case, is refused; a quoted "all" passes, since IsKeyword never
      // matches quoted words.
      if (IsKeyword(value, "all")) return Fail(MciError::kReservedAlias);
      command.alias = value.text;
      haveAlias = true;
    }
  }
  if (!haveType || !haveAlias) return Fail(MciError::kMissingArgument);
  return ParsedMciCommand{MciError::kNone, std::move(command)};
}

ParsedMciCommand ParseAliasOnly(const std::vector<Word>& words, MciVerb verb) {
  if (words.size() < 2 || words[1].text.empty()) return Fail(MciError::kMissingArgument);
  if (words.size() > 2) return Fail(MciError::kUnexpectedArgument);
  // Only an unquoted all means every tune; close "all" closes an alias of that name.
  if (verb == MciVerb::kClose && IsKeyword(words[1], "all")) {
    return ParsedMciCommand{MciError::kNone, MciCommand{MciVerb::kCloseAll, {}, {}}};
  }
  return ParsedMciCommand{MciError::kNone, MciCommand{verb, {}, words[1].text}};
}

}  // namespace

ParsedMciCommand ParseMciCommand(std::string_view text) {
  const std::optional<std::vector<Word>> words = SplitWords(text);
  if (!words) return Fail(MciError::kMalformedQuotes);
  if (words->empty()) return Fail(MciError::kEmptyCommand);
  const Word& verb = words->front();
  if (IsKeyword(verb, "open")) return ParseOpen(*words);
  if (IsKeyword(verb, "play")) return ParseAliasOnly(*words, MciVerb::kPlay);
  if (IsKeyword(verb, "close")) return ParseAliasOnly(*words, MciVerb::kClose);
  return Fail(MciError::kUnknownCommand);
}

}  // namespace audio
