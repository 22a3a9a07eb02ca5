// The task runtime's own status pages: the menu (page 1), the task list
// (41), the task detail (42) and the runtime's file list (43).
#pragma once

#include <cstdint>

void LB_VADARU_SCREEN_MENU(char* reply);
void LB_VADARU_TDS_USER_PAGE_1(char* reply);
void LB_VADARU_TDS_USER_PAGE_2(char* reply);
void LB_VADARU_TDS_USER_PAGE_3(char* reply);

void TDS_UT_VADARU_TASK_STATUS_HEAD(int16_t* line, char* reply);
void TDS_UT_VADARU_TASK_STATUS(int16_t* line, int32_t task, char* first_line, char* second_line);
void TDS_UT_VADARU_FILE_STATUS_HEAD(int16_t* line, char* reply);
void TDS_UT_VADARU_FILE_STATUS(int16_t* line, int16_t file, char* line_text);
// An interval as "hhhh:mm:ss.mmm" into 14 characters at out.
void S_OUTPUT_JTIME(int64_t interval_us, char* out);
// The runtime's version text shown on the task list.
extern const char* TDS_VERSION_TEXT;
