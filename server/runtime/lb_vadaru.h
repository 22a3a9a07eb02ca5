// The status page service: an opener of "$NAME.#VADARU" writes a 68-byte
// request (word 1 the page number, word 2 the line position, word 3 the
// navigation key, word 14 the page position) and reads a 1504-byte page:
//   0-67 the request (position words as the page used them, words 5-8 -1
//   for the keys the page offers), 68-97 the title (30 characters),
//   98-133 18 line attributes (int16 1), 134-1501 18 lines of 76
//   characters (line k at 134 + 76 (k - 1)), 1502-1503 int16 0.
// Pages are built inside the $RECEIVE task and never wait.
#pragma once

#include <cstdint>

constexpr int VADARU_REQUEST_LEN = 68;
constexpr int VADARU_REPLY_LEN = 1504;
constexpr int VADARU_LINES = 18;
constexpr int VADARU_LINE_LEN = 76;

// Answers one page request through LB_OTABLE_REPLY.
void LB_VADARU_BRANCH(const char* request, int16_t count, int16_t* tag);
// Builds the page of a request into a 1504-byte reply (what BRANCH sends).
void LB_VADARU_BUILD(const char* request, int16_t count, char* reply);

// Navigation: applies the key (word 3) to the line position (word 2) and
// gives the range to show; LINE only the one-line keys; PAGE on word 14 with
// only the one-page keys.
void LB_VADARU_INDEX_ADJUST(int16_t* first, int16_t* last, char* reply, int16_t per_page, int16_t minimum,
                            int16_t maximum);
void LB_VADARU_INDEX_ADJUST_LINE(int16_t* first, int16_t* last, char* reply, int16_t per_page, int16_t minimum,
                                 int16_t maximum);
void LB_VADARU_INDEX_ADJUST_PAGE(int16_t* first, int16_t* last, char* reply, int16_t per_page, int16_t minimum,
                                 int16_t maximum);

// The library's pages.
void LB_VADARU_SCREEN_GENERAL_INFO1(char* reply);
void LB_VADARU_SCREEN_FILES(char* reply);
void LB_VADARU_SCREEN_OPENERS(char* reply);
void LB_VADARU_SCREEN_DOPENER(char* reply);
// The program's pages 1 to 14 (n = 1..14); the library's version is the
// undefined page "SFn-UNDEFINED". A program supplies LB_VADARU_USER_PAGE.
void LB_VADARU_USER_PAGE(int16_t n, char* reply);
void LB_VADARU_UNDEFINED_PAGE(char* reply, const char* title);

// Page writing helpers.
char* VADARU_LINE(char* reply, int k);  // line k, 1..18
void VADARU_TITLE(char* reply, const char* title);
void VADARU_PUT(char* reply, int k, int column, const char* text);  // column from 1, cut at 76
void VADARU_OFFER_KEYS(char* reply, bool line_fwd, bool page_fwd, bool line_back, bool page_back);
// Mask fills of a line (or any text area): each fill looks for the next run
// from *pos on and leaves *pos after it. Numbers: a run of the mask character
// with "," and "." inside, right-aligned; blanks before the highest digit
// when the run holds a comma or blank_fill is set, else zeros; a "-" just
// before the run stays for a negative value, else becomes a blank. "*" when
// the number does not fit. Texts: a run of the mask character, filled from
// the left, blank-padded, cut to the run.
void VADARU_FILL_NUM(char* area, int length, int* pos, int64_t value, char mask = '#', bool blank_fill = false);
void VADARU_FILL_TEXT(char* area, int length, int* pos, const char* text, int text_len, char mask = '\\');
void VADARU_FILL_CSTR(char* area, int length, int* pos, const char* text, char mask = '\\');
