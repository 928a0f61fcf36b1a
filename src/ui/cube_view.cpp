#include "ui/cube_view.h"

#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

namespace kestrova {

namespace {

struct TVec {
  double X, Y, Z;
};

TVec Rotate(TVec v, double ax, double ay, double az) {
  const double cx = std::cos(ax), sx = std::sin(ax);
  const double cy = std::cos(ay), sy = std::sin(ay);
  const double cz = std::cos(az), sz = std::sin(az);
  v = {v.X, v.Y * cx - v.Z * sx, v.Y * sx + v.Z * cx};
  v = {v.X * cy + v.Z * sy, v.Y, -v.X * sy + v.Z * cy};
  v = {v.X * cz - v.Y * sz, v.X * sz + v.Y * cz, v.Z};
  return v;
}

}  // namespace

TCubeView::TCubeView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
}

void TCubeView::SetTexture(const QImage& image) {
  Texture = image;
  for (QImage& face : Faces) face = QImage();
  update();
}

const QImage& TCubeView::Face(int shade) {
  QImage& face = Faces[static_cast<size_t>(shade)];
  if (!face.isNull()) return face;
  // The solid face, the picture on it (its corners are transparent) and the shade, as one image.
  face = QImage(Texture.isNull() ? QSize(1, 1) : Texture.size(), QImage::Format_ARGB32_Premultiplied);
  face.fill(QColor(0x1F, 0x6F, 0x78));
  QPainter painter(&face);
  if (!Texture.isNull()) painter.drawImage(QPoint(0, 0), Texture);
  painter.fillRect(face.rect(), QColor(0, 0, 0, shade * ShadeStep));
  return face;
}

void TCubeView::SetRotation(float x, float y, float z) {
  if (x == AngleX && y == AngleY && z == AngleZ) return;
  AngleX = x;
  AngleY = y;
  AngleZ = z;
  update();
}

void TCubeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);

  // Faces as corner lists (top-left, top-right, bottom-right, bottom-left seen from outside),
  // in a unit cube; y points up, z towards the viewer.
  static const std::array<std::array<TVec, 4>, 6> faces = {{
      {{{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}},
      {{{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}},
      {{{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}},
      {{{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}}},
      {{{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}},
      {{{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}},
  }};
  constexpr double degrees = 3.14159265358979323846 / 180.0;
  const double ax = AngleX * degrees, ay = AngleY * degrees, az = AngleZ * degrees;
  // A camera in front of the cube; the cube fills about two thirds of the view's height at rest.
  const double camera = 5.0;  // in half edges
  const double scale = height() * 0.30 * (camera - 1.0);
  const QPointF centre(width() / 2.0, height() / 2.0);

  struct TDrawn {
    QPolygonF Quad;
    double Depth;
    double Facing;  // 1 when the face looks straight at the viewer
  };
  std::vector<TDrawn> visible;
  for (const auto& face : faces) {
    std::array<TVec, 4> r;
    for (size_t i = 0; i < 4; ++i) r[i] = Rotate(face[i], ax, ay, az);
    QPolygonF quad;
    double depth = 0;
    for (const TVec& v : r) {
      const double w = camera - v.Z;
      quad << QPointF(centre.x() + v.X * scale / w, centre.y() - v.Y * scale / w);
      depth += v.Z;
    }
    // Front-facing when the projected corners run clockwise on screen.
    const QPointF a = quad[1] - quad[0], b = quad[2] - quad[1];
    if (a.x() * b.y() - a.y() * b.x() <= 0) continue;
    const TVec n = Rotate({(face[0].X + face[2].X) / 2, (face[0].Y + face[2].Y) / 2, (face[0].Z + face[2].Z) / 2},
                          0, 0, 0);
    const TVec normal = Rotate(n, ax, ay, az);
    visible.push_back({quad, depth, std::clamp(normal.Z, 0.0, 1.0)});
  }
  std::sort(visible.begin(), visible.end(), [](const TDrawn& l, const TDrawn& r) { return l.Depth < r.Depth; });
  for (const TDrawn& face : visible) {
    // Shaded by how much the face turns away from the viewer. One transformed image per face:
    // antialiased polygons below and above it cost more than the image itself.
    const int shade = static_cast<int>(std::lround((1.0 - face.Facing) * MaxShade / ShadeStep));
    const QImage& picture = Face(shade);
    const QPolygonF source = QPolygonF(QRectF(picture.rect())).mid(0, 4);
    QTransform transform;
    if (!QTransform::quadToQuad(source, face.Quad, transform)) continue;
    painter.setTransform(transform);
    painter.drawImage(QPointF(0, 0), picture);
  }
}

}  // namespace kestrova
