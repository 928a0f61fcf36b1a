#pragma once
// The mapping pages: one small class per controller family, each laying out the groups of its
// controller (ui/mapping_tables.h) with Qt layouts. A page makes the mapping buttons, each bound
// to a control of its own controller; the window gives them their codes, the key capture and the
// assignment menu.

#include <QGroupBox>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/mapping_button.h"
#include "ui/mapping_tables.h"

namespace kestrova {

class TController;
class TGameCubeController;
class TWiiRemote;
class TWiiUProController;

class TMappingPage : public QWidget {
  Q_OBJECT
 public:
  // The page's mapping buttons: group by group, column by column, top to bottom.
  const std::vector<TMappingButton*>& Buttons() const { return MappingButtons; }

 protected:
  // Room around and between the rows and columns of a group, in pixels; the first row sits
  // under the title. A button column's captions are right-aligned against its buttons.
  struct TGroupSpacing {
    int Left, Right, Bottom;
    int Column;  // from a column's buttons to the next column's captions
    int Row;
  };
  static constexpr TGroupSpacing Roomy{0, 17, 10, 10, 10};

  explicit TMappingPage(QWidget* parent);
  // The group's captions and buttons in columns; the buttons map controller's controls.
  QGroupBox* CreateGroupBox(const TMappingGroup& group, const TController& controller,
                            const TGroupSpacing& spacing = Roomy);
  // The page's own layout: groups side by side from the top left, as the family pages have them.
  void LayOutSideBySide(const std::vector<QGroupBox*>& groups);

 private:
  std::vector<TMappingButton*> MappingButtons;
};

// A Wii Remote with its Nunchuk and Classic Controller side by side.
class TWiiRemotePage : public TMappingPage {
  Q_OBJECT
 public:
  TWiiRemotePage(const TWiiRemote& remote, QWidget* parent = nullptr);
};

class TProControllerPage : public TMappingPage {
  Q_OBJECT
 public:
  TProControllerPage(const TWiiUProController& controller, QWidget* parent = nullptr);
};

class TGameCubePage : public TMappingPage {
  Q_OBJECT
 public:
  TGameCubePage(const TGameCubeController& controller, QWidget* parent = nullptr);
};

// The side menu's page of a family with four controllers: one tab per controller, captioned
// "<caption> #1" to "#4" and named "<name>1" to "4".
class TControllerTabs : public QWidget {
  Q_OBJECT
 public:
  using TPageMaker = std::function<TMappingPage*(int controller)>;
  TControllerTabs(const QString& caption, const QString& name, const TPageMaker& makePage, QWidget* parent = nullptr);

  static constexpr int Controllers = 4;
  TMappingPage* Page(int controller) const { return Pages[static_cast<size_t>(controller)]; }
  QTabWidget* Tabs() const { return TabControl; }

 private:
  QTabWidget* TabControl;
  std::vector<TMappingPage*> Pages;
};

}  // namespace kestrova
