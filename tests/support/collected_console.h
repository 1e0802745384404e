#pragma once

// A console for tests: it keeps what is written to it, and shows detail as the test says.

#include <string>

#include "io/console.h"

class CollectedConsole : public Console {
 public:
  explicit CollectedConsole(bool detail = true) : detail_(detail) {}

  void write(const std::string& text) override { text_ += text; }
  bool showsDetail() const override { return detail_; }

  // Everything written so far.
  const std::string& text() const { return text_; }
  // What was written since the last take(), which is then forgotten.
  std::string take() {
    std::string taken;
    taken.swap(text_);
    return taken;
  }
  void clear() { text_.clear(); }
  void setDetail(bool detail) { detail_ = detail; }

 private:
  bool detail_;
  std::string text_;
};
