#pragma once

// The report page rendered by a real browser: Debian's chromium, headless. The page has no
// script; a test renders a copy with one appended that writes the rendered box of the elements
// it looks at into an attribute, and reads the DOM the browser dumps.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_files.h"

// A phone-width window: headless chromium keeps its windows at least 500 pixels wide, so the
// page `measured.html` is shown in a frame of that width instead.
inline const char* const kPhoneFrame =
    "<!DOCTYPE html><html><body style=\"margin:0\"><iframe src=\"measured.html\" "
    "style=\"width:390px;height:800px;border:0\"></iframe></body></html>";

// `page` with a script before its end that writes the rendered box of every element matched by
// the CSS `selectors` into data-box ("left top width height"), and the window's width and the
// page's scroll width into the body's data-viewport; inside a frame it also copies the measured
// page into the frame's parent, whose DOM is the one the browser dumps. Empty when `page` has
// no end of body.
inline std::string measuredPage(std::string page, const std::string& selectors) {
  const std::string script = "<script>\nfor (const el of document.querySelectorAll('" + selectors +
                             R"js(')) {
  const r = el.getBoundingClientRect();
  el.setAttribute('data-box', [r.left, r.top, r.width, r.height].map(v => v.toFixed(1)).join(' '));
}
const viewport = window.innerWidth + ' ' + document.documentElement.scrollWidth;
document.body.setAttribute('data-viewport', viewport);
if (window.parent !== window) {
  parent.document.body.insertAdjacentHTML('beforeend',
      '<div data-viewport="' + viewport + '">' + document.body.innerHTML + '</div>');
}
</script>)js";
  const size_t end = page.rfind("</body>");
  if (end == std::string::npos) return std::string();
  return page.insert(end, script);
}

inline std::string findChromium() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / "chromium";
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::string();
}

// Runs `chromium` headless on the file `page` in a window of the given size with one more
// option, in `folder` (which gets the browser's profile and its two streams, named from
// `name`).
inline ProgramRun browse(const std::string& chromium, const std::filesystem::path& folder,
                         const std::filesystem::path& page, int width, int height,
                         const std::string& option, const std::string& name) {
  const std::filesystem::path profile = folder / ("profile-" + name);
  std::filesystem::create_directory(profile);
  std::string command = shellQuoted(chromium);
  if (geteuid() == 0) command += " --no-sandbox";  // chromium refuses to run as root otherwise
  command +=
      " --headless --disable-gpu --no-first-run --disable-background-networking "
      "--disable-component-update --disable-sync --hide-scrollbars "
      // lets the framed page reach its parent (both are files)
      "--allow-file-access-from-files --user-data-dir=" +
      shellQuoted(profile.string()) + " --window-size=" + std::to_string(width) + "," +
      std::to_string(height) + " " + option + " " + shellQuoted("file://" + page.string());
  return runInFolder(folder, command, "browser-" + name + ".out", "browser-" + name + ".err");
}

struct Box {
  double left = 0, top = 0, width = 0, height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
  bool contains(const Box& b) const {
    return b.left >= left - 0.5 && b.top >= top - 0.5 && b.right() <= right() + 0.5 &&
           b.bottom() <= bottom() + 0.5;
  }
  bool overlaps(const Box& b) const {
    return left < b.right() - 0.5 && b.left < right() - 0.5 && top < b.bottom() - 0.5 &&
           b.top < bottom() - 0.5;
  }
};

inline Box boxOf(const std::string& text) {
  Box box;
  std::istringstream in(text);
  in >> box.left >> box.top >> box.width >> box.height;
  return box;
}

// One start tag of the dumped DOM with its attributes.
struct Element {
  std::string tag;
  std::map<std::string, std::string> attributes;
  size_t offset;
  Box box() const { return boxOf(attributes.at("data-box")); }
};

// The start tags that carry a data-box, in document order.
inline std::vector<Element> elementsWithBoxes(const std::string& dom) {
  std::vector<Element> elements;
  const std::regex tag("<([a-z]+)((?:\\s+[A-Za-z_:][-A-Za-z0-9_:.]*=\"[^\"]*\")*)\\s*/?>");
  const std::regex attribute("([A-Za-z_:][-A-Za-z0-9_:.]*)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), tag); it != std::sregex_iterator();
       ++it) {
    const std::string attributes = (*it)[2].str();
    if (attributes.find("data-box=") == std::string::npos) continue;
    Element element{(*it)[1].str(), {}, static_cast<size_t>(it->position())};
    for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
         a != std::sregex_iterator(); ++a)
      element.attributes[(*a)[1].str()] = (*a)[2].str();
    elements.push_back(element);
  }
  return elements;
}

inline bool hasClass(const Element& element, const std::string& name) {
  const auto it = element.attributes.find("class");
  if (it == element.attributes.end()) return false;
  std::istringstream classes(it->second);
  std::string word;
  while (classes >> word) {
    if (word == name) return true;
  }
  return false;
}

// The window width and the page's scroll width the measuring script wrote into `dom`; both 0
// when it wrote none.
inline std::pair<int, int> viewportOf(const std::string& dom) {
  std::smatch m;
  if (!std::regex_search(dom, m, std::regex("data-viewport=\"(\\d+) (\\d+)\""))) return {0, 0};
  return {std::stoi(m[1].str()), std::stoi(m[2].str())};
}
