// General routines of the client library: the 20-digit date-time text
// (YYYYMMDDHHMMSSmmmuuu) of the wire messages, zero-padded number fields and
// small text operations. Pure functions, no state.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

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
