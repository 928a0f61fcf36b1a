#include "intake/request_meter.h"
#include "web/web_data_module.h"

namespace kestrova {

// POST /button: each url-encoded parameter (body first, then query) is one input message.
void TWebDataModule::HandleButton(TWebContext&, TWebRequest& request, TWebResponse&) {
  CountRequest();
  TCircularBuffer* queue = Queue ? Queue : ThreadedStringQueue;
  for (auto& text : request.Params())
    if (queue) queue->Push(std::move(text));
}

}  // namespace kestrova
