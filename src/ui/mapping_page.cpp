#include "ui/mapping_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

#include "controllers/gamecube_controller.h"
#include "controllers/wii_remote.h"
#include "controllers/wiiu_pro_controller.h"

namespace kestrova {

namespace {

TGameControl* ControlNamed(const TController& controller, const char* name) {
  for (const auto& control : controller.Controls)
    if (control->Name == name) return control.get();
  return nullptr;
}

// The captions take this much at least, so that the columns of every page line up alike.
constexpr int CaptionWidth = 103;
// From the group's frame to the first row.
constexpr int GroupTop = 15;

}  // namespace

TMappingPage::TMappingPage(QWidget* parent) : QWidget(parent) {
  // The page background of the style sheet.
  setAttribute(Qt::WA_StyledBackground);
}

QGroupBox* TMappingPage::CreateGroupBox(const TMappingGroup& group, const TController& controller,
                                        const TGroupSpacing& spacing) {
  auto* box = new QGroupBox(QString::fromLatin1(group.Title));
  auto* columns = new QHBoxLayout(box);
  columns->setContentsMargins(spacing.Left, GroupTop, spacing.Right, spacing.Bottom);
  columns->setSpacing(spacing.Column);
  for (const TMappingColumn& column : group.Columns) {
    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(8);
    rows->setVerticalSpacing(spacing.Row);
    int row = 0;
    for (const TMappingRow& spec : column.Rows) {
      auto* caption = new QLabel(QString::fromLatin1(spec.Caption));
      caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      caption->setMinimumWidth(CaptionWidth);
      caption->setFixedHeight(MappingButtonHeight);
      auto* button = new TMappingButton(ControlNamed(controller, spec.ControlName));
      button->setObjectName(QStringLiteral("Button%1").arg(QLatin1String(spec.ControlName)));
      button->setFixedSize(MappingButtonWidth, MappingButtonHeight);
      rows->addWidget(caption, row, 0);
      rows->addWidget(button, row, 1);
      MappingButtons.push_back(button);
      ++row;
    }
    // A shorter column keeps its rows at the top, level with the longer one's.
    rows->setRowStretch(row, 1);
    columns->addLayout(rows);
  }
  return box;
}

void TMappingPage::LayOutSideBySide(const std::vector<QGroupBox*>& groups) {
  auto* layout = new QHBoxLayout(this);
  // What is left over stays empty at the right and the bottom.
  layout->setContentsMargins(16, 8, 0, 0);
  layout->setSpacing(15);
  for (QGroupBox* group : groups) layout->addWidget(group, 0, Qt::AlignTop);
  layout->addStretch(1);
}

TWiiRemotePage::TWiiRemotePage(const TWiiRemote& remote, QWidget* parent) : TMappingPage(parent) {
  LayOutSideBySide({CreateGroupBox(WiiRemoteButtons(), remote), CreateGroupBox(NunchukButtons(), *remote.Nunchuk),
                    CreateGroupBox(ClassicButtons(), *remote.Classic)});
}

TProControllerPage::TProControllerPage(const TWiiUProController& controller, QWidget* parent) : TMappingPage(parent) {
  LayOutSideBySide({CreateGroupBox(ProControllerButtons(), controller)});
}

TGameCubePage::TGameCubePage(const TGameCubeController& controller, QWidget* parent) : TMappingPage(parent) {
  LayOutSideBySide({CreateGroupBox(GameCubeButtons(), controller)});
}

TControllerTabs::TControllerTabs(const QString& caption, const QString& name, const TPageMaker& makePage,
                                 QWidget* parent)
    : QWidget(parent), TabControl(new QTabWidget) {
  setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 12, 13);
  layout->addWidget(TabControl);
  TabControl->setFocusPolicy(Qt::NoFocus);
  // Every tab shows; where the window is narrow, the page scrolls instead.
  TabControl->tabBar()->setUsesScrollButtons(false);
  // The pages of controllers 2 to 4 are built by the same code as the first, for their own controller.
  for (int n = 0; n < Controllers; ++n) {
    TMappingPage* page = makePage(n);
    page->setObjectName(QStringLiteral("%1%2").arg(name).arg(n + 1));
    TabControl->addTab(page, QStringLiteral("%1 #%2").arg(caption).arg(n + 1));
    Pages.push_back(page);
  }
  TabControl->setCurrentIndex(0);
}

}  // namespace kestrova
