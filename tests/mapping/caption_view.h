#pragma once
// An update view that keeps the last caption of each control and ignores everything else.

#include <map>
#include <string>

#include "mapping/update_view.h"

namespace kestrova {

class TCaptionView : public IUpdateView {
 public:
  void ShowRequestMeanTime(const std::string&) override {}
  void LightLamp() override {}
  void ShowTouchMark(float, float) override {}
  void HideTouchMark() override {}
  void SetHeld(const TGameControl*, bool) override {}
  void SetCaption(const TGameControl* control, const std::string& caption) override { Captions[control] = caption; }
  void SetCubeAngles(float, float, float) override {}
  std::map<const TGameControl*, std::string> Captions;
};

}  // namespace kestrova
