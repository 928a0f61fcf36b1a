// Saves the whole screen of the X display as a PNG and prints the colour of the points given:
//   kestrova_x11_screenshot OUT.png [--crop X Y W H] [X Y]...
// prints one "X Y #rrggbb" line per point (screen coordinates); --crop saves only that part.
// Used by tests/suites/ui.sh under Xvfb.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  int first = 2;
  QRect crop;
  if (argc >= 7 && QByteArray(argv[2]) == "--crop") {
    crop = QRect(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    first = 7;
  }
  if (argc < 2 || (argc - first) % 2 != 0) {
    std::fprintf(stderr, "usage: %s OUT.png [--crop X Y W H] [X Y]...\n", argv[0]);
    return 2;
  }
  const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  if (image.isNull() || !(crop.isNull() ? image : image.copy(crop)).save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "could not grab or save the screen\n");
    return 1;
  }
  for (int i = first; i + 1 < argc; i += 2) {
    const int x = std::atoi(argv[i]), y = std::atoi(argv[i + 1]);
    std::printf("%d %d %s\n", x, y, image.pixelColor(x, y).name().toLatin1().constData());
  }
  return 0;
}
