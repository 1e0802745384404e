/*
 * Splits an LP-format text into tokens, one per call of advance, without copying it: a token is a
 * pointer and a length into the caller's buffer, which must stay alive meanwhile. advance skips
 * blanks and comments, reads operators itself and hands numbers and names to lexNumber and
 * lexName; a name that opens a line may go on to classifyKeyword, which can take in a second word
 * through secondWord. They share the cursor p and overwrite the token fields, so a caller must use
 * a token before asking for the next. The first fault ends the reading for good.
 */
#include "solver/lp/lp_tokenizer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "solver/lp/letter_case.h"

namespace lp_detail {

namespace {

// The message in lexName spells this limit out, so the two must change together.
constexpr size_t kMaxNameLength = 255;

// Characters that may stand in a name; a name may not begin with a digit or a period.
struct NameCharTable {
  bool inName[256] = {};
  bool startsName[256] = {};
  NameCharTable() {
    for (int c = 'a'; c <= 'z'; ++c) inName[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) inName[c] = true;
    for (int c = '0'; c <= '9'; ++c) inName[c] = true;
    // Operators, the colon and the backslash are not in the list, so x+y splits into three tokens
    // without blanks.
    for (const char* s = "!\"#$%&()/,.;?@_`'{}|~"; *s; ++s)
      inName[static_cast<unsigned char>(*s)] = true;
    // The copy needs inName complete. With digits then taken out, 2x reads as the number 2 and the
    // name x.
    for (int c = 0; c < 256; ++c) startsName[c] = inName[c];
    for (int c = '0'; c <= '9'; ++c) startsName[c] = false;
    startsName[static_cast<unsigned char>('.')] = false;
  }
};
const NameCharTable nameChars;

}  // namespace

// Since advance returns at once while failed is set, a loop that runs until Tok::end also stops on
// a fault. A message that quotes the token must be built before this call, as describe would
// afterwards report the end of the file.
void LpTokenizer::fail(int atLine, const std::string& what) {
  if (failed) return;
  failed = true;
  error = std::string(fileName) + ":" + std::to_string(atLine) + ": " + what;
  tok = Tok::end;
}

std::string LpTokenizer::describe() const {
  switch (tok) {
    case Tok::end:
      return "the end of the file";
    case Tok::plus:
      return "'+'";
    case Tok::minus:
      return "'-'";
    case Tok::colon:
      return "':'";
    case Tok::lessEqual:
      return "'<='";
    case Tok::greaterEqual:
      return "'>='";
    case Tok::equal:
      return "'='";
    case Tok::name:
    case Tok::number:
      break;
  }
  return "'" + printable(tokStart, tokLength) + "'";
}

std::string LpTokenizer::printable(const char* s, size_t length) {
  std::string out;
  // The cut counts source bytes, not output characters: 40 escaped bytes give 160 characters
  // before the dots.
  size_t shown = length > 40 ? 40 : length;
  for (size_t i = 0; i < shown; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    }
  }
  if (shown < length) out += "...";
  return out;
}

void LpTokenizer::advance() {
  if (failed) return;
  // Set before blanks are skipped, so an indented first line still counts as a line start.
  atLineStart = (p == begin);
  // A comment stops in front of its newline, which the next turn then counts and marks as a line
  // start.
  for (;;) {
    if (p == end) break;
    char c = *p;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++p;
    } else if (c == '\n') {
      ++line;
      ++p;
      atLineStart = true;
    } else if (c == '\\') {
      while (p != end && *p != '\n') ++p;
    } else {
      break;
    }
  }
  tokLine = line;
  tokStart = p;
  followedByColon = false;
  tokKeyword = Keyword::none;
  if (p == end) {
    tok = Tok::end;
    tokLength = 0;
    return;
  }
  char c = *p;
  switch (c) {
    case '+':
      tok = Tok::plus;
      ++p;
      break;
    case '-':
      tok = Tok::minus;
      ++p;
      break;
    case ':':
      tok = Tok::colon;
      ++p;
      break;
    case '<':
      // A bare < is read as <=, and so is =< below; > is treated likewise.
      ++p;
      if (peek() == '=') ++p;
      tok = Tok::lessEqual;
      break;
    case '>':
      ++p;
      if (peek() == '=') ++p;
      tok = Tok::greaterEqual;
      break;
    case '=':
      ++p;
      if (peek() == '<') {
        ++p;
        tok = Tok::lessEqual;
      } else if (peek() == '>') {
        ++p;
        tok = Tok::greaterEqual;
      } else {
        tok = Tok::equal;
      }
      break;
    default:
      // A period opens a number only before a digit: .5 is a number, while .x ends in the fault
      // below.
      if (isDigit(c) || (c == '.' && isDigit(peek(1)))) {
        lexNumber();
        return;
      }
      if (nameChars.startsName[static_cast<unsigned char>(c)]) {
        lexName();
        return;
      }
      tokLength = 1;
      fail(line, "unexpected character '" + printable(p, 1) + "'");
      return;
  }
  tokLength = static_cast<size_t>(p - tokStart);
}

// lexNumber and lexName are inline: advance calls them for every token.
inline void LpTokenizer::lexNumber() {
  const char* start = p;
  uint64_t value = 0;
  int digits = 0;
  while (p != end && isDigit(*p)) {
    // Eighteen digits stay below 10^18 and fit in 64 bits. Further digits are only counted, which
    // sends the number to from_chars instead.
    if (digits < 18) value = value * 10 + static_cast<uint64_t>(*p - '0');
    ++digits;
    ++p;
  }
  bool simple = digits <= 18;
  if (peek() == '.') {
    simple = false;
    ++p;
    while (p != end && isDigit(*p)) ++p;
  }
  // The exponent is taken only when a digit follows: 3e+2 is one number, but 3e+x gives 3, the
  // name e, a plus and x.
  if ((peek() == 'e' || peek() == 'E') &&
      (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
    simple = false;
    // Skips the e and either the sign or the first digit, both already checked.
    p += 2;
    while (p != end && isDigit(*p)) ++p;
  }
  tok = Tok::number;
  tokStart = start;
  tokLength = static_cast<size_t>(p - start);
  if (simple) {
    number = static_cast<double>(value);
    return;
  }
  // number is set only here on this path; a value too large for a double, such as 1e400, is
  // reported as a fault.
  auto result = std::from_chars(start, p, number);
  if (result.ec != std::errc() || result.ptr != p || !std::isfinite(number)) {
    fail(tokLine, "number " + describe() + " is out of range");
  }
}

inline void LpTokenizer::lexName() {
  const char* start = p;
  while (p != end && nameChars.inName[static_cast<unsigned char>(*p)]) ++p;
  tok = Tok::name;
  tokStart = start;
  tokLength = static_cast<size_t>(p - start);
  if (tokLength > kMaxNameLength) {
    fail(tokLine, "name " + describe() + " is longer than 255 characters");
    return;
  }
  // Looks ahead with a separate pointer, so the colon remains the next token.
  const char* q = p;
  while (q != end && (*q == ' ' || *q == '\t')) ++q;
  followedByColon = (q != end && *q == ':');
  // A label such as "max:" stays a plain name. Names over 15 characters match no keyword, so they
  // skip the comparisons.
  if (atLineStart && !followedByColon && tokLength <= 15) tokKeyword = classifyKeyword();
}

Keyword LpTokenizer::classifyKeyword() {
  std::string_view word = tokText();
  // The word is never empty, because advance calls lexName only on a character that can start a
  // name.
  switch (lowerCaseLetter(word[0])) {
    case 'm':
      if (equalsIgnoringCase(word, "minimize") || equalsIgnoringCase(word, "minimise") ||
          equalsIgnoringCase(word, "minimum") || equalsIgnoringCase(word, "min"))
        return Keyword::minimize;
      if (equalsIgnoringCase(word, "maximize") || equalsIgnoringCase(word, "maximise") ||
          equalsIgnoringCase(word, "maximum") || equalsIgnoringCase(word, "max"))
        return Keyword::maximize;
      return Keyword::none;
    case 's':
      if (equalsIgnoringCase(word, "st") || equalsIgnoringCase(word, "s.t.") ||
          equalsIgnoringCase(word, "st."))
        return Keyword::subjectTo;
      if (equalsIgnoringCase(word, "subject")) return secondWord("to");
      if (equalsIgnoringCase(word, "such")) return secondWord("that");
      if (equalsIgnoringCase(word, "sos") || equalsIgnoringCase(word, "semi") ||
          equalsIgnoringCase(word, "semis") || equalsIgnoringCase(word, "semi-continuous"))
        return Keyword::unsupported;
      return Keyword::none;
    case 'b':
      if (equalsIgnoringCase(word, "bounds") || equalsIgnoringCase(word, "bound"))
        return Keyword::bounds;
      if (equalsIgnoringCase(word, "binaries") || equalsIgnoringCase(word, "binary") ||
          equalsIgnoringCase(word, "bin"))
        return Keyword::binaries;
      return Keyword::none;
    case 'g':
      if (equalsIgnoringCase(word, "generals") || equalsIgnoringCase(word, "general") ||
          equalsIgnoringCase(word, "gen"))
        return Keyword::generals;
      return Keyword::none;
    case 'e':
      return equalsIgnoringCase(word, "end") ? Keyword::end : Keyword::none;
    case 'p':
      return equalsIgnoringCase(word, "pwl") ? Keyword::unsupported : Keyword::none;
    default:
      return Keyword::none;
  }
}

Keyword LpTokenizer::secondWord(const char* second) {
  const char* firstStart = tokStart;
  const char* q = p;
  while (q != end && (*q == ' ' || *q == '\t')) ++q;
  const char* wordStart = q;
  while (q != end && nameChars.inName[static_cast<unsigned char>(*q)]) ++q;
  if (equalsIgnoringCase(std::string_view(wordStart, static_cast<size_t>(q - wordStart)), second)) {
    // With a colon after the second word nothing is consumed, and the first word stays an ordinary
    // name.
    const char* r = q;
    while (r != end && (*r == ' ' || *r == '\t')) ++r;
    if (r == end || *r != ':') {
      // Moves the cursor past both words; the token then spans them and the blanks between, so
      // messages quote the whole phrase.
      p = q;
      tokLength = static_cast<size_t>(q - firstStart);
      return Keyword::subjectTo;
    }
  }
  return Keyword::none;
}

const char* LpTokenizer::keywordName(Keyword keyword) {
  switch (keyword) {
    case Keyword::minimize:
      return "MINIMIZE";
    case Keyword::maximize:
      return "MAXIMIZE";
    case Keyword::subjectTo:
      return "SUBJECT TO";
    case Keyword::bounds:
      return "BOUNDS";
    case Keyword::generals:
      return "GENERALS";
    case Keyword::binaries:
      return "BINARIES";
    case Keyword::end:
      return "END";
    case Keyword::none:
    case Keyword::unsupported:
      break;
  }
  return "";
}

}  // namespace lp_detail
