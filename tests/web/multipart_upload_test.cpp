/*
 * Feeds hand-built multipart bodies to ParseUpload, which returns the parts of a whole body, and
 * to TMultipartReader, which passes them to a sink while the body arrives. Part and kClose produce
 * the bodies, and their delimiter lines have to match the boundary in kType. Record turns a run of
 * the reader into one text, so that runs with different piece sizes can be compared as strings.
 */
#include "web/multipart_upload.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "multipart_recording.h"

namespace kestrova {
namespace {

using testing::Record;
using testing::TRecordingSink;

constexpr const char* kType = "multipart/form-data; boundary=----KestrovaBoundary7MA4YWxk";

// The delimiter line is the boundary from kType with two more dashes in front, hence six here
// against four there. The CRLF after content belongs to the next delimiter, not to the content.
std::string Part(const std::string& disposition, const std::string& content) {
  return "------KestrovaBoundary7MA4YWxk\r\nContent-Disposition: " + disposition +
         "\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
}

const std::string kClose = "------KestrovaBoundary7MA4YWxk--\r\n";

TEST(ContentTypeBoundaryTest, QuotedOrNot) {
  EXPECT_EQ(ContentTypeBoundary("multipart/form-data; boundary=abc"), "abc");
  EXPECT_EQ(ContentTypeBoundary("multipart/form-data; BOUNDARY=\"a b;c\""), "a b;c");
  EXPECT_EQ(ContentTypeBoundary("multipart/form-data; charset=utf-8; boundary=xyz"), "xyz");
  EXPECT_EQ(ContentTypeBoundary("multipart/form-data"), "");
  EXPECT_EQ(ContentTypeBoundary("multipart/form-data; boundary="), "");
}

TEST(ParseUploadTest, TextFieldAndFile) {
  // The length keeps the leading NUL from ending the string: 4 bytes, 16 of dashes and text, 2 for
  // CRLF and 4 for the last group make 26.
  const std::string binary("\x00\xff\r\n--not-a-boundary\r\n\x89PNG", 26);
  const std::string body = Part("form-data; name=\"comment\"", "hello") +
                           Part("form-data; name=\"datafile\"; filename=\"shot.jpg\"", binary) + kClose;
  const TUpload upload = ParseUpload(kType, body);
  ASSERT_EQ(upload.State, TUpload::TState::Parts);
  ASSERT_EQ(upload.Parts.size(), 2u);
  EXPECT_EQ(upload.Parts[0].FieldName, "comment");
  EXPECT_FALSE(upload.Parts[0].HasFileName);
  EXPECT_EQ(upload.Parts[0].Content, "hello");
  EXPECT_EQ(upload.Parts[1].FieldName, "datafile");
  EXPECT_TRUE(upload.Parts[1].HasFileName);
  EXPECT_EQ(upload.Parts[1].FileName, "shot.jpg");
  EXPECT_EQ(upload.Parts[1].Content, binary);
}

TEST(ParseUploadTest, PreambleAndEmptyContent) {
  const std::string body = "preamble line\r\n" + Part("form-data; name=\"datafile\"; filename=\"\"", "") + kClose;
  const TUpload upload = ParseUpload(kType, body);
  ASSERT_EQ(upload.Parts.size(), 1u);
  // HasFileName is what tells a file field with an empty name from a text field; FileName is empty
  // for both.
  EXPECT_TRUE(upload.Parts[0].HasFileName);
  EXPECT_EQ(upload.Parts[0].FileName, "");
  EXPECT_EQ(upload.Parts[0].Content, "");
}

TEST(ParseUploadTest, NoBoundaryOrClosingFirst) {
  // A content type without a boundary is reported by the state, while a body in which the given
  // boundary never appears throws.
  EXPECT_EQ(ParseUpload("multipart/form-data", "x").State, TUpload::TState::NoBoundary);
  EXPECT_EQ(ParseUpload(kType, kClose + Part("form-data; name=\"a\"", "x")).State, TUpload::TState::ClosedFirst);
}

TEST(ParseUploadTest, BodyWithoutAnyBoundaryFails) {
  EXPECT_THROW(ParseUpload(kType, "just text\r\nmore text\r\n"), std::runtime_error);
  EXPECT_THROW(ParseUpload(kType, ""), std::runtime_error);
}

TEST(ParseUploadTest, BoundaryComparisonIsExact) {
  // A line that differs in case, or carries more text, is no boundary.
  EXPECT_THROW(ParseUpload(kType, "------kestrovaboundary7ma4ywxk\r\n"), std::runtime_error);
  EXPECT_THROW(ParseUpload(kType, "------KestrovaBoundary7MA4YWxkX\r\n"), std::runtime_error);
}

TEST(ParseUploadTest, APartCutOffIsDropped) {
  const std::string body = Part("form-data; name=\"datafile\"; filename=\"a.jpg\"", "complete") +
                           "------KestrovaBoundary7MA4YWxk\r\nContent-Disposition: form-data; name=\"datafile\"; "
                           "filename=\"b.jpg\"\r\n\r\nhalf of the by";
  const TUpload upload = ParseUpload(kType, body);
  ASSERT_EQ(upload.Parts.size(), 1u);
  EXPECT_EQ(upload.Parts[0].FileName, "a.jpg");
  EXPECT_EQ(upload.Parts[0].Content, "complete");
}

TEST(MultipartReaderTest, PiecesOfAnySizeGiveWhatTheWholeBodyGives) {
  // The 54 bytes end one letter short of the delimiter, so text that looks like a boundary until
  // its last byte must still come out as content.
  const std::string binary("\x00\xff\r\n--not-a-boundary\r\n-\r\n------KestrovaBoundary7MA4YWx", 54);
  const std::vector<std::string> bodies = {
      Part("form-data; name=\"comment\"", "hello") + Part("form-data; name=\"f\"; filename=\"a.jpg\"", binary) + kClose,
      "preamble line\r\n" + std::string(300, 'p') + "\n" + Part("form-data; name=\"f\"; filename=\"\"", "") + kClose,
      Part("form-data; name=\"f\"; filename=\"a.jpg\"", "complete") +
          "------KestrovaBoundary7MA4YWxk   padding\r\nContent-Disposition: form-data; name=\"g\"\r\n\r\nhalf of",
      kClose + Part("form-data; name=\"a\"", "x"),
      "no boundary at all\r\n",
      "------KestrovaBoundary7MA4YWxk",
      Part("form-data; name=\"a\"", "x") + "------KestrovaBoundary7MA4YWxk-",
  };
  for (const std::string& body : bodies) {
    const std::string whole = Record(kType, body, body.size() + 1);
    // Sizes from 1 up put a cut at every position of the body. Record joins the content it gets,
    // so the number of Content calls may differ, but not the bytes or the order of parts.
    for (size_t piece = 1; piece <= body.size(); ++piece) ASSERT_EQ(Record(kType, body, piece), whole) << piece << " " << body;
  }
  EXPECT_EQ(Record(kType, bodies[0], 7),
            "[comment||-]hello<end>[f|a.jpg|f]" + binary + "<end>#0");
  // The second part begins but gets no <end>, and its unfinished text "half of" is not handed
  // over.
  EXPECT_EQ(Record(kType, bodies[2], 3), "[f|a.jpg|f]complete<end>[g||-]#0");
}

TEST(MultipartReaderTest, AHeaderBlockPastItsBoundEndsTheReading) {
  const std::string huge = "------KestrovaBoundary7MA4YWxk\r\nX-Filler: " + std::string(TMultipartReader::MaxPartHeaders, 'h') +
                           "\r\n\r\nnever\r\n" + kClose;
  // Short lines reach the bound together, so it holds for the whole block and not for one line.
  // The 64 extra bytes more than cover the 32 of the boundary line.
  std::string manyLines = "------KestrovaBoundary7MA4YWxk\r\n";
  while (manyLines.size() <= TMultipartReader::MaxPartHeaders + 64) manyLines += "X-A: b\r\n";
  manyLines += "\r\nnever\r\n" + kClose;
  for (const std::string& header : {huge, manyLines}) {
    const std::string body = Part("form-data; name=\"a\"", "kept") + header;
    EXPECT_EQ(Record(kType, body, 4096), "[a||-]kept<end>#0");
  }
}

TEST(MultipartReaderTest, ASinkThatStopsGetsNothingMore) {
  struct TStopAtSecond : TRecordingSink {
    // The second call makes Parts 2 and returns false before anything is logged. Content and End
    // still log, so a "2" in the text would show that the reader went on after the refusal.
    bool Begin(const TUploadPart& part) override { return ++Parts < 2 && TRecordingSink::Begin(part); }
    int Parts = 0;
  } sink;
  TMultipartReader reader(kType, sink);
  reader.Feed(Part("form-data; name=\"a\"", "1") + Part("form-data; name=\"b\"", "2") + Part("form-data; name=\"c\"", "3"));
  EXPECT_FALSE(reader.Wants());
  reader.Finish();
  EXPECT_EQ(sink.Log, "[a||-]1<end>");
}

}  // namespace
}  // namespace kestrova
