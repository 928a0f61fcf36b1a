#include "web/web_data_module.h"

namespace kestrova {

// The media folder's lists and files. Until they are written these paths answer like any
// unknown path.

void TWebDataModule::HandleVideoList(TWebContext&, TWebRequest&, TWebResponse& response) { SendNotFound(response); }

void TWebDataModule::HandleImageList(TWebContext&, TWebRequest&, TWebResponse& response) { SendNotFound(response); }

void TWebDataModule::HandleImageUpload(TWebContext&, TWebRequest&, TWebResponse& response) { SendNotFound(response); }

void TWebDataModule::HandleImageDelete(TWebContext&, TWebRequest&, TWebResponse& response) { SendNotFound(response); }

void TWebDataModule::HandleVideoFile(TWebContext&, TWebRequest&, TWebResponse& response) { SendNotFound(response); }

void TWebDataModule::HandleTextTrackFile(TWebContext&, TWebRequest&, TWebResponse& response) { SendNotFound(response); }

void TWebDataModule::HandleImageFile(TWebContext&, TWebRequest&, TWebResponse& response) { SendNotFound(response); }

}  // namespace kestrova
