#include "web/page_answers.h"
#include "web/pairing_gate.h"
#include "web/web_data_module.h"

namespace kestrova {

// The menu, input and media pages chosen by the browser's user agent, and what the input pages draw.

void TWebDataModule::HandleIndexPage(TWebContext&, TWebRequest& request, TWebResponse& response) {
  AnswerIndexPage(request, response);
}

void TWebDataModule::HandlePcPage(TWebContext&, TWebRequest& request, TWebResponse& response) {
  AnswerPcPage(request, response);
}

void TWebDataModule::HandleImagePage(TWebContext&, TWebRequest& request, TWebResponse& response) {
  AnswerMediaPage("DATA_IMAGE", request, response);
}

void TWebDataModule::HandleVideoPage(TWebContext&, TWebRequest& request, TWebResponse& response) {
  AnswerMediaPage("DATA_VIDEO", request, response);
}

void TWebDataModule::HandleScreenLayout(TWebContext&, TWebRequest& request, TWebResponse& response) {
  AnswerScreenLayout(ScreenLayout, request, response);
}

void TWebDataModule::HandlePairPage(TWebContext&, TWebRequest& request, TWebResponse& response) {
  // Pairing may be null: the page is then answered as not found, before the dereference below.
  if (!Pairing) return SendNotFound(response);
  AnswerPairPage(*Pairing, request, response);
}

}  // namespace kestrova
