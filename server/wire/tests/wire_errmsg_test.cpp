// The error replies and texts: the catalogue's cases, Measure and EMS numbers,
// the 80-character field and saved errors.
#include "wire/wire_errmsg.h"

#include "wire/tests/wire_test_util.h"
#include "wire/wire_header.h"
#include "platform/base/bigendian.h"
#include "platform/spi/spi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace wiretest;

namespace {

// Blanks rather than a marker byte: texts are generally written without padding, so what follows
// the text must already be blank for error_text to return the text alone. The tests that check
// where writing stops fill their buffers with '*' instead.
std::string blank_reply() { return std::string(200, ' '); }

// The text of a code in a blank reply (trailing blanks dropped).
std::string text_of(int16_t code, int32_t num1 = ERRMSG_NONE, int32_t num2 = ERRMSG_NONE,
                    const char* detail = nullptr, int16_t detail_length = 0) {
  std::string r = blank_reply();
  ERRMSG_UT_TEXT_FORMAT(r.data(), '2', code, num1, num2, detail, detail_length);
  return error_text(r);
}

}  // namespace

// The expected strings fix the spacing as well as the words. Plain numbers are right-aligned in
// six columns, so 45 after "Error" and its blank gives five blanks in a row, while 6000 gives
// three. Codes 34 and 5 put the minus sign first and align the digits in five columns behind it.
TEST(ErrmsgTexts, CataloguedCasesReadAsTheClientShowsThem) {
  // What the numbers mean depends on the code. For codes 4 and 8 the first number picks the
  // wording and the second fills it in: {8, 2, 7} names parameter 7, while {8, 1, 11} reads 11 as
  // a file-system error. For code 6, 1069 comes out as file-system error 45, a difference of 1024.
  struct Case {
    int16_t code;
    // ERRMSG_NONE in a row is the value text_of passes when its caller gives no number.
    int32_t num1, num2;
    // With a null detail nothing is put in its place, which is why code 53 then shows two blanks
    // between "Process" and "is".
    const char* detail;
    std::string text;
  } cases[] = {
      {2, 11, ERRMSG_NONE, nullptr, "File System error (11) Not found"},
      {18, 45, ERRMSG_NONE, nullptr, "A File System error occurred on a general server - Error     45"},
      {34, -3, ERRMSG_NONE, nullptr, "Disk I/O error encountered : -    3"},
      {7, 48, 1, nullptr, "User does not exist or password is incorrect"},
      {7, 48, 7, nullptr, "USER_AUTHENTICATE_ error     48 status  00007"},
      {7, 12, 1, nullptr, "USER_AUTHENTICATE_ unexpected problem"},
      {10, -100, ERRMSG_NONE, nullptr, "Error SQL/MP (-100) End of File"},
      {10, 100, ERRMSG_NONE, nullptr, "Error SQL/MP (100) End of File"},
      {10, 1, ERRMSG_NONE, nullptr, "Error SQL/MP (1)"},
      {6, 1069, ERRMSG_NONE, nullptr, "File System error (45) File is full"},
      {6, 6000, ERRMSG_NONE, nullptr, "SPOOLER error   6000"},
      {6, 6151, ERRMSG_NONE, nullptr, "Entry not found"},
      {53, ERRMSG_NONE, ERRMSG_NONE, nullptr, "Process  is not running"},
      {53, ERRMSG_NONE, ERRMSG_NONE, "$ABC", "Process $ABC is not running"},
      {8, 2, 7, nullptr, "PROCESS_GETINFO_: Parameter error - param  00007"},
      {8, 1, 11, nullptr, "PROCESS_GETINFO_: File System error (11) Not found"},
      {8, 4, 0, nullptr, "Process does not exist"},
      {8, 99, 3, nullptr, "PROCESS_GETINFO_: Error     99 status  00003"},
      {4, 1, 11, "\\N.$SYSTEM.KAVO.PROG", "Process create error - file PROG     (Not found)"},
      {4, 2, 5, nullptr, "Parameter error ( 5)"},
      {4, 3, 12, nullptr, "Bounds error (12)"},
      {4, 15, 0, nullptr, "No Process Control Block available"},
      {4, 99, 3, nullptr, "Error     99 (detail      3)"},
      {9, 7, ERRMSG_NONE, nullptr, "Error OPENEDIT-Error      7"},
      {9, -2, ERRMSG_NONE, nullptr, "Error OPENEDIT-Page-table tags are out of order"},
      {1, 1045, ERRMSG_NONE, nullptr, "EMS Distributor error (1045) Invalid file/device"},
      {3, 3219, ERRMSG_NONE, nullptr, "Measure error (3219) MEASURE subsystem is stopped"},
      {5, -8, ERRMSG_NONE, nullptr, "SPI error -    8 : Token not found"},
      {23, 14, ERRMSG_NONE, nullptr, "Bad collector name - File System error (14) No such device/process"},
      {2, 4127, ERRMSG_NONE, nullptr, "File System error (4127)  Connection refused"},
      {2, 9999, ERRMSG_NONE, nullptr, "File System error (9999)"},
      {0, ERRMSG_NONE, ERRMSG_NONE, nullptr, "Internal error - Unexpected otherwise"},
      {73, ERRMSG_NONE, ERRMSG_NONE, nullptr, "Internal error - Unexpected otherwise"},
      {-5, ERRMSG_NONE, ERRMSG_NONE, nullptr, "Internal error - Unexpected otherwise"},
      {12, ERRMSG_NONE, ERRMSG_NONE, nullptr, "Element within a message has an invalid length"},
      {14, ERRMSG_NONE, ERRMSG_NONE, nullptr, "The server did not recognize the request (submsgnbr)"},
      {72, ERRMSG_NONE, ERRMSG_NONE, nullptr, "This is a test fatal error message"},
  };
  for (const Case& c : cases) {
    // The length travels beside the pointer. A null detail has to get 0 here, because strlen must
    // not be called on a null pointer.
    int16_t dl = c.detail ? static_cast<int16_t>(std::strlen(c.detail)) : 0;
    EXPECT_EQ(text_of(c.code, c.num1, c.num2, c.detail, dl), c.text) << "code " << c.code << " num1 " << c.num1;
  }
}

// The '*' fill shows which bytes were written. The prefix takes 26 bytes, the missing text of
// number 7 leaves ten blanks at offsets 26 to 35 of the field, and offset 36 still holds its '*'.
TEST(ErrmsgTexts, EmsAndMeasureNumbersWithoutTextLeaveTenBlanks) {
  std::string r(200, '*');
  ERRMSG_UT_TEXT_FORMAT(r.data(), '2', 1, 7);
  std::string prefix = "EMS Distributor error (7) ";
  EXPECT_EQ(r.substr(HS_ERROR_TEXT, prefix.size()), prefix);
  EXPECT_EQ(r.substr(HS_ERROR_TEXT + prefix.size(), 10), std::string(10, ' '));
  EXPECT_EQ(r[HS_ERROR_TEXT + prefix.size() + 10], '*');  // not padded further
}

TEST(ErrmsgTexts, TextsAreCutAtEightyAndNotPadded) {
  std::string r(200, '*');
  // The prefix "File System error (80) " takes 23 characters, which leaves 57 for the error's own
  // text, so it ends in the middle of a word at "vol".
  ERRMSG_UT_TEXT_FORMAT(r.data(), '2', 2, 80);
  EXPECT_EQ(r.substr(HS_ERROR_TEXT, 80),
            "File System error (80) Invalid operation on audited file or non-audited disk vol");
  // The first byte behind the 80-character field must be untouched, since the reply header goes on
  // there.
  EXPECT_EQ(r[HS_ERROR_TEXT + 80], '*');
  std::string s(200, '*');
  // The '3' passed here lands in the error indicator, so the call sets two places of the header:
  // the indicator and the text.
  ERRMSG_UT_TEXT_FORMAT(s.data(), '3', 30);
  EXPECT_EQ(s[HS_ERROR_INDICATOR], '3');
  EXPECT_EQ(s.substr(HS_ERROR_TEXT, 18), "User not logged on");
  EXPECT_EQ(s[HS_ERROR_TEXT + 18], '*');
  // Code 53 blanks the rest of the 80 itself.
  std::string p(200, '*');
  // "Process $X is not running" is 25 characters long, so 55 blanks complete the field and the
  // byte at 80 stays as it was.
  ERRMSG_UT_TEXT_FORMAT(p.data(), '2', 53, ERRMSG_NONE, ERRMSG_NONE, "$X", 2);
  EXPECT_EQ(p.substr(HS_ERROR_TEXT, 25), "Process $X is not running");
  EXPECT_EQ(p.substr(HS_ERROR_TEXT + 25, 55), std::string(55, ' '));
  EXPECT_EQ(p[HS_ERROR_TEXT + 80], '*');
}

TEST(ErrmsgCatalogue, EveryCodeHasATextThatFitsTheField) {
  for (int16_t code = 1; code <= ERRMSG_CODE_MAX; ++code) {
    // The same small numbers and a one-letter detail go to every code, whether or not its text
    // uses them, so the loop needs no table of its own.
    std::string t = text_of(code, 1, 1, "X", 1);
    EXPECT_FALSE(t.empty()) << code;
    EXPECT_LE(t.size(), 80u) << code;
    // This is the text that codes 0, 73 and -5 get. Seeing it inside the range would mean that a
    // code had fallen through to the default.
    EXPECT_NE(t, "Internal error - Unexpected otherwise") << code;
    EXPECT_EQ(t.find("<?"), std::string::npos) << code;
    EXPECT_EQ(t.find('#'), std::string::npos) << code;
  }
  // Formatter codes have no catalogue text of their own; the others do.
  for (int16_t code : {2, 4, 6, 7, 8, 9, 10}) EXPECT_EQ(ERRMSG_CATALOGUE_TEXT(code), nullptr) << code;
  // Codes 1, 3 and 5 put a number into their texts and still have a catalogue entry, unlike the
  // codes of the loop above.
  for (int16_t code : {1, 3, 5, 11, 46, 72}) EXPECT_NE(ERRMSG_CATALOGUE_TEXT(code), nullptr) << code;
  EXPECT_EQ(ERRMSG_CATALOGUE_TEXT(0), nullptr);
  // 72 is the last code with a text, so 0 and 73 are the nearest values outside the range on both
  // sides.
  EXPECT_EQ(ERRMSG_CATALOGUE_TEXT(73), nullptr);
  // The count is pinned: adding or dropping a file-system text means changing this number too.
  EXPECT_EQ(ERRMSG_FS_TEXT_COUNT(), 106);
  // The leading blank belongs to the text. Together with the blank after the number it gives a
  // double blank, as in "(4127)  Connection refused" among the cases above.
  EXPECT_STREQ(ERRMSG_FS_TEXT(4001), " Not owner, permission denied");
  EXPECT_EQ(ERRMSG_FS_TEXT(17), nullptr);
}

TEST(ErrmsgReplies, FullErrorReplyKeepsTheRequestsHeader) {
  std::string req = request(500, std::string(50, 'd'), "MYCONTEXT-42");
  // The two flags get values that differ from the reply's defaults, '0' and '2', so that a flag
  // merely copied from the request would be noticed. The black box is changed for the opposite
  // reason: it must come back as it was sent.
  req[HS_FLAG_AIO] = '3';
  req[HS_FLAG_STREAM] = '0';
  req.replace(HS_BLACK_BOX, 6, " I1234");
  // 100 bytes more than the reply needs, so that a write past byte 199 shows up at r[200].
  std::string r(300, 'x');
  int16_t len = 0;
  ERRMSG_CREATE_FIXED(r.data(), &len, req.data(), static_cast<int32_t>(req.size()), '2', 14);
  EXPECT_EQ(len, 200);
  EXPECT_EQ(field(r, HS_MSG_LENGTH, 6), "000200");
  EXPECT_EQ(field(r, HS_MSG_NBR, 6), "000044");
  EXPECT_EQ(field(r, HS_SUB_MSG_NBR, 6), "000500");
  EXPECT_EQ(field(r, HS_HEADER_LENGTH, 6), "000200");
  // With no data behind the header, the message length, the header length and the re-send length
  // are all 200.
  EXPECT_EQ(field(r, HS_RESEND_LENGTH, 6), "000200");
  EXPECT_EQ(field(r, HS_REQUEST_CONTEXT, 20), field(req, HS_REQUEST_CONTEXT, 20));
  EXPECT_EQ(field(r, HS_BLACK_BOX, 42), field(req, HS_BLACK_BOX, 42));
  EXPECT_EQ(r[HS_FLAG_AIO], '0');
  EXPECT_EQ(r[HS_FLAG_STREAM], '2');
  EXPECT_EQ(r[HS_FLAG_FIRST_RESPONSE], 'T');
  EXPECT_EQ(r[HS_FLAG_REPETITION_USED], 'F');
  EXPECT_EQ(field(r, HS_REPETITION_LENGTH, 5), "     ");
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '2');
  EXPECT_EQ(error_text(r), "The server did not recognize the request (submsgnbr)");
  EXPECT_EQ(r[199], '<');
  EXPECT_EQ(r[200], 'x');
}

TEST(ErrmsgReplies, FullErrorReplyOfAShortRequestIsBlankFilled) {
  // Just the first 60 bytes count as the request. The '#' bytes behind them stand for whatever
  // follows it in a receive buffer, and one of them in the reply would mean that the copy ran past
  // the given length.
  std::string buffer = request(201).substr(0, 60) + std::string(200, '#');
  std::string r(200, 'x');
  int16_t len = 0;
  ERRMSG_CREATE_FIXED(r.data(), &len, buffer.data(), 60, '2', 12);
  EXPECT_EQ(r.find('#'), std::string::npos);
  // Bytes 60 to 106 would come from a longer request; here they must be blank.
  EXPECT_EQ(field(r, 60, 47), std::string(47, ' '));
  EXPECT_EQ(r[199], '<');
}

// No request is passed, so nothing can be copied from one: the block holds four numbers, the
// indicator and the text. The offsets are written out as plain numbers, which ties the test to the
// wire layout and not to the constants. Comparing the whole block also shows that there is no '<'
// at byte 199.
TEST(ErrmsgReplies, BareErrorHeader) {
  std::string r(200, 'x');
  ERRMSG_BARE_HEADER(r.data(), '1', 13);
  std::string expect(200, ' ');
  expect.replace(0, 6, "000200");
  expect.replace(6, 6, "000044");
  // The field that otherwise holds the request code gets 200 as well, the same as the header
  // length behind it.
  expect.replace(12, 6, "000200");
  expect.replace(18, 6, "000200");
  expect[44] = '1';
  std::string t = "The server did not recognize the request (msgnbr)";
  expect.replace(113, t.size(), t);
  EXPECT_EQ(r, expect);
}

TEST(ErrmsgReplies, SavedErrorIsLoadedWithItsNumbersAndDetail) {
  ERRMSG_INFO info;
  // Saving and formatting are separate steps: the record keeps code, numbers and detail, and the
  // text is made when ERRMSG_LOAD_INFO writes it into a reply, with '2' as the indicator.
  ERRMSG_INFO_SET(&info, 53, 0, 0, "$ZZZ", 4);
  std::string r = blank_reply();
  ERRMSG_LOAD_INFO(info, r.data());
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '2');
  EXPECT_EQ(error_text(r), "Process $ZZZ is not running");
  ERRMSG_INFO_SET(&info, 18, 45);
  std::string s = blank_reply();
  ERRMSG_LOAD_INFO(info, s.data());
  EXPECT_EQ(error_text(s), "A File System error occurred on a general server - Error     45");
  // A detail longer than the record holds is cut, never overrun.
  std::string long_detail(500, 'L');
  ERRMSG_INFO_SET(&info, 53, 0, 0, long_detail.data(), 500);
  EXPECT_EQ(info.detail_length, ERRMSG_INFO_DETAIL_MAX);
}

TEST(ErrmsgFormatters, RoomIsNeverExceeded) {
  char buf[16];
  std::memset(buf, '*', sizeof buf);
  int16_t len = -1;
  // The full text would be "File System error (11) Not found". With room for 10 it is cut to "File
  // Syste", and the length reports the bytes written, not the bytes wanted.
  ERRMSG_UT_TEXT_FORMAT_FS(buf, 10, &len, -1, 11);
  EXPECT_EQ(len, 10);
  EXPECT_EQ(std::string(buf, 10), "File Syste");
  EXPECT_EQ(buf[10], '*');
  // No room at all is a valid call and gives length 0.
  ERRMSG_UT_TEXT_FORMAT_SPI(buf, 0, &len, -1);
  EXPECT_EQ(len, 0);
  // Here the outcome is length 0, not a cut text as in the file-system case above.
  ERRMSG_UT_TEXT_FORMAT_EMSDIST(buf, 16, &len, 12345);
  EXPECT_EQ(len, 0);
}

// The record carries its error number as a big-endian 16-bit value at byte 12. The argument after
// the length decides about numbers without a text: for 77, -1 gives "Subsystem error (77) " and 0
// gives nothing. A known number such as -16 gets its text even with 0.
TEST(ErrmsgFormatters, SpiErrorList) {
  char record[14] = {};
  char text[80];
  int16_t len = 0;
  be_put_i16(record, 12, -22);
  ERRMSG_UT_TEXT_FORMAT_SPI_ELIST(text, 80, &len, -1, record, nullptr);
  EXPECT_EQ(std::string(text, len), "User not authorized");
  be_put_i16(record, 12, -16);
  ERRMSG_UT_TEXT_FORMAT_SPI_ELIST(text, 80, &len, 0, record, nullptr);
  EXPECT_EQ(std::string(text, len), "Already in the requested state");
  be_put_i16(record, 12, 77);
  ERRMSG_UT_TEXT_FORMAT_SPI_ELIST(text, 80, &len, -1, record, nullptr);
  EXPECT_EQ(std::string(text, len), "Subsystem error (77) ");
  ERRMSG_UT_TEXT_FORMAT_SPI_ELIST(text, 80, &len, 0, record, nullptr);
  EXPECT_EQ(len, 0);
  // Error 2: the file-system error carried in the SPI buffer.
  std::vector<char> spi(512);
  SSID ssid = SSID_MAKE("TEST", 1, 1);
  ASSERT_EQ(SSINIT(spi.data(), 512, ssid, 0), 0);
  // The value 45 put under this token is what the formatter has to find again. That is why the
  // calls for error 2 pass the buffer, where the earlier ones could pass null.
  ASSERT_EQ(SSPUTTKN_INT(spi.data(), 0x0202000E, 45), 0);
  be_put_i16(record, 12, 2);
  ERRMSG_UT_TEXT_FORMAT_SPI_ELIST(text, 80, &len, -1, record, spi.data());
  EXPECT_EQ(std::string(text, len), "File is full");
  std::string r = blank_reply();
  // A file-system number of 0 leaves the text to the error list; the 40 further down takes
  // precedence over the list.
  ERRMSG_CREATE_FS_ERRLIST(r.data(), '2', 0, record, spi.data());
  EXPECT_EQ(error_text(r), "File is full");
  // r is reused without blanking it. That works because the new text has 30 characters and covers
  // the 12 of "File is full".
  ERRMSG_CREATE_FS_ERRLIST(r.data(), '2', 40, record, spi.data());
  EXPECT_EQ(error_text(r), "File System error (40) Timeout");
}
