#pragma once
// A cube textured with the program's logo on every face, turned by the GamePad's orientation.
// Drawn with QPainter (perspective image transforms), so it works on any platform plugin.

#include <QImage>
#include <array>
#include <QWidget>

namespace kestrova {

class TCubeView : public QWidget {
  Q_OBJECT
 public:
  explicit TCubeView(QWidget* parent = nullptr);

  void SetTexture(const QImage& image);
  // Rotation angles in degrees about x, y and z; repaints only on a change.
  void SetRotation(float x, float y, float z);
  void ResetRotation() { SetRotation(0, 0, 0); }
  float RotationX() const { return AngleX; }
  float RotationY() const { return AngleY; }
  float RotationZ() const { return AngleZ; }

  // Edge length of the cube in view units.
  static constexpr float Edge = 150.0f;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // A face as drawn: solid colour, texture and one of the shades, made when first needed.
  const QImage& Face(int shade);

  static constexpr int MaxShade = 90;   // alpha of the black over a face seen edge-on
  static constexpr int ShadeStep = 3;   // finer steps would not show
  QImage Texture;
  std::array<QImage, MaxShade / ShadeStep + 1> Faces;
  float AngleX = 0, AngleY = 0, AngleZ = 0;
};

}  // namespace kestrova
