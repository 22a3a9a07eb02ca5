// Desktop stand-ins of the FTP screen: the launcher that starts a program
// with one file argument (QProcess, never a shell) and tells its end or its
// start error, the sounds (a WAV file through the host's player program, or
// a beep), and the Yes/No question with an answer provider tests replace.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

class TKavoLauncher : public QObject {
  Q_OBJECT
 public:
  explicit TKavoLauncher(QObject* parent = nullptr);
  ~TKavoLauncher() override;
  QString FileName;    // the program
  QString Parameters;  // its one argument
  int Tag = 0;
  // Starts the program; Finished when it has ended, Error when it could not start.
  void Launch();
  bool Running() const;
 signals:
  void Finished();
  void Error(const QString& text);

 private:
  QPointer<QProcess> proc_;
};

// The editor of the FTP screen when none is set: $VISUAL, then $EDITOR
// (each one program, run with the file as its argument), then xdg-open.
QString KavoFtpDefaultEditor();

// Plays a sound setting: empty or "BEEP" (any case) beeps; anything else is
// a WAV file played without waiting by the host's player (paplay, aplay,
// pw-play), a beep when there is none or the file is missing. On the
// offscreen platform nothing sounds: the play is recorded instead.
void KavoPlaySound(const QString& setting);
// What the offscreen plays recorded ("BEEP" or the WAV path), oldest first.
QStringList& KavoSoundsPlayed();

// A Yes/No question (caption, text); true for Yes. The provider answers it:
// a message box by default, a test's own answers when set.
using KavoAskProvider = std::function<bool(const QString& caption, const QString& text)>;
void KavoSetAskProvider(KavoAskProvider provider);
bool KavoAskYesNo(const QString& caption, const QString& text);
