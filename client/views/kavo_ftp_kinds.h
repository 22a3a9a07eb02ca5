// The FTP screen's three file lists as kind rows: FTPNS (Guardian files),
// FTPOS (OSS files and directories) and FTPPC (files of a PC folder). Their
// records are small records of strings that the FTP screen fills from the
// FTP component's listings and the PC's file system; the engine keeps them
// packed (KavoFtpPack) and the kinds' hooks decode them into the cells.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "client/views/kavo_kinds.h"

class TKavoViews;
class TFrKavoGrid;

// 1 file name, 2 file code, 3 size, 4 date, 5 time, 6 owner, 7 security.
struct Rec_FTPNS_def {
  QString s[7];
};
// 1 file name, 2 size, 3 date, 4 time, 5 owner, 6 group, 7 attributes.
struct Rec_FTPOS_def {
  QString s[7];
};
// 1 file name, 2 size in bytes, 3 modification YYYYMMDDHHMMSS.
struct Rec_FTPPC_def {
  QString s[3];
};

// Bytes kept per record: a record's strings are cut to fit.
constexpr int KAVO_FTP_RECORD_SIZE = 2048;

// A record of strings packed into the engine's record bytes, and back.
QByteArray KavoFtpPack(const QStringList& fields);
QStringList KavoFtpUnpack(const QByteArray& rec, int count);

// The three kind rows (the engine's table holds them).
std::vector<KavoKindRow> KavoFtpKindRows();

// The save routines of the FTP screen's display routines, once per file.
void UT_KavoGrid_FTPNS_SaveRecord(TKavoViews& views, TFrKavoGrid* frame, const Rec_FTPNS_def& rec);
void UT_KavoGrid_FTPOS_SaveRecord(TKavoViews& views, TFrKavoGrid* frame, const Rec_FTPOS_def& rec);
void UT_KavoGrid_FTPPC_SaveRecord(TKavoViews& views, TFrKavoGrid* frame, const Rec_FTPPC_def& rec);
