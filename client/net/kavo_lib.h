// General routines of the client library: the 20-digit date-time text
// (YYYYMMDDHHMMSSmmmuuu) of the wire messages, zero-padded number fields,
// message buffer fills, small text operations, bit tests and a queue of byte
// blocks (pure functions).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>


QString LB_BBDateTimeToDateDisplay(const QByteArray& f);
QString LB_BBDateTimeToTimeDisplay(const QByteArray& f);
QString LB_BBDateTimeToDateTimeDisplay(const QByteArray& f);
QString LB_BBDateTimeToDateTimeString(const QByteArray& f);
QString LB_BBDateTimeToDateTimeStringFull(const QByteArray& f);
QString LB_BBDateTimeToTimeStringExact(const QByteArray& f);
bool LB_BBDateTimeToTDateTime(const QByteArray& f, QDateTime* out);
QString LB_BBDateTimeToDayOfWeek(const QByteArray& f);
void LB_DateTimeToBBDateTime(QByteArray& f, const QDateTime& dt);

QString LB_TrimZero(const QByteArray& field, int length);
QString LB_TrimZeroStr(const QString& text);
QString LB_TrimZeroComma(const QByteArray& field, int length);
int LB_StrToInt(const QString& text);
// The n characters at p (bytes, or a text's UTF-16 units) read as the
// replies' usual figure: blanks around, a sign, digits (any number of them),
// a fraction of at most 15 significant digits in all, cut. True with the
// number LB_StrToInt gives the same text in *out (the nearest end of the int
// range outside it); false, *out untouched, for any other text.
bool LB_FigureToInt(const char* p, qsizetype n, int* out);
bool LB_FigureToInt(const char16_t* p, qsizetype n, int* out);
double LB_StrToFloat(const QString& text, int n);
QString LB_IntToStr(double v);
QString LB_IntToStrPadZeros(int width, double v);
QString LB_SecondsToShortText(double s);
unsigned long long LB_Base_BaseToDec(int base, const QString& text);
QString LB_Base_DecToBase(int base, long long value);

QString LB_Str_Left(const QString& t, int n);
QString LB_Str_Right(const QString& t, int n);
QString LB_Str_Pad_Right(const QString& t, int n);
QString LB_Str_Pad_Left(const QString& t, int n);
bool LB_AllSpaces(const QString& t);
QString LB_Filter_Non_Ascii(const QString& t);
QString LB_ValidFileName(const QString& t);
void LB_Breakdown_AddrPort(const QString& text, QString* addr, QString* port);
QString LB_Break_String(const QString& text, int width, bool keep);
QString LB_GetFileErrorString(int code);

// Display texts of the 20-character date-time text taken as an ordinary text
// (same positions); empty when the text is blank.
QString LB_BBDateTimeStringToDateDisplay(const QString& t);
QString LB_BBDateTimeStringToDateTimeDisplay(const QString& t);
QString LB_BBDateTimeStringToTimeDisplay(const QString& t);
// 12-character time text HHMMSSmmmuuu as HH:MM:SS.mmmuuu.
QString LB_BBDateTimeStringToTimeDisplayExact(const QString& t);
// The number as a three-digit percent text: 7 -> 007, 100 -> 100.
QString LB_StrToStrPercent(const QString& text);
// A 2-byte number as two quoted characters when both bytes are printable.
QString LB_ConvertIntToAscii(const QString& text);
// Trimmed; longer than n: "..." and the last n - 3 characters.
QString LB_GetShortPathName(const QString& path, int n);

// Date-time read from a display text "YYYY/MM/DD HH:MM:SS" (characters 1-4,
// 6-7, 9-10, 12-13, 15-16 and 18-19; any separators between them). The
// client's date order is fixed, so no locale enters. Invalid when the pieces
// are not numbers or form no valid date and time.
QDateTime LB_ConvertDateTime(const QString& text);
// Month/day/year with one- or two-digit month and day (the calendar file's
// form): display text YYYY/MM/DD; true and the date when it is a valid date.
bool LB_MDY_To_YMD(const QString& text, QString* display, QDate* date);

// The last n digits of the value as 10 zero-padded digits into dest[0..n-1],
// no terminator (more than 10: zeros in front). Base0: n + 1 digits.
void LB_IntToPChar(int value, char* dest, int n);
void LB_IntToPCharBase0(int value, char* dest, int n);
// Display pattern for 0 to 5 decimals; any other count: the 0-decimal one.
QString LB_FormatStr(int decimals);
// A display number: trimmed, every ",", "%" and blank removed, read whole; 0
// when it is no number.
double LB_StrToDouble(const QString& text);
// A digit text with d implied decimals: "1234" with 2 is 12.34; 0 when the
// rebuilt text is no number.
double LB_StrToFloatAddDecimals(const QString& text, int d);
// The first length characters without blanks and commas, rounded to the
// nearest integer (halves to even); 0 when no number; clamped to 32 bits.
int LB_StrCommaToInt(const QString& field, int length);

// Message buffers (positions from 0). The QByteArray forms never write past
// the array.
void LB_SpaceFill(char* buffer, int count);
void LB_SpaceFill(QByteArray& buffer, int count);
void LB_FillSpace(char* buffer, int length, int used);
void LB_FillSpace(QByteArray& buffer, int length, int used);
void LB_StrPCopy(const QByteArray& text, char* dest, int n);
void LB_StrPCopy(const QByteArray& text, QByteArray& dest, int offset, int n);
std::ptrdiff_t LB_Offset(const void* a, const void* b);

// Texts.
bool LB_FindString(const QString& text, const QString& part);  // case-sensitive; empty part: false
QString LB_FirstWord(const QString& text);
// A file-name pattern naming more than "every file": false for an empty text
// and for "*", "$*", "$*.*" and "$*.*.*".
bool LB_Not_Wildcards(const QString& pattern);
// The settings folder of a start-up entry "program" "folder".
QString LB_GetParamLoc(const QString& line);
// A string value of the registry stand-in (client/platform/kavo_registry.h):
// empty when the key cannot be opened, the value does not exist, or its data
// does not fit the 260-character buffer with its final NUL.
enum class KavoRegRoot;
QString LB_GetRegString(KavoRegRoot root, const QString& key, const QString& name);

// Bits 0 to 31 (the number taken modulo 32).
std::uint32_t LB_Bit_On(std::uint32_t word, int n);
bool LB_Bit_IsSet(std::uint32_t word, int n);
bool LB_Bit_IsNotSet(std::uint32_t word, int n);

// First-in first-out queue of copied byte blocks.
struct LB_Queue_def {
  std::deque<QByteArray> blocks;
  int count = 0;
};
void LB_Queue_Init(LB_Queue_def* q);
int LB_Queue_Length(const LB_Queue_def* q);
void LB_Queue_Push(LB_Queue_def* q, const void* bytes, int length);
// Copy min(size, block length) bytes of the first block; false when empty
// (the buffer untouched). Pull also removes the block.
bool LB_Queue_Peek(const LB_Queue_def* q, void* buffer, int size);
bool LB_Queue_Pull(LB_Queue_def* q, void* buffer, int size);

// The desktop queries and the warning panel: client/platform/kavo_desktop.h.
