#pragma once
// A cube textured with the program's logo on every face, turned by the GamePad's orientation.
// Drawn with QPainter (perspective image transforms), so it works on any platform plugin.

#include <QImage>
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
  QImage Texture;
  float AngleX = 0, AngleY = 0, AngleZ = 0;
};

}  // namespace kestrova
