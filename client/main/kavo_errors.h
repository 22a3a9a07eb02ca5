// The error lookup of the configuration screen's "Error Lookup" tab: the CER
// grid filled from the shipped error table ErrorCodes.kav (program folder)
// and the user's own entries in CustErrors.kav (data folder), the lookup by
// error number or keyword, and the user entries' Update/Add and Delete.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <functional>

class TForm_KAVO;
class TFrKavoGrid;

class TKavoErrorLookup : public QObject {
  Q_OBJECT
 public:
  explicit TKavoErrorLookup(TForm_KAVO& form);

  // The CER frame has just been made: sorted on column 1, then loaded.
  void CER_Created(TFrKavoGrid* frame);

  void UT_Load_CER_from_File();
  void Set_Width_CER();
  void CER_RzButton_Get_ErrorsClick();
  void CER_RzButton_All_ErrorsClick();
  void CER_RzButton_ClearClick();
  void CER_RzButton_UpdateClick();
  void CER_RzButton_DeleteClick();
  void CER_RzEdit_ErrorChange();
  void CER_RzEdit_SystemTextChange();
  // Enter in the error edit: the lookup when "Show Error" is enabled (the key is swallowed).
  bool CER_RzEdit_ErrorKeyPress(int key);
  void CER_KavoGridGridMouseDown(Qt::MouseButton button, int x, int y);
  void CER_KavoGridGridMouseMove(int x, int y);

  // A numeric key as the grid keeps it: padded on the left to at least ten
  // characters (never cut), then a blank. Other keys unchanged.
  static QString ErrorKey(const QString& key);
  QString ExeFile() const;
  QString UserFile() const;

  TFrKavoGrid* CER = nullptr;
  QLineEdit *CER_RzEdit_Error = nullptr, *CER_RzEdit_System = nullptr, *CER_RzEdit_Text = nullptr;
  QPushButton *CER_RzButton_Get_Errors = nullptr, *CER_RzButton_All_Errors = nullptr, *CER_RzButton_Update = nullptr,
              *CER_RzButton_Delete = nullptr, *CER_RzButton_Clear = nullptr;
  QLabel* CER_RzPanel_Loading = nullptr;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void S_Load_CER_Row(const QString& line);
  int DataRows() const;
  // Every user row whose key and system match the edits (case ignored).
  QList<int> MatchingUserRows() const;
  // CustErrors.kav again from the grid's user rows (replaced whole); false
  // when it could not be written (the file error has been shown).
  bool Write_CustErrors();
  void SetSortType(unsigned char type);
  TForm_KAVO& form_;
};
