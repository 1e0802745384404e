#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The tokens of an LP-format text, read one at a time, and the one place that words a fault
// of the text, as "FILE:LINE: what is wrong" (internal to src/solver/lp).

namespace lp_detail {

enum class Tok { end, name, number, plus, minus, colon, lessEqual, greaterEqual, equal };

enum class Keyword {
  none,
  minimize,
  maximize,
  subjectTo,
  bounds,
  generals,
  binaries,
  end,
  unsupported
};

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct LpTokenizer {
  LpTokenizer(const char* text, size_t size, const char* name, std::string& err)
      : begin(text), p(text), end(text + size), fileName(name), error(err) {}

  const char* begin;
  const char* p;  // the first byte not read yet
  const char* end;
  const char* fileName;
  int line = 1;
  std::string& error;
  bool failed = false;

  // The current token.
  Tok tok = Tok::end;
  const char* tokStart = nullptr;
  size_t tokLength = 0;
  double number = 0.0;
  int tokLine = 1;
  bool atLineStart = true;             // the token is the first of its line
  bool followedByColon = false;        // a name followed, on its line, by ':'
  Keyword tokKeyword = Keyword::none;  // the section keyword the token starts, if any

  // The byte `ahead` bytes after the current token, or '\0' past the end.
  char peek(size_t ahead = 0) const {
    return static_cast<size_t>(end - p) > ahead ? p[ahead] : '\0';
  }

  // Ends the reading at the first fault: sets `error` to "FILE:LINE: what" and the token to
  // Tok::end. Later faults are not recorded.
  void fail(int atLine, const std::string& what);

  // The current token as a message shows it: printable, at most 40 characters.
  std::string describe() const;

  // `length` bytes as a message shows them: printable ASCII as it is, other bytes as \xHH, cut
  // after 40 characters with "...".
  static std::string printable(const char* s, size_t length);

  std::string_view tokText() const { return std::string_view(tokStart, tokLength); }

  // Reads the next token into tok; on a lexical fault fails and leaves Tok::end.
  void advance();

  // The section keyword the current token starts, Keyword::none when it starts none.
  Keyword keyword() const { return tok == Tok::name ? tokKeyword : Keyword::none; }

  // The keyword as messages name it ("SUBJECT TO"); "" for none and the unsupported ones.
  static const char* keywordName(Keyword keyword);

 private:
  void lexNumber();
  void lexName();

  // The section keyword a name token starts. Keywords count only as the first token of a line
  // and not as a "name:" label.
  Keyword classifyKeyword();

  // "SUBJECT TO" and "SUCH THAT": the first word is a keyword only with its second word on
  // the same line; the second word is consumed.
  Keyword secondWord(const char* second);
};

}  // namespace lp_detail
