#include "intake/request_meter.h"
#include "web/web_data_module.h"

namespace kestrova {

// POST /button: each url-encoded parameter (body first, then query) is one input message.
void TWebDataModule::HandleButton(TWebContext& context, TWebRequest& request, TWebResponse&) {
  CountRequest();
  TCircularBuffer* queue = Queue ? Queue : ThreadedStringQueue;
  bool carried = false;
  for (auto& text : request.Params()) {
    if (queue) queue->Add(std::move(text));
    carried = true;
  }
  // Several messages in one request are handled in their order, the newest last.
  if (queue) queue->HandleQueued();
  // A connection that carries input is a console's: it keeps its place when strangers crowd in.
  if (carried && !context.Connection.Admitted()) context.Connection.Admit();
}

}  // namespace kestrova
