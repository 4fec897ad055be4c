// make_icon <sprites.bmp> <scale> <output.png>: writes the desktop icon, the character
// facing down enlarged `scale` times, as a PNG with a transparent background. The icons
// kept in packaging/icons/ are its output for scales 1 and 2 (build target update_icons
// rewrites them).

#include <QImage>
#include <exception>
#include <iostream>
#include <string>

#include "tools/icon/CharacterIcon.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_icon <sprites.bmp> <scale> <output.png>\n";
    return 2;
  }
  const QImage sheet(QString::fromLocal8Bit(argv[1]));
  if (sheet.isNull()) {
    std::cerr << "make_icon: cannot read " << argv[1] << "\n";
    return 1;
  }
  int scale = 0;
  try {
    scale = std::stoi(argv[2]);
  } catch (const std::exception&) {
  }
  const QImage icon = icon::CharacterIcon(sheet, scale);
  if (icon.isNull()) {
    std::cerr << "make_icon: no icon at scale " << argv[2] << " from " << argv[1] << "\n";
    return 1;
  }
  if (!icon.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::cerr << "make_icon: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
