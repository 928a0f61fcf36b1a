/*
 * Ties the media routes to the functions that do the work: each handler passes on the current
 * media folder, with the request where the answer depends on it, and the called function fills in
 * the response.
 */
#include "web/media_handlers.h"
#include "web/web_data_module.h"

namespace kestrova {

// The media folder's lists and files. The folder is read once per request, so a change applies
// to the next request.

void TWebDataModule::HandleVideoList(TWebContext&, TWebRequest&, TWebResponse& response) {
  AnswerVideoList(MediaFolder(), Dispatcher.MimeTable, response);
}

void TWebDataModule::HandleImageList(TWebContext&, TWebRequest&, TWebResponse& response) {
  AnswerImageList(MediaFolder(), response);
}

void TWebDataModule::HandleImageUpload(TWebContext& context, TWebRequest& request, TWebResponse& response) {
  // The callback holds context by reference, which is enough because it is only called while the
  // upload runs. Once the peer is gone, the next file part ends the upload.
  AnswerImageUpload(MediaFolder(), request, response, [&context] { return !context.Connection.PeerGone(); });
}

void TWebDataModule::HandleImageDelete(TWebContext&, TWebRequest& request, TWebResponse& response) {
  AnswerImageDelete(MediaFolder(), request, response);
}

void TWebDataModule::HandleVideoFile(TWebContext&, TWebRequest& request, TWebResponse& response) {
  AnswerVideoFile(MediaFolder(), request, response);
}

void TWebDataModule::HandleTextTrackFile(TWebContext&, TWebRequest& request, TWebResponse& response) {
  AnswerTextTrackFile(MediaFolder(), request, response);
}

void TWebDataModule::HandleImageFile(TWebContext&, TWebRequest& request, TWebResponse& response) {
  AnswerImageFile(MediaFolder(), request, response);
}

}  // namespace kestrova
