// The wire's numbers, frames and reply headers: digit fields, frame lengths,
// the copied request and short requests.
#include "wire/wire_header.h"

#include "wire/tests/wire_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace wiretest;

// WIRE_NUM_IN answers -1 for a number and 0 for anything else, and a refused field sets the value
// to 0. Blanks and signs are refused even where a library conversion such as strtol would accept
// them.
TEST(WireNumbers, NumericFieldsAreDigitsOnlyUpTo65535) {
  // The odd rows sit at the edges of the digit test. '/' and ':' are the neighbours of '0' and '9'
  // in ASCII, and 0x60 and 0xB0 share their low four bits with '0', so a check of those bits alone
  // would let them pass. The literals are split because a hex escape would otherwise swallow the
  // digits after it.
  struct Case {
    const char* text;
    int width;
    int16_t numeric;
    int32_t value;
  } cases[] = {
      {"000200", 6, -1, 200}, {"000000", 6, -1, 0},     {"065535", 6, -1, 65535}, {"065536", 6, 0, 0},
      {" 00200", 6, 0, 0},    {"00020 ", 6, 0, 0},      {"-00001", 6, 0, 0},      {"0000a1", 6, 0, 0},
      {"+00001", 6, 0, 0},    {"99999", 5, 0, 0},       {"0002", 4, -1, 2},       {"    ", 4, 0, 0},
      {"012345", 6, -1, 12345}, {"054321", 6, -1, 54321}, {"00020:", 6, 0, 0},    {"/00020", 6, 0, 0},
      {"00\x60" "020", 6, 0, 0}, {"0\xB0" "0020", 6, 0, 0}, {"123456", 6, 0, 0},   {"0000\x39" "9", 6, -1, 99},
  };
  for (const Case& c : cases) {
    // Starting from -7 shows that the value is written in the refused cases too, and not just left
    // alone.
    int32_t v = -7;
    EXPECT_EQ(WIRE_NUM_IN(c.text, c.width, &v), c.numeric) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  char out[7] = {};
  WIRE_NUM_OUT(out, 6, 200);
  EXPECT_STREQ(out, "000200");
  WIRE_NUM_OUT(out, 4, 12345);
  // Four bytes are compared by length, because a width of 4 puts no terminator behind them.
  EXPECT_EQ(std::string(out, 4), "2345");  // high digits are lost
}

// The result is 1 for a complete frame, 0 to wait for more bytes and -1 to close the connection; a
// length is given just with 1. The length counts its own six digits: "000010abcd" is 6 + 4 = 10
// bytes, and the largest frame of 30006 carries 30000 bytes of message.
TEST(WireFrames, FrameLengthsCutTheStream) {
  struct Case {
    std::string bytes;
    int16_t result;
    int32_t length;
  } cases[] = {
      {"000006", 0, 0},                                 // a 6 alone waits for the 7th byte
      {"000006X", 1, 6},                                // no message, accepted
      {"00000", 0, 0},                                  // fewer than 7 bytes
      {"000000xxxx", -1, 0},                            // 0 closes
      {"000005xxxx", -1, 0},                            // 5 closes
      {"030007" + std::string(30001, 'a'), -1, 0},      // above 30006 closes
      {"030006" + std::string(30000, 'a'), 1, 30006},   // the largest frame
      {"030006" + std::string(29999, 'a'), 0, 0},       // not complete yet
      {"abcdef1", -1, 0},                               // not numeric
      {" 00010xxxx", -1, 0},                            // a blank is not a digit
      {"000010abcd", 1, 10},
  };
  for (const Case& c : cases) {
    int32_t l = -1;
    // The failure text shows the first 12 bytes, since some rows are about 30000 bytes long.
    EXPECT_EQ(TCPIP_FRAME_NEXT(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &l), c.result)
        << c.bytes.substr(0, 12);
    EXPECT_EQ(l, c.length) << c.bytes.substr(0, 12);
  }
}

TEST(WireResponseHeader, CopiesTheRequestAndSetsTheDefaults) {
  std::string req = request(201, std::string(100, 'p'));
  // Indicator, error text and flag_aio are spoiled in the request on purpose: they lie in the
  // copied part, so the reply is right only if they are reset after the copy.
  req[HS_ERROR_INDICATOR] = '9';
  req.replace(HS_ERROR_TEXT, 5, "dirty");
  req[HS_FLAG_AIO] = '3';
  std::vector<char> reply(786, 'x');
  int16_t len = 0;
  // 786 is the length of the reply and 240 is N, the number of bytes taken from the request and
  // also the re-send length. The last argument is the address that receives the closing '<'.
  EXPECT_EQ(INIT_HEADER_RESPONSE_STD(reply.data(), &len, req.data(), static_cast<int32_t>(req.size()), 786, 240,
                                     &reply[785]),
            -1);
  std::string r(reply.begin(), reply.end());
  EXPECT_EQ(len, 786);
  EXPECT_EQ(field(r, HS_MSG_LENGTH, 6), "000786");
  EXPECT_EQ(field(r, HS_MSG_NBR, 6), "000044");
  EXPECT_EQ(field(r, HS_SUB_MSG_NBR, 6), "000201");
  EXPECT_EQ(field(r, HS_HEADER_LENGTH, 6), "000200");
  EXPECT_EQ(field(r, HS_RESEND_LENGTH, 6), "000240");
  EXPECT_EQ(field(r, HS_REQUEST_CONTEXT, 20), field(req, HS_REQUEST_CONTEXT, 20));
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '0');
  EXPECT_EQ(r[HS_FLAG_AIO], '0');
  EXPECT_EQ(r[HS_FLAG_STREAM], '2');
  EXPECT_EQ(r[HS_FLAG_FIRST_RESPONSE], 'T');
  EXPECT_EQ(r[HS_FLAG_REPETITION_USED], 'F');
  EXPECT_EQ(field(r, HS_REPETITION_LENGTH, 5), "     ");
  EXPECT_EQ(field(r, HS_ERROR_TEXT, 80), std::string(80, ' '));
  EXPECT_EQ(field(r, 200, 40), std::string(40, 'p'));   // the request's own bytes up to N
  // From 240 up to 784 that is 785 - 240 = 545 blanks; byte 785 is the end mark.
  EXPECT_EQ(field(r, 240, 545), std::string(545, ' '));  // blank to the last byte
  EXPECT_EQ(r[785], '<');
}

TEST(WireResponseHeader, ShortRequestIsNeverReadPastItsEnd) {
  // A request of 210 bytes answered with N = 240: bytes 210 to 239 are
  // blanks, not whatever lay behind the request.
  std::string buffer = request(202, std::string(9, 'q')) + std::string(100, '#');
  int32_t request_length = 210;
  std::vector<char> reply(300, 'x');
  int16_t len = 0;
  // Without the address of a last byte the reply gets no end mark of its own. The '<' at 209 is
  // the request's, copied with it, and the blanks run through to byte 299.
  INIT_HEADER_RESPONSE_STD(reply.data(), &len, buffer.data(), request_length, 300, 240);
  std::string r(reply.begin(), reply.end());
  EXPECT_EQ(field(r, 200, 9), std::string(9, 'q'));
  EXPECT_EQ(r[209], '<');
  EXPECT_EQ(field(r, 210, 90), std::string(90, ' '));
}

TEST(WireResponseHeader, ContextWithoutContextKeeperEndsTheBlock) {
  std::string req = request(203);
  std::vector<char> reply(300, 'x');
  // fresh and data start with values other than 0 and null, so the checks at the end can tell that
  // the call reset them.
  int16_t len = 0, fresh = 7;
  void* data = reinterpret_cast<void*>(1);
  auto* control = reinterpret_cast<CONTEXT_CONTROL*>(&len);
  // The form with a context returns 0 here, against -1 for success in the plain form. By then the
  // block already holds an error reply, so the caller has something to send.
  EXPECT_EQ(INIT_HEADER_RESPONSE_STD(control, &data, 100, nullptr, &fresh, reply.data(), &len, req.data(),
                                     static_cast<int32_t>(req.size()), 300, 258),
            0);
  std::string r(reply.begin(), reply.end());
  EXPECT_EQ(r[HS_ERROR_INDICATOR], '2');
  EXPECT_EQ(error_text(r), "KAVO feature disabled");
  EXPECT_EQ(fresh, 0);
  EXPECT_EQ(data, nullptr);
}

// The length is changed in the caller's variable and written as six digits, so both agree: 259
// becomes 260 in each, while an even 300 stays.
TEST(WireResponseHeader, OddLengthsAreRaisedToEven) {
  char block[8] = {};
  int16_t len = 259;
  INIT_HEADER_MSG_LENGTH(block, &len);
  EXPECT_EQ(len, 260);
  EXPECT_EQ(std::string(block, 6), "000260");
  len = 300;
  INIT_HEADER_MSG_LENGTH(block, &len);
  EXPECT_EQ(len, 300);
  EXPECT_EQ(std::string(block, 6), "000300");
}

// Codes 1, 2 and 9 share one reply, 424 bytes under code 2, while 17 answers under its own number
// with 200 bytes. Byte 22 is the one taken from the request, which is why it gets a recognisable
// 'Z'.
TEST(WireOldHeader, RepliesOfTheEarlyCodes) {
  struct Case {
    int16_t code;
    int16_t length;
    const char* reply_code;
  } cases[] = {{1, 424, "000002"}, {2, 424, "000002"}, {9, 424, "000002"}, {17, 200, "000017"}};
  for (const Case& c : cases) {
    std::string req = request(c.code);
    req[22] = 'Z';
    std::vector<char> reply(500, 'x');
    EXPECT_EQ(INIT_HEADER_RESPONSE_V16_FOR(c.code, reply.data(), req.data(), static_cast<int32_t>(req.size())),
              c.length);
    std::string r(reply.begin(), reply.begin() + c.length);
    EXPECT_EQ(field(r, 0, 6), digits(c.length, 6)) << c.code;
    EXPECT_EQ(field(r, 6, 6), "000044");
    EXPECT_EQ(field(r, 12, 6), c.reply_code) << c.code;
    EXPECT_EQ(field(r, 18, 4), "0000");
    EXPECT_EQ(r[22], 'Z');
    // The blanks run from byte 23 to the one before the end mark: for 424 bytes that is 400 blanks
    // at 23 to 422 and '<' at 423.
    EXPECT_EQ(field(r, 23, c.length - 24), std::string(c.length - 24, ' '));
    EXPECT_EQ(r[c.length - 1], '<');
    EXPECT_EQ(reply[c.length], 'x');  // nothing written past the block
  }
  std::vector<char> reply(10, 'x');
  // A code outside the early ones gives length 0, even with no request at all.
  EXPECT_EQ(INIT_HEADER_RESPONSE_V16_FOR(201, reply.data(), nullptr, 0), 0);
}

// With no request to take byte 22 from, it has to be blank and not keep the old content of the
// buffer.
TEST(WireOldHeader, WithoutRequestByte22IsBlank) {
  std::vector<char> reply(424, 'x');
  INIT_HEADER_RESPONSE_V16(reply.data(), 424, 44, 2);
  EXPECT_EQ(reply[22], ' ');
  EXPECT_EQ(std::string(reply.data(), 6), "000424");
}

TEST(WireContextTcpip, InitialValues) {
  CONTEXT_TCPIP c;
  // Filling the structure with 0x55 first makes a field that the call forgets stand out, since
  // none of the expected values consists of that byte.
  std::memset(&c, 0x55, sizeof c);
  INIT_CONTEXT_TCPIP(&c);
  EXPECT_EQ(c.item_index, -1);
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.buffer_length, 4994);
  for (char b : c.spi_context) EXPECT_EQ(b, 0);
  EXPECT_EQ(c.data_list, 0);
  EXPECT_EQ(c.occurrence, 0);
}
