// Field-by-field comparisons of decoded reply records with the values
// expected of them: one check per field, each failure naming its field.
#pragma once

#include <gtest/gtest.h>

#include "client/screens/kavo_replies.h"

// Each function takes a decoded record and the expected one and compares them with non-fatal gtest
// checks, so one run reports every field that differs instead of stopping at the first. The two
// macros expand to the bare names got and want, so a function using them must give its parameters
// those names. Both row functions hand their shared leading fields to KavoExpectRowHead and then
// check their own. A field added to a record goes unchecked until it gets a line here.
#define KAVO_EXPECT_FIELD(f) EXPECT_EQ(got.f, want.f) << #f
#define KAVO_EXPECT_REAL(f) EXPECT_DOUBLE_EQ(got.f, want.f) << #f

inline void KavoExpectCpuEntity(const TKavoCpuEntity& got, const TKavoCpuEntity& want) {
  KAVO_EXPECT_FIELD(Cpu);
  KAVO_EXPECT_FIELD(State);
  KAVO_EXPECT_FIELD(Type);
  KAVO_EXPECT_FIELD(Busy);
  KAVO_EXPECT_FIELD(Irupt);
  KAVO_EXPECT_FIELD(Idle);
  KAVO_EXPECT_FIELD(Send);
  KAVO_EXPECT_FIELD(Ovhd);
  KAVO_EXPECT_FIELD(Spare);
  KAVO_EXPECT_FIELD(DiskIO);
  KAVO_EXPECT_FIELD(CacheHits);
  KAVO_EXPECT_FIELD(PageSize);
  KAVO_EXPECT_FIELD(Mem);
  KAVO_EXPECT_FIELD(PageFaults);
  KAVO_EXPECT_FIELD(MemPressure);
  KAVO_EXPECT_FIELD(MemQueue);
  KAVO_EXPECT_FIELD(CpuQueueInst);
  KAVO_EXPECT_FIELD(LowPcb);
  KAVO_EXPECT_FIELD(HighPcb);
  KAVO_EXPECT_FIELD(Tle);
  // Compared one by one so that a failure names the index: a difference in SNet[3] alone prints
  // "SNet 3".
  for (size_t k = 0; k < 16; ++k) EXPECT_EQ(got.SNet[k], want.SNet[k]) << "SNet " << k;
  KAVO_EXPECT_FIELD(CorrErrors);
  KAVO_EXPECT_FIELD(Created);
  KAVO_EXPECT_FIELD(Deleted);
  KAVO_EXPECT_FIELD(FreeCids);
  KAVO_EXPECT_FIELD(UpTime);
  KAVO_EXPECT_FIELD(BusyTime);
  KAVO_EXPECT_FIELD(IdleTime);
  KAVO_EXPECT_FIELD(IruptTime);
  KAVO_EXPECT_FIELD(Breakpoints);
  KAVO_EXPECT_REAL(ClockRes);
  KAVO_EXPECT_REAL(ClockAdj);
  KAVO_EXPECT_REAL(ClockDrift);
  KAVO_EXPECT_FIELD(ClockSets);
  KAVO_EXPECT_FIELD(Loads);
  KAVO_EXPECT_FIELD(LoadTime);
  KAVO_EXPECT_FIELD(Name);
  KAVO_EXPECT_FIELD(LegalName);
  KAVO_EXPECT_FIELD(Dispatch);
  KAVO_EXPECT_FIELD(TypeNbr);
  KAVO_EXPECT_FIELD(ModelNbr);
  KAVO_EXPECT_FIELD(UncorrErrors);
  KAVO_EXPECT_FIELD(ReadLink);
  KAVO_EXPECT_REAL(Unsponsored);
  KAVO_EXPECT_FIELD(VMem);
  KAVO_EXPECT_FIELD(CompTraps);
  KAVO_EXPECT_REAL(CpuQueueAvg);
  KAVO_EXPECT_REAL(MemQueueAvg);
  KAVO_EXPECT_FIELD(SampleTime);
}

// Bytes 0 to 36 of either top-process row (the raw bytes are not compared).
inline void KavoExpectRowHead(const TKavoRowHead& got, const TKavoRowHead& want) {
  KAVO_EXPECT_FIELD(Backup);
  KAVO_EXPECT_FIELD(Cpu);
  KAVO_EXPECT_FIELD(Pin);
  KAVO_EXPECT_FIELD(Name);
  KAVO_EXPECT_FIELD(Type);
  KAVO_EXPECT_FIELD(CurPri);
  KAVO_EXPECT_FIELD(InitPri);
  KAVO_EXPECT_FIELD(Priv);
  KAVO_EXPECT_FIELD(Ready);
  KAVO_EXPECT_FIELD(Faulting);
  KAVO_EXPECT_FIELD(Inspect);
  KAVO_EXPECT_FIELD(Suspended);
  KAVO_EXPECT_FIELD(PType);
  KAVO_EXPECT_FIELD(Wait);
}

// A failure reports a line of this header, not the caller's, so a test that checks several rows
// needs a SCOPED_TRACE to tell them apart.
inline void KavoExpectRow268(const TKavoRow268& got, const TKavoRow268& want) {
  KavoExpectRowHead(got, want);
  KAVO_EXPECT_FIELD(Busy);
  KAVO_EXPECT_FIELD(ProcTime);
  KAVO_EXPECT_FIELD(Mem);
  KAVO_EXPECT_FIELD(UserId);
  KAVO_EXPECT_FIELD(ShortObject);
  KAVO_EXPECT_FIELD(Object);
  KAVO_EXPECT_FIELD(HomeTerm);
  KAVO_EXPECT_FIELD(Started);
  KAVO_EXPECT_FIELD(LastActive);
  KAVO_EXPECT_FIELD(Stopped);
  KAVO_EXPECT_FIELD(Ancestor);
}

// Differs from the 268 row in checking BusyInt, Login, OssPath and Created, and having no
// ProcTime, Started, LastActive or Stopped.
inline void KavoExpectRow548(const TKavoTopRow& got, const TKavoTopRow& want) {
  KavoExpectRowHead(got, want);
  KAVO_EXPECT_FIELD(Busy);
  KAVO_EXPECT_FIELD(BusyInt);
  KAVO_EXPECT_FIELD(Mem);
  KAVO_EXPECT_FIELD(UserId);
  KAVO_EXPECT_FIELD(Login);
  KAVO_EXPECT_FIELD(ShortObject);
  KAVO_EXPECT_FIELD(Object);
  KAVO_EXPECT_FIELD(OssPath);
  KAVO_EXPECT_FIELD(HomeTerm);
  KAVO_EXPECT_FIELD(Created);
  KAVO_EXPECT_FIELD(Ancestor);
}

#undef KAVO_EXPECT_FIELD
#undef KAVO_EXPECT_REAL

// Failures print texts as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
