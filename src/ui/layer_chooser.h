#pragma once
// The layer chooser, in the side panel above the profile bar while a mapping page shows: which
// set of codes the mapping buttons show and edit, the base or one of the layers over it. A layer
// that some control has a code of its own in stands out, so a profile's layers are found without
// looking through every page.

#include <QWidget>
#include <array>

#include "mapping/assignment_code.h"

class QButtonGroup;
class QPushButton;

namespace kestrova {

class TLayerChooser : public QWidget {
  Q_OBJECT
 public:
  explicit TLayerChooser(QWidget* parent = nullptr);

  // 0: the base; 1 to 4: a layer.
  int Layer() const { return Chosen; }
  // As a click on its button does (LayerChosen follows); other numbers are ignored.
  void ChooseLayer(int layer);
  // How many controls have a code of their own in layers 1 to 4.
  void ShowLayersInUse(const std::array<int, codes::LayerCount>& controls);
  QPushButton* Button(int layer) const { return Buttons[static_cast<size_t>(layer)]; }

  static constexpr int Layers = codes::LayerCount + 1;  // with the base

 signals:
  void LayerChosen(int layer);

 private:
  QButtonGroup* Group;
  std::array<QPushButton*, Layers> Buttons{};
  int Chosen = 0;
};

}  // namespace kestrova
