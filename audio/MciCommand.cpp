#include "audio/MciCommand.h"

#include <optional>
#include <vector>

namespace audio {
namespace {

struct Word {
  std::string text;
  bool quoted = false;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares a word with a lower-case keyword, ignoring ASCII case. Quoted words are
// names, never keywords.
bool isKeyword(const Word& word, std::string_view keyword) {
  if (word.quoted || word.text.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (lower(word.text[i]) != keyword[i]) return false;
  }
  return true;
}

// Splits the command into words. A word starting with a double quote runs to the next
// double quote and may hold blanks; the closing quote must end the word.
std::optional<std::vector<Word>> splitWords(std::string_view text) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i == text.size()) break;
    Word word;
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word.text = std::string(text.substr(i + 1, close - i - 1));
      word.quoted = true;
      i = close + 1;
      if (i < text.size() && !isBlank(text[i])) return std::nullopt;
    } else {
      const std::size_t start = i;
      while (i < text.size() && !isBlank(text[i])) {
        if (text[i] == '"') return std::nullopt;
        ++i;
      }
      word.text = std::string(text.substr(start, i - start));
    }
    words.push_back(std::move(word));
  }
  return words;
}

ParsedMciCommand fail(MciError error) { return ParsedMciCommand{error, {}}; }

ParsedMciCommand parseOpen(const std::vector<Word>& words) {
  if (words.size() < 2 || words[1].text.empty()) return fail(MciError::MissingArgument);
  MciCommand command{MciVerb::Open, words[1].text, {}};
  bool haveType = false;
  bool haveAlias = false;
  for (std::size_t i = 2; i < words.size(); i += 2) {
    const Word& flag = words[i];
    const bool isType = isKeyword(flag, "type");
    const bool isAlias = isKeyword(flag, "alias");
    if ((!isType && !isAlias) || (isType && haveType) || (isAlias && haveAlias)) {
      return fail(MciError::UnexpectedArgument);
    }
    if (i + 1 >= words.size() || words[i + 1].text.empty()) {
      return fail(MciError::MissingArgument);
    }
    const Word& value = words[i + 1];
    if (isType) {
      if (!isKeyword(value, "sequencer")) return fail(MciError::UnsupportedDevice);
      haveType = true;
    } else {
      if (isKeyword(value, "all")) return fail(MciError::ReservedAlias);
      command.alias = value.text;
      haveAlias = true;
    }
  }
  if (!haveType || !haveAlias) return fail(MciError::MissingArgument);
  return ParsedMciCommand{MciError::None, std::move(command)};
}

ParsedMciCommand parseAliasOnly(const std::vector<Word>& words, MciVerb verb) {
  if (words.size() < 2 || words[1].text.empty()) return fail(MciError::MissingArgument);
  if (words.size() > 2) return fail(MciError::UnexpectedArgument);
  if (verb == MciVerb::Close && isKeyword(words[1], "all")) {
    return ParsedMciCommand{MciError::None, MciCommand{MciVerb::CloseAll, {}, {}}};
  }
  return ParsedMciCommand{MciError::None, MciCommand{verb, {}, words[1].text}};
}

}  // namespace

ParsedMciCommand parseMciCommand(std::string_view text) {
  const std::optional<std::vector<Word>> words = splitWords(text);
  if (!words) return fail(MciError::MalformedQuotes);
  if (words->empty()) return fail(MciError::EmptyCommand);
  const Word& verb = words->front();
  if (isKeyword(verb, "open")) return parseOpen(*words);
  if (isKeyword(verb, "play")) return parseAliasOnly(*words, MciVerb::Play);
  if (isKeyword(verb, "close")) return parseAliasOnly(*words, MciVerb::Close);
  return fail(MciError::UnknownCommand);
}

}  // namespace audio
