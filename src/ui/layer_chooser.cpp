/*
 * Builds a row of checkable buttons, one for the base and one for each layer, and remembers the
 * chosen number. A click and a call of ChooseLayer take the same path, which announces the layer
 * only when it differs from the current one. ShowLayersInUse is independent of the choice: it
 * refreshes the tooltips and the bold marking from counts the caller supplies.
 */
#include "ui/layer_chooser.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace kestrova {

namespace {

QString LayerTip(int layer, int controls) {
  if (layer == 0)
    return QStringLiteral("The base: what every control does while no layer is active. The mapping buttons show "
                          "and set these codes.");
  // One arg call fills all three places, since it replaces every %1 in the text.
  QString tip = QStringLiteral("Layer %1: what a control does while layer %1 is active (a control set to "
                               "\"Layer %1 (hold)\" or \"(toggle)\" switches it). A control without a code of its own "
                               "here does what the base does; its button shows that code greyed.")
                    .arg(layer);
  if (controls > 0)
    tip += controls == 1 ? QStringLiteral("\n1 control has a code of its own in this layer.")
                         : QStringLiteral("\n%1 controls have a code of their own in this layer.").arg(controls);
  return tip;
}

}  // namespace

TLayerChooser::TLayerChooser(QWidget* parent) : QWidget(parent), Group(new QButtonGroup(this)) {
  setObjectName("LayerChooser");
  // On the side panel's blue, beside the profile bar: the chosen layer dark, a layer in use bold.
  setStyleSheet(QStringLiteral("QLabel#LayerCaption { color: white; font-weight: bold; }"
                               "QPushButton { padding: 2px 0; }"
                               "QPushButton:checked { background: #004f8c; border-color: #ffffff; color: white; }"
                               "QPushButton[inUse=\"true\"] { font-weight: bold; }"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 2, 6, 4);
  layout->setSpacing(2);
  auto* caption = new QLabel(QStringLiteral("Layer"));
  caption->setObjectName("LayerCaption");
  layout->addWidget(caption);
  layout->addSpacing(4);
  // The layer number doubles as the button's id in the group and its index in Buttons, so
  // idClicked can hand it straight to ChooseLayer.
  for (int layer = 0; layer < Layers; ++layer) {
    auto* button = new QPushButton(layer == 0 ? QStringLiteral("Base") : QString::number(layer));
    button->setObjectName(layer == 0 ? QStringLiteral("ButtonLayerBase") : QStringLiteral("ButtonLayer%1").arg(layer));
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(LayerTip(layer, 0));
    if (layer > 0) button->setFixedWidth(20);
    Group->addButton(button, layer);
    // Base takes the width that the caption and the fixed-width layer buttons leave over.
    layout->addWidget(button, layer == 0 ? 1 : 0);
    Buttons[static_cast<size_t>(layer)] = button;
  }
  Buttons[0]->setChecked(true);
  // idClicked comes from clicks and not from setChecked, so ChooseLayer does not set itself off
  // again.
  connect(Group, &QButtonGroup::idClicked, this, [this](int layer) { ChooseLayer(layer); });
}

void TLayerChooser::ChooseLayer(int layer) {
  if (layer < 0 || layer >= Layers) return;
  Buttons[static_cast<size_t>(layer)]->setChecked(true);
  if (layer == Chosen) return;
  // Stored before the signal, so that a slot asking Layer() gets the new number.
  Chosen = layer;
  emit LayerChosen(layer);
}

void TLayerChooser::ShowLayersInUse(const std::array<int, codes::LayerCount>& controls) {
  for (int layer = 1; layer < Layers; ++layer) {
    QPushButton* button = Buttons[static_cast<size_t>(layer)];
    // The counts start at layer 1, so layer 3 reads controls[2]; the base has no count.
    const int count = controls[static_cast<size_t>(layer - 1)];
    button->setToolTip(LayerTip(layer, count));
    // The tooltip is set before this test because a count can go from 2 to 3 while the marking
    // stays. A property not set yet reads as false, so an unused layer is not restyled.
    if (button->property("inUse").toBool() == (count > 0)) continue;
    button->setProperty("inUse", count > 0);
    // A property the style sheet reads takes effect once the style looks at the button again.
    button->style()->unpolish(button);
    button->style()->polish(button);
  }
}

}  // namespace kestrova
