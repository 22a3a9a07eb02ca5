// The grid-kind engine: one implementation of the kinds' routines for every
// kind row (kavo_kinds.h): _Create (the frame on first use), _Init (handlers,
// options, columns), the grid-mode and dataset-mode save and the row
// decoders, and the main window's row-load handlers, which bind a kind's
// frame to its decoder.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "client/grid/kavo_frame.h"
#include "client/views/kavo_kinds.h"

class QComboBox;
class TKavoIni;

// The export prefix character of the configuration screen's box: the hard
// space, "_" for its second item, else the box's text as typed.
QString KavoGridGetExportTDFChar(const QComboBox* box);

// What the engine takes from the main window.
struct KavoViewEnv {
  QWidget* Owner = nullptr;                                 // owns the frames
  std::function<QWidget*(const QString& sheet)> Sheet;      // a tab sheet by name
  std::function<void(int top, int height)> ShowFirstUsePanel;
  std::function<void(QWidget* frame)> RegisterResizer;
  std::function<QString()> SystemName, ExportPath, ExportChar;
  std::function<void(const QString& kind)> ClearScreen;     // the screen's clear routine
  TKavoIni* Ini = nullptr;
  bool* isChanging = nullptr;
};

class TKavoViews {
 public:
  explicit TKavoViews(KavoViewEnv env);

  KavoViewEnv Env;

  // The kind's frame, made on first use; null when the kind has no row.
  TFrKavoGrid* UT_KavoGrid_Create(const QString& kind);
  // Defines the grid of a frame from its kind row (the frame's name picks
  // the variant). Throws EConfigException when a handler is missing.
  void UT_KavoGrid_Init(TFrKavoGrid* frame, const KavoKindRow& kind);
  // The design-time kinds, once at start-up.
  void Init_Grids();
  TFrKavoGrid* Frame(const QString& kind) const;

  // One reply record stored for the kind of the frame.
  void UT_KavoGrid_SaveRecord(TFrKavoGrid* frame, const QByteArray& rec);
  // Grid mode: decodes record rec into row; dataset mode: record number recNo.
  bool UT_KavoGrid_LoadRow_Grid(const KavoKindRow& decoder, TFrKavoGrid* frame, int row, const QByteArray& rec);
  bool UT_KavoGrid_LoadRow_Dataset(const KavoKindRow& decoder, TFrKavoGrid* frame, int row, int recNo);

  // The main window's KavoGrid_<X>_LoadRow of a kind (by the kind in its
  // handler's name): the frame of the handler's own kind, the decoder of the
  // table row, the record or the record number. False when the handler, its
  // frame or its decoder's kind is missing.
  bool KavoGrid_LoadRow(const QString& handlerKind, int row, const QByteArray& rec, int recLen);
  // Told of every handler call that reached a decoder (decoder, frame name).
  std::function<void(const QString& decoder, const QString& frame)> OnDecoderCall;

  // The stored records of a grid-mode kind.
  int Rec_Count(const QString& kind) const;
  QByteArray Rec(const QString& kind, int index) const;
  void Rec_Clear(const QString& kind);

  // A field of a record as the column shows it (before the cell format).
  static QString FieldText(const KavoColumnRow& c, const QByteArray& rec, bool secondary = false);

 private:
  struct Records {
    int Size = 0, Count = 0, Step = 100;
    QByteArray Data;  // Count records of Size bytes, room for more
  };
  // A dataset kind's column texts and the fields of the frame's row dataset
  // they go to, looked up once for the dataset's fields as they stand.
  struct DatasetField {
    int Column = 0;  // index into the kind's column rows
    int Field = 0;   // index into the dataset's fields
    bool Secondary = false;
  };
  struct DatasetFields {
    quint64 Layout = 0;
    const KavoKindRow* Kind = nullptr;
    const KavoColumnRow* Columns = nullptr;
    std::vector<DatasetField> Fields;
  };
  const std::vector<DatasetField>& DatasetFieldsOf(TFrKavoGrid* frame, const KavoKindRow& kind);
  QHash<const TFrKavoGrid*, DatasetFields> dataset_fields_;
  QHash<QString, QPointer<TFrKavoGrid>> frames_;
  QHash<QString, Records> records_;
  bool own_changing_ = false;
};
