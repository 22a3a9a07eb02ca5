// The OSS screens: CPU Info from the stored 330 replies, the CPU charts
// (the pipe-server map, remote traffic and file-system figures), the name
// servers from 328 and their charts, the bad replies and the clearing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <qcustomplot.h>

#include "client/grid/kavo_format.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_wire.h"
#include "client/screens/kavo_chart3d.h"
#include "client/screens/kavo_oss.h"
#include "client/screens/kavo_screens.h"
#include "client/views/kavo_views.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

// The server's decimal texts: 20 characters with leading zeros.
QByteArray Dec(double v, int decimals) { return QByteArray::number(v, 'f', decimals).rightJustified(20, '0'); }
// Overwrites bytes in place, so the record keeps its length and the later offsets stay valid.
// There is no bounds check: the caller must keep at + v.size() within r.
void Put(QByteArray& r, int at, const QByteArray& v) { memcpy(r.data() + at, v.constData(), size_t(v.size())); }

// A 330 reply of CPU cpu: every counter pair a rated value with decimals and
// a raw count, distinct per CPU and field; the pipe-server entry of CPU i
// the figure k of (cpu, i) as cpu * 1000 + i * 10 + k (+0.75, truncated).
QByteArray Oss330(int cpu, const char* cpuText = nullptr) {
  // The request carries the CPU as two digits at 200, and the fake server builds the reply from
  // it. The figures are then written over that reply, so the rest of it stays as the fake server
  // made it.
  QByteArray req = UT_Init_Msg(306, 330);
  Put(req, 200, QByteArray::number(cpu).rightJustified(2, '0'));
  QByteArray r = kavo_fake::Reply330(req);
  // cpuText replaces just the CPU number in the reply, while the figures stay those of cpu. The
  // bad-reply test uses this to send an unusable number with otherwise good data.
  Put(r, 283, cpuText ? QByteArray(cpuText) : QByteArray::number(cpu).rightJustified(2, '0'));
  Put(r, 285, Dec(5.0 + cpu, 6));
  for (int k = 0; k < 40; ++k) {
    // Pair k takes 40 bytes: the rated text at 307 + 40 * k and the raw count 20 bytes later. For
    // CPU 1 and k = 7 that is 107.25 at 587 and 1049 at 607.
    Put(r, 307 + 40 * k, Dec(cpu * 100 + k + 0.25, 2));
    Put(r, 327 + 40 * k, Dec(cpu * 1000 + k * 7, 0));
  }
  // There are 17 entries of 442 bytes. Entries 0 to 15 are the CPUs of the map; entry 16 starts at
  // 1908 + 442 * 16 = 8980, where the remote traffic test reads its fields.
  for (int i = 0; i < 17; ++i)
    for (int k = 0; k < 7; ++k) {
      // The .75 tells truncation from rounding: CPU 3, entry 7, figure 6 is written as 3076.75 and
      // has to show as 3076, not 3077.
      Put(r, 1908 + 442 * i + 40 * k, Dec(cpu * 1000 + i * 10 + k + 0.75, 2));
      Put(r, 1928 + 442 * i + 40 * k, Dec(1, 0));
    }
  return r;
}

// One name-server block of 328: first / last flags, name, CPU, PIN and the
// 31 counter pairs (rated value, raw count).
QByteArray Ns328(bool first, bool last, const QByteArray& name = "", int cpu = 0, int pin = 0, int base = 0) {
  QByteArray r(1610, ' ');
  Put(r, 6, "000044");
  Put(r, 12, "000328");
  // Offset 35 marks the closing block with '2' and offset 37 the opening block with 'T'. A block
  // in the middle of an answer has '0' and 'F'.
  r[35] = last ? '2' : '0';
  r[37] = first ? 'T' : 'F';
  r[1609] = '<';
  // The closing block keeps its data area blank, so the name, CPU, PIN and base arguments have no
  // effect when last is true.
  if (last) return r;
  Put(r, 291, Dec(5, 6));
  // CPU, PIN and name lie side by side: 2 bytes at 311, 5 at 313, 8 at 318, and the counters
  // follow at 326. A name longer than 8 characters would run into the first counter, as
  // leftJustified does not cut it.
  Put(r, 311, QByteArray::number(cpu).rightJustified(2, ' '));
  Put(r, 313, QByteArray::number(pin).rightJustified(5, ' '));
  Put(r, 318, name.leftJustified(8, ' '));
  for (int k = 0; k < 31; ++k) {
    // With base 10 and k = 3 the rated value is 13.50 and the raw count 103, so a mix-up of the
    // two halves or of two pairs shows in the cell.
    Put(r, 326 + 40 * k, Dec(base + k + 0.5, 2));
    Put(r, 346 + 40 * k, Dec(base * 10 + k, 0));
  }
  return r;
}

// The screens wired together without a server or main window. Tests feed replies straight into Std
// or the OSS screen, then read the grids, the widgets and the "kavo" properties of the charts.
// Messages that would go out land in sent, calls to the main window in calls.
struct OssRig {
  TKavoMsgCtrl mc;
  TFrOverview so;
  TFrCpus cpus;
  TFrProcesses procs;
  // Members are initialised in the order they are declared, so mc and the three frames must stay
  // above s, which is built from them.
  TKavoScreens s{mc, &so, &cpus, &procs};
  QWidget page;
  std::unique_ptr<TKavoViews> views;
  std::unique_ptr<TKavoOssScreen> oss;
  QList<QByteArray> sent;
  QStringList calls;
  // The page that the CurrentPage hook reports. 55 is CPU Charts, 54 Name Servers and 56 their
  // charts; starting at 53 is on none of these, so their replies wait unless a test changes it.
  int current = 53;
  OssRig() {
    // Returning true reports the message as sent, though it is just kept in the list.
    mc.SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    s.Std.HighestCpu = [] { return 3; };
    // A call is stored as the routine, a colon and the arguments joined by '|', for example
    // "Switch_Page_to_MP:$ZPNS".
    s.Std.MainCall = [this](const QString& routine, const QStringList& a) { calls << routine + ":" + a.join('|'); };
    KavoViewEnv env;
    env.Owner = &page;
    views = std::make_unique<TKavoViews>(env);
    views->Init_Grids();
    // Both screens get a plain pointer to the same views, which the rig owns. A grid filled by one
    // is therefore the grid the tests read through Frame().
    s.Cpus.Views = views.get();
    oss = std::make_unique<TKavoOssScreen>(s.Std);
    oss->Views = views.get();
    oss->CurrentPage = [this] { return current; };
    // CPUs 0 to 3 are put in state 1, the state in which a reply's figures are shown; states 2 to
    // 5 show a text instead. This agrees with HighestCpu returning 3.
    for (int c = 0; c < 4; ++c) s.Std.G_CpuData[size_t(c)].State = 1;
    // The page needs a size and must be shown: the press test converts axis values to pixels, and
    // isVisible() of the hint panel is true only when its parents are visible too.
    oss->OCH_Page->resize(1000, 700);
    oss->OCH_Page->show();
    // Offscreen: no OpenGL, the 3D chart is its flat map.
    oss->OC_Chart_OSS3D->Flat()->replot(QCustomPlot::rpImmediateRefresh);
  }
  TKavoGrid* OC() { return views->Frame("OC")->Grid; }
  TKavoGrid* ON() { return views->Frame("ON")->Grid; }
  // The charts publish their values as comma-separated text in dynamic properties. A property that
  // is not set gives a list of one empty string, so check the size before using an index when the
  // series may be missing.
  QStringList Prop(QObject* c, const QString& name) {
    return c->property(("kavo" + name).toLatin1()).toString().split(',');
  }
  // Looks the button up by its object name; the result is null when the page has no such button.
  QAbstractButton* Button(const char* name) { return oss->OCH_Page->findChild<QAbstractButton*>(name); }
  QAbstractButton* OcnButton(const char* name) { return oss->OCN_Page->findChild<QAbstractButton*>(name); }
  // A point of a grid frame over the cell (col, row).
  static QPoint PointOf(TFrKavoGrid* f, int col, int row) {
    // Probes the frame every 4 pixels across and 2 down and takes the first hit, near the cell's
    // top left corner. The frame must be laid out first, and a result of (-1, -1) means the cell
    // was not found.
    for (int y = 0; y < 600; y += 2)
      for (int x = 0; x < 1200; x += 4)
        if (f->CellAt(x, y) == QPoint(col, row)) return {x, y};
    return {-1, -1};
  }
};

}  // namespace

TEST(OssCpuInfo, SixteenNumberedRowsBeforeAnyReply) {
  OssRig r;
  TKavoGrid* g = r.OC();
  ASSERT_EQ(g->RowCount(), 17);
  EXPECT_EQ(g->ColCount(), 42);
  // Row 0 is the header, so CPU n is on row n + 1 throughout these tests.
  for (int row = 1; row < 17; ++row) {
    EXPECT_EQ(g->GetCellSetPri(0, row), QString::number(row - 1));
    EXPECT_EQ(g->GetCellSetSec(0, row), QString::number(row - 1));
  }
  EXPECT_EQ(KavoKindOfFrame("HOC_KavoGrid"), KavoKindOf("OC"));
  EXPECT_EQ(KavoKindOfFrame("HON_KavoGrid"), KavoKindOf("ON"));
}

TEST(OssCpuInfo, EveryCellIsItsFieldOfTheCpusReplyInBothValueSets) {
  OssRig r;
  for (int c = 0; c < 4; ++c) r.s.Std.Process_OSSCpu_Entity(Oss330(c));
  TKavoGrid* g = r.OC();
  const KavoKindRow* k = KavoKindOf("OC");
  for (int c = 0; c < 4; ++c) {
    const QByteArray& rec = r.s.Std.G_CpuData[size_t(c)].Oss_Cpu;
    // The expected text is worked out from the stored record with the column table and the same
    // formatting function. This checks that each cell takes its own field, not that the formatting
    // itself is right.
    for (const KavoColumnRow& col : k->Columns) {
      const QString p = KavoGridFormatCell(g, col.Format, col.Header, TKavoViews::FieldText(col, rec));
      EXPECT_EQ(g->GetCellSetPri(col.Col, c + 1), p) << "cpu " << c << " col " << col.Col;
      // For a two-valued column the extra argument picks the raw count, which belongs in the
      // secondary set of the grid.
      if (col.TwoValued) {
        EXPECT_EQ(g->GetCellSetSec(col.Col, c + 1),
                  KavoGridFormatCell(g, col.Format, col.Header, TKavoViews::FieldText(col, rec, true)));
      }
    }
    EXPECT_EQ(g->GetRowID(c + 1), QString("%1").arg(c, 2, 10, QChar('0')));
  }
  // The rows of CPUs without figures are hidden.
  for (int row = 5; row < 17; ++row) EXPECT_TRUE(g->RowIsHidden(row)) << row;
  for (int row = 1; row < 5; ++row) EXPECT_FALSE(g->RowIsHidden(row)) << row;
  // Rated Values off shows the raw counts, without a request.
  r.sent.clear();
  r.oss->OC_CheckBox_Rated->setChecked(false);
  // setChecked() does not emit clicked(), so the click handler is called by hand.
  r.oss->OC_CheckBox_RatedClick();
  // Column 3 shows pair 7, and row 2 is CPU 1: the raw count is 1000 + 7 * 7 = 1049, the rated
  // value 100 + 7 + 0.25 = 107.25.
  EXPECT_EQ(g->Cells(g->OrigCol(3), 2), KavoGridFormatCell(g, 4, "", QString::number(1000 + 7 * 7)));
  r.oss->OC_CheckBox_Rated->setChecked(true);
  r.oss->OC_CheckBox_RatedClick();
  EXPECT_EQ(g->Cells(g->OrigCol(3), 2), KavoGridFormatCell(g, 4, "", "107.25"));
  EXPECT_TRUE(r.sent.isEmpty());
}

TEST(OssCpuInfo, FailureColumnsRedOnlyWithARateAndACount) {
  OssRig r;
  QByteArray rep = Oss330(1);
  // Map failures: no rate; pipe allocations: a rate and a count; POSIX: a rate without count.
  Put(rep, 1467, Dec(0, 2));
  // The pair at 1467 is number 29, and its raw count is still 1 * 1000 + 29 * 7 = 1203. A count
  // with a zero rate must therefore stay in the normal colour, just like a rate with a zero count.
  Put(rep, 1787, Dec(1.5, 2));
  Put(rep, 1807, Dec(3, 0));
  Put(rep, 547, Dec(2, 2));
  Put(rep, 567, Dec(0, 0));
  r.s.Std.Process_OSSCpu_Entity(rep);
  TKavoGrid* g = r.OC();
  EXPECT_EQ(g->GetFontCellOrig(25, 2).color, clWindowText);
  EXPECT_EQ(g->GetFontCellOrig(35, 2).color, clRed);
  EXPECT_EQ(g->GetFontCellOrig(40, 2).color, clWindowText);
}

TEST(OssCpuInfo, BadRepliesChangeNothing) {
  OssRig r;
  r.s.Std.Process_OSSCpu_Entity(Oss330(2));
  // A copy of the stored record, to compare with after the bad replies.
  const QByteArray before = r.s.Std.G_CpuData[2].Oss_Cpu;
  const auto pipe = r.oss->G_OSS_Pipe;
  const QString cell = r.OC()->GetCellSetPri(3, 3);
  QByteArray error = Oss330(2);
  Put(error, 44, "2");
  // Pair 6 of CPU 2 was 206.25. The 999 makes the bad reply differ from the stored one, so storing
  // it would break the comparison with before.
  Put(error, 307 + 40 * 6, Dec(999, 2));
  r.s.Std.Process_OSSCpu_Entity(error);
  // Valid CPU numbers are 0 to 15: 16 is the first one too high, and the others are blank,
  // letters, negative and far out of range.
  for (const char* bad : {"16", "  ", "AB", "-1", "99"}) {
    QByteArray b = Oss330(2, bad);
    Put(b, 307 + 40 * 6, Dec(999, 2));
    r.s.Std.Process_OSSCpu_Entity(b);
  }
  // The remaining CPUs must still hold their blank records, which shows that a bad number was not
  // turned into some other CPU.
  for (int c = 0; c < 16; ++c)
    if (c != 2) {
      EXPECT_EQ(r.s.Std.G_CpuData[size_t(c)].Oss_Cpu, QByteArray(kRec330, ' ')) << c;
    }
  EXPECT_EQ(r.s.Std.G_CpuData[2].Oss_Cpu, before);
  EXPECT_EQ(r.oss->G_OSS_Pipe, pipe);
  EXPECT_EQ(r.OC()->GetCellSetPri(3, 3), cell);
}

TEST(OssCpuInfo, CpuStatesShowTheirTextsOnEmptyRows) {
  OssRig r;
  struct Case {
    int state;
    const char* text;
    TColor font, back;
  };
  const Case cases[] = {{2, "DOWN", clYellow, clBlack},
                        {3, "MEASURE", clYellow, clBlack},
                        {4, "HUNG", clYellow, clBlack},
                        {5, "STOP", clYellow, clBlack},
                        {1, nullptr, clWindowText, clBtnFace}};
  TKavoGrid* g = r.OC();
  // State 1 comes last on purpose: the row must get back its figures and colours and lose its hint
  // after having shown a state text.
  for (const Case& c : cases) {
    // The state is set before the reply because handling the reply is what redraws the row.
    r.s.Std.G_CpuData[1].State = c.state;
    r.s.Std.Process_OSSCpu_Entity(Oss330(1));
    if (c.text) {
      EXPECT_EQ(g->GetCellSetPri(1, 2), c.text);
      // The reply does carry figures, yet a CPU in one of these states must show none of them in
      // either value set.
      EXPECT_EQ(g->GetCellSetPri(3, 2), "");
      EXPECT_EQ(g->GetCellSetSec(3, 2), "");
      EXPECT_FALSE(g->GetHintCell(g->OrigCol(1), 2).isEmpty());
      EXPECT_EQ(g->CurrentCol(), 0);
      EXPECT_EQ(g->CurrentRow(), 1);
    } else {
      EXPECT_NE(g->GetCellSetPri(3, 2), "");
      EXPECT_TRUE(g->GetHintCell(g->OrigCol(1), 2).isEmpty());
    }
    EXPECT_EQ(g->GetFontCellOrig(1, 2).color, c.font) << c.state;
    EXPECT_EQ(g->GetColorCell(g->OrigCol(1), 2), c.back) << c.state;
  }
  EXPECT_TRUE(g->GetHintCell(g->OrigCol(1), 2).isEmpty());
}

TEST(OssCharts, TheMapHoldsEveryPairOfTheSelectedFigure) {
  OssRig r;
  for (int c = 0; c < 4; ++c) r.s.Std.Process_OSSCpu_Entity(Oss330(c));
  const char* buttons[7] = {"OC_SpeedButton_ProxyRead",  "OC_SpeedButton_ProxyWrite", "OC_SpeedButton_ReadByte",
                            "OC_SpeedButton_WriteByte",  "OC_SpeedButton_SelectRcvd", "OC_SpeedButton_SelectSent",
                            "OC_SpeedButton_SelectReady"};
  for (int k = 0; k < 7; ++k) {
    QAbstractButton* b = r.Button(buttons[k]);
    ASSERT_NE(b, nullptr) << buttons[k];
    // The click chooses figure k and draws the map straight away, even though the current page is
    // not CPU Charts.
    b->click();
    EXPECT_EQ(r.oss->VisibleChart(), 0);
    for (int b2 = 0; b2 < 16; ++b2) {
      // A series is the CPU that sent the reply, and its 16 values are the pipe entries 0 to 15.
      // Entry 16 is left out, as it holds the remote figures.
      const QStringList v = r.Prop(r.oss->OC_Chart_OSS3D, QString("Series_OSS%1").arg(b2, 2, 10, QChar('0')));
      ASSERT_EQ(v.size(), 16);
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(v[i].toLongLong(), b2 < 4 ? b2 * 1000 + i * 10 + k : 0) << k << " " << b2 << " " << i;
    }
  }
  EXPECT_EQ(r.oss->OC_Chart_OSS3D->property("kavoTitle").toString(), "CPU-CPU OSS Pipe Server Select Ready Received");
  // The series objects hold the same rows; the flat map says it is flat.
  TKavo3DSeries* s3 = r.oss->OC_Chart_OSS3D->findChild<TKavo3DSeries*>("Series_OSS03");
  ASSERT_NE(s3, nullptr);
  // The eighth value of CPU 3 for the last button, k = 6: 3 * 1000 + 7 * 10 + 6 = 3076.
  EXPECT_EQ(s3->property("values").toString().section(',', 7, 7), "3076");
  EXPECT_EQ(s3->property("color").toString(), UT_ColorToQColor(r.s.Std.Cpu_Colors[3]).name());
  auto* note = r.oss->OC_Chart_OSS3D->findChild<QLabel*>("OC_Chart_OSS3D_FlatNote");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), kKavoChart3DFlatNote);
}

// Off the CPU Charts page a reply's bars wait: the page's showing or a read
// through the hook draws them.
TEST(OssCharts, ARepliesBarsWaitForThePageOrTheHook) {
  for (const bool hook : {false, true}) {
    OssRig r;
    r.s.Std.Process_OSSCpu_Entity(Oss330(1));
    // The stored figure is 1020.75, but the series still has its zero because nothing has drawn it
    // yet. No button was pressed, so figure 0 is the one selected.
    EXPECT_EQ(r.Prop(r.oss->OC_Chart_OSS3D, "Series_OSS01")[2], "0") << hook;
    if (hook) {
      r.oss->Settle();
    } else {
      r.current = 55;
      // Enter reports that the page is being shown, and this draws the waiting bars; the hook has
      // to name the same page for the replies that follow.
      r.oss->Enter(55);
    }
    EXPECT_EQ(r.Prop(r.oss->OC_Chart_OSS3D, "Series_OSS01")[2], "1020") << hook;
    // On the page, a reply draws at once.
    r.current = 55;
    r.s.Std.Process_OSSCpu_Entity(Oss330(2));
    EXPECT_EQ(r.Prop(r.oss->OC_Chart_OSS3D, "Series_OSS02")[2], "2020") << hook;
  }
}

TEST(OssCharts, APressOnACellShowsThePairAndItsValueElseMissed) {
  OssRig r;
  QByteArray rep = Oss330(3);
  // Sets the first figure of entry 7, at 5002, to 25 in place of 3070.75.
  Put(rep, 1908 + 442 * 7, Dec(25, 2));
  r.s.Std.Process_OSSCpu_Entity(rep);
  r.Button("OC_SpeedButton_ProxyRead")->click();
  ASSERT_FALSE(r.oss->OC_Chart_OSS3D->Is3D());
  QCustomPlot* c = r.oss->OC_Chart_OSS3D->Flat();
  // Redrawn at once so that the axes convert to the pixels of the present layout.
  c->replot(QCustomPlot::rpImmediateRefresh);
  // The x axis is the pipe entry and the y axis the CPU that replied, so (7, 3) reads as from CPU
  // 07 to CPU 03. The panel takes the colour of the replying CPU.
  const QPointF cell(c->xAxis->coordToPixel(7), c->yAxis->coordToPixel(3));
  r.oss->OC_Chart_OSS3DMouseDown(Qt::LeftButton, cell);
  EXPECT_TRUE(r.oss->OC_Panel_Hint->isVisible());
  EXPECT_EQ(r.oss->OC_Panel_HintInfo->text(), " From CPU 07 To CPU 03 reported : 25");
  EXPECT_EQ(r.oss->OC_Panel_Hint->property("kavoBack").toString(), UT_ColorToQColor(r.s.Std.Cpu_Colors[3]).name());
  r.oss->OC_Chart_OSS3DMouseUp();
  EXPECT_FALSE(r.oss->OC_Panel_Hint->isVisible());
  // A cell of a CPU that sent nothing has no colour: the press misses.
  r.oss->OC_Chart_OSS3DMouseDown(Qt::LeftButton, QPointF(c->xAxis->coordToPixel(7), c->yAxis->coordToPixel(12)));
  EXPECT_TRUE(r.oss->OC_Panel_Hint->isVisible());
  EXPECT_EQ(r.oss->OC_Panel_HintInfo->text(), "Missed");
  r.oss->OC_Chart_OSS3DMouseUp();
  EXPECT_NE(r.oss->OC_ChartTool3DGetText("25").indexOf("CPU-CPU OSS Pipe Server Proxy Reads from this cpu = 25"), -1);
}

TEST(OssCharts, RemoteAndMiscellaneousBarsAreTheirReplyFields) {
  OssRig r;
  for (int c = 0; c < 4; ++c) r.s.Std.Process_OSSCpu_Entity(Oss330(c));
  // Remote traffic: selector, field (the rated half, truncated).
  const std::pair<const char*, int> remote[] = {
      {"OC_SpeedButton_RemProxyRead", 8980},  {"OC_SpeedButton_RemProxyWrite", 9020},
      {"OC_SpeedButton_RemReadByte", 9060},   {"OC_SpeedButton_RemWriteByte", 9100},
      {"OC_SpeedButton_RemSelectRcvd", 9140}, {"OC_SpeedButton_RemSelectSent", 9180},
      {"OC_SpeedButton_RemSelectReady", 9220}};
  for (const auto& [name, field] : remote) {
    r.Button(name)->click();
    EXPECT_EQ(r.oss->VisibleChart(), 1);
    const QStringList v = r.Prop(r.oss->OC_Chart_OSS2D, "Series_OSSCpuInfo");
    for (int c = 0; c < 16; ++c) {
      // Remote fields are 40 bytes apart from 8980. For CPU 2 the first holds 2 * 1000 + 16 * 10 +
      // 0.75 = 2160.75. CPUs 4 to 15 sent no reply and must show 0.
      const int want = c < 4 ? LB_StrToInt(QString::fromLatin1(r.s.Std.G_CpuData[size_t(c)].Oss_Cpu.mid(field, 20))) : 0;
      EXPECT_EQ(v[c].toInt(), want) << name << " cpu " << c;
    }
  }
  EXPECT_EQ(r.oss->OC_Chart_OSS2D->property("kavoTitle").toString(), "Remote OSS Pipe Server Select Ready Received");
  // Miscellaneous: selector, the field of each series (-1 not used).
  struct Misc {
    const char* name;
    // In the order of Series_OSSMisc1 to 4. A field at 307 + 40 * k is the rated half of pair k,
    // so 667 is pair 9.
    int fields[4];
  };
  const Misc misc[] = {{"OC_SpeedButton_FSDirectWR", {667, 587, 707, 627}},
                       {"OC_SpeedButton_FSCacheWR", {827, 747, 867, 787}},
                       {"OC_SpeedButton_POSIXExtSeg", {-1, 507, -1, 307}},
                       {"OC_SpeedButton_FSCacheBlocks", {-1, 1107, 1027, 947}}};
  for (const Misc& m : misc) {
    ASSERT_NE(r.Button(m.name), nullptr) << m.name;
    r.Button(m.name)->click();
    EXPECT_EQ(r.oss->VisibleChart(), 2);
    for (int k = 0; k < 4; ++k) {
      const QStringList v = r.Prop(r.oss->OC_Chart_Misc, QString("Series_OSSMisc%1").arg(k + 1));
      const QString title = r.oss->OC_Chart_Misc->property(QString("kavoTitleSeries_OSSMisc%1").arg(k + 1).toLatin1()).toString();
      // A series that the selector does not use must have an empty title as well as zero values,
      // or what the previous selector left would remain on the chart.
      EXPECT_EQ(title.isEmpty(), m.fields[k] < 0) << m.name << " " << k;
      for (int c = 0; c < 4; ++c) {
        const int want = m.fields[k] < 0 ? 0
                                         : LB_StrToInt(QString::fromLatin1(r.s.Std.G_CpuData[size_t(c)].Oss_Cpu.mid(m.fields[k], 20)));
        EXPECT_EQ(v[c].toInt(), want) << m.name << " series " << k + 1 << " cpu " << c;
      }
    }
  }
  // A spare button shows the chart and changes nothing on it.
  const QStringList before = r.Prop(r.oss->OC_Chart_Misc, "Series_OSSMisc2");
  r.Button("OC_SpeedButton_20")->click();
  EXPECT_EQ(r.oss->VisibleChart(), 2);
  EXPECT_EQ(r.Prop(r.oss->OC_Chart_Misc, "Series_OSSMisc2"), before);
}

TEST(OssCharts, NotNumbersOrNegativeAreZero) {
  OssRig r;
  QByteArray rep = Oss330(1);
  // The text is exactly 20 characters, so it fills the rated half and leaves the raw count at 9000
  // alone.
  Put(rep, 8980, QByteArray("   not a number     "));
  Put(rep, 667, Dec(-40, 2));
  // The first figure of entry 2, which is the third value of Series_OSS01.
  Put(rep, 1908 + 442 * 2, Dec(-5, 2));
  r.s.Std.Process_OSSCpu_Entity(rep);
  r.Button("OC_SpeedButton_RemProxyRead")->click();
  EXPECT_EQ(r.Prop(r.oss->OC_Chart_OSS2D, "Series_OSSCpuInfo")[1], "0");
  r.Button("OC_SpeedButton_FSDirectWR")->click();
  EXPECT_EQ(r.Prop(r.oss->OC_Chart_Misc, "Series_OSSMisc1")[1], "0");
  r.Button("OC_SpeedButton_ProxyRead")->click();
  EXPECT_EQ(r.Prop(r.oss->OC_Chart_OSS3D, "Series_OSS01")[2], "0");
}

TEST(OssCharts, ACpuThatGoesDownShowsZeroOnEveryChartAndComesBack) {
  OssRig r;
  for (int c = 0; c < 4; ++c) r.s.Std.Process_OSSCpu_Entity(Oss330(c));
  // Presses one selector of each chart before reading it, so the values are those drawn for the
  // present state. The last press leaves the Miscellaneous chart visible.
  auto values = [&](int cpu) {
    r.Button("OC_SpeedButton_ProxyRead")->click();
    QStringList map = r.Prop(r.oss->OC_Chart_OSS3D, QString("Series_OSS%1").arg(cpu, 2, 10, QChar('0')));
    r.Button("OC_SpeedButton_RemProxyRead")->click();
    QString rem = r.Prop(r.oss->OC_Chart_OSS2D, "Series_OSSCpuInfo")[cpu];
    r.Button("OC_SpeedButton_FSDirectWR")->click();
    QString misc = r.Prop(r.oss->OC_Chart_Misc, "Series_OSSMisc1")[cpu];
    return std::make_tuple(map, rem, misc);
  };
  // The state alone is not the whole step: Clear_No_Cpu has to follow it before the charts are
  // read.
  r.s.Std.G_CpuData[2].State = 2;
  r.s.Std.Clear_No_Cpu();
  auto [map, rem, misc] = values(2);
  for (const QString& v : map) EXPECT_EQ(v, "0");
  EXPECT_EQ(rem, "0");
  EXPECT_EQ(misc, "0");
  // A reply that still arrives in state 2 must not bring the figures back; row 3, CPU 2, keeps its
  // state text. After the return to state 1 it takes a new reply to show them.
  r.s.Std.Process_OSSCpu_Entity(Oss330(2));
  EXPECT_EQ(r.OC()->GetCellSetPri(1, 3), "DOWN");
  r.s.Std.G_CpuData[2].State = 1;
  r.s.Std.Process_OSSCpu_Entity(Oss330(2));
  auto [map2, rem2, misc2] = values(2);
  // Entry 5 of CPU 2 for the first figure: 2 * 1000 + 5 * 10 = 2050.
  EXPECT_EQ(map2[5], "2050");
  EXPECT_NE(rem2, "0");
  EXPECT_NE(misc2, "0");
}

TEST(OssNameServers, RequestAndAnAnswerOfSeveralRecords) {
  OssRig r;
  r.current = 54;
  r.oss->Request_ON();
  ASSERT_EQ(r.sent.size(), 1);
  const QByteArray q = r.sent[0];
  // The request is 314 bytes: its body from 200 to 312 is blank here, and '<' closes it at 313.
  EXPECT_EQ(q.size(), 314);
  EXPECT_EQ(kavo::NumFieldOr(q, kavo::kHdrSubMsgNbr, 6, -1), 328);
  EXPECT_EQ(q[313], '<');
  EXPECT_EQ(q.mid(200, 113).trimmed(), QByteArray());
  // Five records and the last block (whose data are not shown).
  const char* names[5] = {"$ZPNS", "$ZPNS1", "$ZPNS2", "$ZPNS3", "$ZPNS4"};
  for (int i = 0; i < 5; ++i) r.oss->Process_ON(Ns328(i == 0, false, names[i], i, 300 + i, 10 * i));
  QByteArray last = Ns328(false, true);
  // A name is put into the closing block to show that it adds no row: the grid must have the
  // header and five names, 6 rows.
  Put(last, 318, "$LAST   ");
  r.oss->Process_ON(last);
  TKavoGrid* g = r.ON();
  ASSERT_EQ(g->RowCount(), 6);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(g->GetCellSetPri(0, i + 1).trimmed(), names[i]);
    EXPECT_EQ(g->GetCellSetPri(1, i + 1), QString("%1,%2").arg(i).arg(300 + i));
    EXPECT_EQ(g->GetCellSetPri(2, i + 1), KavoGridFormatCell(g, 3, "", QString::number(10 * i + 0.5, 'f', 2)));
    // Column 3 shows pair 3. The base of record i is 10 * i, so its raw count is 100 * i + 3, or
    // 403 for the last one.
    EXPECT_EQ(g->GetCellSetSec(3, i + 1), KavoGridFormatCell(g, 4, "", QString::number(100 * i + 3)));
  }
  // A new answer starts the list again; an error block changes nothing.
  r.oss->Process_ON(Ns328(true, false, "$ONE", 1, 9));
  r.oss->Process_ON(Ns328(false, true));
  EXPECT_EQ(g->RowCount(), 2);
  QByteArray error = Ns328(true, false, "$ERR", 1, 9);
  error[44] = '2';
  r.oss->Process_ON(error);
  // The closing block after the refused one must not end a new, empty answer either: $ONE stays in
  // the list.
  r.oss->Process_ON(Ns328(false, true));
  EXPECT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->GetCellSetPri(0, 1).trimmed(), "$ONE");
}

// Off their pages the name servers' answer waits: Name Servers, their
// charts (54, 56) or a read through the hook (0) fill the grid with it.
TEST(OssNameServers, AnAnswerOffTheirPagesWaitsForTheirPages) {
  for (const int page : {54, 56, 0}) {
    OssRig r;
    r.oss->Process_ON(Ns328(true, false, "$ONE", 1, 9));
    r.oss->Process_ON(Ns328(false, true));
    // A second answer arrives while the first is still waiting. It must replace it, so $ONE is not
    // among the rows shown later.
    r.oss->Process_ON(Ns328(true, false, "$TWO", 1, 9));
    r.oss->Process_ON(Ns328(false, false, "$THREE", 2, 9));
    r.oss->Process_ON(Ns328(false, true));
    TKavoGrid* g = r.ON();
    EXPECT_EQ(g->GetCellSetPri(0, 1).trimmed(), "") << page;
    if (page == 0) {
      r.oss->Settle();
    } else {
      r.current = page;
      r.oss->Enter(page);
    }
    ASSERT_EQ(g->RowCount(), 3) << page;
    EXPECT_EQ(g->GetCellSetPri(0, 1).trimmed(), "$TWO") << page;
    EXPECT_EQ(g->GetCellSetPri(0, 2).trimmed(), "$THREE") << page;
    // Shown once, the answer is not filled again.
    g->SetRowCount(2);
    // The grid was cut to 2 rows by hand as a mark: filling it again would bring back 3.
    r.oss->Display_ON_KavoGrid();
    EXPECT_EQ(g->RowCount(), 2) << page;
  }
}

TEST(OssNameServers, ALeftClickOnANameOpensItsProcessDetail) {
  OssRig r;
  r.current = 54;
  r.oss->Process_ON(Ns328(true, false, "$ZPNS", 1, 77));
  r.oss->Process_ON(Ns328(false, false, "$ZPN<b>", 2, 78));
  r.oss->Process_ON(Ns328(false, true));
  TFrKavoGrid* f = r.views->Frame("ON");
  f->resize(800, 400);
  f->show();
  const QPoint name = OssRig::PointOf(f, 0, 1), other = OssRig::PointOf(f, 2, 1);
  // PointOf gives -1 when the cell is not found, and the mouse checks below would then mean
  // nothing.
  ASSERT_GE(name.x(), 0);
  r.oss->ON_KavoGridGridMouseMove(f, name.x(), name.y());
  EXPECT_EQ(f->Grid->viewport()->property("KavoCursor").toInt(), 6);
  EXPECT_EQ(f->Grid->GetHintCell(0, 1), "Name Server $ZPNS\r\n\r\nLeft-click to display Process Detail for this Name Server");
  r.oss->ON_KavoGridGridMouseMove(f, other.x(), other.y());
  EXPECT_EQ(f->Grid->viewport()->property("KavoCursor").toInt(), 0);
  // A right click on the name and a left click on another column must both do nothing; it takes
  // the left button and the name column together.
  r.oss->ON_KavoGridGridMouseDown(f, Qt::RightButton, name.x(), name.y());
  r.oss->ON_KavoGridGridMouseDown(f, Qt::LeftButton, other.x(), other.y());
  EXPECT_TRUE(r.calls.isEmpty());
  r.oss->ON_KavoGridGridMouseDown(f, Qt::LeftButton, name.x(), name.y());
  EXPECT_EQ(r.calls, QStringList{"Switch_Page_to_MP:$ZPNS"});
}

TEST(OssNameServerCharts, EachButtonDrawsTheGridsColumnsInTheGridsOrder) {
  OssRig r;
  r.current = 56;
  // CPU busy rated: 30.5, 80.5, 10.5 (base 30, 80, 10).
  r.oss->Process_ON(Ns328(true, false, "$NSA", 0, 1, 30));
  r.oss->Process_ON(Ns328(false, false, "$NSB", 1, 2, 80));
  r.oss->Process_ON(Ns328(false, false, "$NSC", 2, 3, 10));
  r.oss->Process_ON(Ns328(false, true));
  TFrKavoGrid* f = r.views->Frame("ON");
  // Sorted by column 2, the grid's order becomes $NSB, $NSA, $NSC, which differs from the order of
  // arrival. The chart has to follow the grid.
  f->SortDescending(2);
  r.OcnButton("OCN_SpeedButton_CPUBusy")->click();
  QCustomPlot* c = r.oss->OCN_Chart_Misc;
  EXPECT_EQ(c->property("kavoLabels").toString(), "$NSB,$NSA,$NSC");
  // The halves are dropped: 80.5, 30.5 and 10.5 are drawn as 80, 30 and 10. This button uses the
  // second series alone, so the first is empty and there is no legend.
  EXPECT_EQ(c->property("kavoSeries_OCN_2").toString(), "80,30,10");
  EXPECT_EQ(c->property("kavoSeries_OCN_1").toString(), "");
  EXPECT_EQ(c->property("kavoAxisMax").toDouble(), 100);
  EXPECT_FALSE(c->property("kavoLegend").toBool());
  EXPECT_EQ(r.oss->OCN_RzPanel_Sorted->text(), "Chart is sorted by the CPU Busy Pct Column on the Name Server screen");
  // Column k of the kind gives rated value base + (k - 2) + 0.5, rounded.
  struct Case {
    const char* button;
    // The grid columns behind series OCN_1 to OCN_3; -1 means the series is not used and its
    // property must be empty.
    int cols[3];
  };
  const Case cases[] = {{"OCN_SpeedButton_INodeCacheSize", {7, -1, 6}},
                        {"OCN_SpeedButton_LinkCacheSize", {12, -1, 11}},
                        {"OCN_SpeedButton_SemaphoreWaits", {16, 17, 18}},
                        {"OCN_SpeedButton_PipeServerMessages", {23, 24, 25}},
                        {"OCN_SpeedButton_NameResolution", {4, 5, 3}},
                        {"OCN_SpeedButton_INodeCacheActivity", {10, 9, 8}},
                        {"OCN_SpeedButton_LinkCacheActivity", {15, 14, 13}},
                        {"OCN_SpeedButton_DP2Messages", {20, 21, 22}},
                        {"OCN_SpeedButton_LocalServerMessages", {26, 27, 28}}};
  TKavoGrid* g = f->Grid;
  for (const Case& k : cases) {
    ASSERT_NE(r.OcnButton(k.button), nullptr) << k.button;
    r.OcnButton(k.button)->click();
    EXPECT_TRUE(c->property("kavoLegend").toBool());
    for (int s = 0; s < 3; ++s) {
      // Built from the grid's cells row by row, so both the values and the sorted order are
      // compared. For an unused series the list stays empty and joins to an empty text.
      QStringList want;
      if (k.cols[s] >= 0)
        for (int row = 1; row < g->RowCount(); ++row)
          want << QString::number(LB_StrCommaToInt(g->GetCellSetPri(k.cols[s], row), 100));
      EXPECT_EQ(c->property(QString("kavoSeries_OCN_%1").arg(s + 1).toLatin1()).toString(), want.join(','))
          << k.button << " " << s;
    }
  }
  EXPECT_NE(r.oss->OCN_MarksTipToolGetText("$NSA 30").indexOf("Name Server $NSA = 30"), -1);
  // A picture of the chart for people (KAVO_SCREENSHOT_DIR).
  if (const QString d = qEnvironmentVariable("KAVO_SCREENSHOT_DIR"); !d.isEmpty()) {
    // Runs only when the variable names a folder. CPU Busy is pressed again because the loop above
    // left the chart on its last button.
    r.OcnButton("OCN_SpeedButton_CPUBusy")->click();
    r.oss->OCN_Page->resize(900, 560);
    r.oss->OCN_Page->show();
    r.oss->OCN_Chart_Misc->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(r.oss->OCN_Page->grab().save(d + "/oss-name-server-charts.png"));
  }
}

TEST(OssClear, AChangeOfSystemResetsCpuInfoAndEmptiesTheNameServers) {
  OssRig r;
  for (int c = 0; c < 4; ++c) r.s.Std.Process_OSSCpu_Entity(Oss330(c));
  // The page is still 53, so this answer is waiting and not yet in the grid when Clear is called;
  // ON_Count must be 0 afterwards all the same.
  r.oss->Process_ON(Ns328(true, false, "$ZPNS", 1, 77));
  r.oss->Process_ON(Ns328(false, true));
  r.oss->Clear("OC", {});
  r.oss->Clear("ON", {});
  TKavoGrid* g = r.OC();
  ASSERT_EQ(g->RowCount(), 17);
  for (int row = 1; row < 17; ++row) {
    EXPECT_EQ(g->GetCellSetPri(0, row), QString::number(row - 1));
    EXPECT_EQ(g->GetCellSetPri(1, row), "");
    // The replies had hidden the rows of CPUs 4 to 15. Clearing must show all sixteen again,
    // numbered but without figures.
    EXPECT_FALSE(g->RowIsHidden(row));
  }
  EXPECT_TRUE(r.oss->OC_CheckBox_Rated->isChecked());
  // An empty name server grid keeps 2 rows, the header and one blank row, so the row count cannot
  // tell it from a list of one name; ON_Count can.
  EXPECT_EQ(r.ON()->RowCount(), 2);
  EXPECT_EQ(r.ON()->GetCellSetPri(0, 1), "");
  EXPECT_EQ(r.oss->ON_Count(), 0);
}
