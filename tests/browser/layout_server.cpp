// The program's web module with screen regions that a browser test edits while its pages stay
// open: the real module, regions and layout source, and the real pages; commands come as lines
// on standard input, fields split by tabs, rectangles in GamePad pixels:
//   add NAME CAPTION LEFT TOP RIGHT BOTTOM ENABLED | name I TEXT | caption I TEXT
//   move I LEFT TOP RIGHT BOTTOM | enable I 0|1 | remove I
// It prints "port N" once it listens, and "ok V" (the layout's version) after each command.
// Input the pages send is taken and dropped.

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/screen_layout_source.h"
#include "web/web_data_module.h"

using namespace kestrova;

namespace {

// Split at every tab; an empty last field (an empty caption) counts too.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

TRegionRect Rect(const std::vector<std::string>& f, size_t first) {
  const auto at = [&](size_t i) { return std::stof(f.at(first + i)) * PixelsToPreview; };
  return {at(0), at(1), at(2), at(3)};
}

}  // namespace

int main() {
  TControlBindings bindings;
  TScreenRegions regions(bindings);
  TScreenLayoutSource layout(regions);
  TCircularBuffer queue(10);
  TWebDataModule web(&queue);
  web.ScreenLayout = &layout;
  web.HTTPServer.Start(0);
  std::cout << "port " << web.HTTPServer.LocalPort() << std::endl;
  // This thread is the main thread: the only one that edits the regions.
  for (std::string line; std::getline(std::cin, line);) {
    try {
      const std::vector<std::string> f = Fields(line);
      const std::string& command = f.at(0);
      if (command == "add") {
        regions.AddRegion(0, f.at(1), Rect(f, 3), f.at(7) == "1", f.at(2));
      } else {
        const size_t index = std::stoul(f.at(1));
        if (index >= regions.size()) throw std::out_of_range("no region " + f.at(1));
        TScreenRegion& region = *regions[index];
        if (command == "name") regions.SetName(region, f.at(2));
        else if (command == "caption") regions.SetCaption(region, f.at(2));
        else if (command == "move") regions.SetRect(region, Rect(f, 2));
        else if (command == "enable") regions.SetEnabled(region, f.at(2) == "1");
        else if (command == "remove") regions.RemoveRegion(&region);
        else throw std::invalid_argument("unknown command " + command);
      }
      std::cout << "ok " << layout.Version() << std::endl;
    } catch (const std::exception& e) {
      std::cout << "error " << e.what() << std::endl;
    }
  }
  return 0;
}
