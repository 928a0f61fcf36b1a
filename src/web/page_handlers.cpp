#include "web/web_data_module.h"

namespace kestrova {

// The menu, input and media pages chosen by the browser's user agent. Until they are written
// these paths answer like any unknown path.

void TWebDataModule::HandleIndexPage(TWebContext&, TWebRequest&, TWebResponse& response) { SendNotFound(response); }

void TWebDataModule::HandlePcPage(TWebContext&, TWebRequest&, TWebResponse& response) { SendNotFound(response); }

void TWebDataModule::HandleImagePage(TWebContext&, TWebRequest&, TWebResponse& response) { SendNotFound(response); }

void TWebDataModule::HandleVideoPage(TWebContext&, TWebRequest&, TWebResponse& response) { SendNotFound(response); }

}  // namespace kestrova
