#pragma once
// The media API: lists, upload, deletion and the media files of the media folder. Each function
// is the body of one route handler; mediaFolder is the module's folder read once per request.

#include <functional>
#include <string>

#include "web/mime_table.h"
#include "web/web_request.h"

namespace kestrova {

// GET /api/videos: {"videos":[...]}, or the "Invalid Directory" error.
void AnswerVideoList(const std::string& mediaFolder, const TMimeTable& mimeTable, TWebResponse& response);
// GET /api/images: {"images":[...]} with the JPEG sizes, or the "Invalid Directory" error.
void AnswerImageList(const std::string& mediaFolder, TWebResponse& response);
// POST /api/images: saves the file parts of a multipart form under free names, at most
// MaxUploadParts of them; 204. keepGoing is asked before each part: false (the client is gone)
// ends the upload there.
inline constexpr size_t MaxUploadParts = 1000;
void AnswerImageUpload(const std::string& mediaFolder, const TWebRequest& request, TWebResponse& response,
                       const std::function<bool()>& keepGoing = [] { return true; });
// DELETE /api/images/NAME.
void AnswerImageDelete(const std::string& mediaFolder, const TWebRequest& request, TWebResponse& response);
// /NAME.mp4 and /NAME.webm, from the start of the last byte range on, with status 200.
void AnswerVideoFile(const std::string& mediaFolder, const TWebRequest& request, TWebResponse& response);
// /NAME.vtt, whole.
void AnswerTextTrackFile(const std::string& mediaFolder, const TWebRequest& request, TWebResponse& response);
// /image/NAME.jpg, .jpeg or .png, whole; a PNG goes out as "image/png" whatever its name.
void AnswerImageFile(const std::string& mediaFolder, const TWebRequest& request, TWebResponse& response);

// The error answer of the media API: status 500 with {"errors":[...]}.
void SendJsonError(TWebResponse& response, const std::string& title, const std::string& detail);

}  // namespace kestrova
