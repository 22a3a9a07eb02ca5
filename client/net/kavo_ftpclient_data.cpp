// TKavoFTPClient's data side: the listening data socket and the accepted
// data connection, the listings of both file systems and the transfers.
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <cmath>

#include "client/net/kavo_ftpclient.h"
#include "client/net/kavo_ftpclient_parts.h"

using kavo_ftp_parts::First;
using kavo_ftp_parts::kBlock;
using kavo_ftp_parts::kSendWindow;
using kavo_ftp_parts::Num;

// ------------------------------------------------------------ data connections

void TKavoFTPClient::GetListenSocket(std::function<void(bool)> k) {
  // Runs before the new listener is made, because listener_ and data_ describe one transfer at a
  // time.
  CloseData();
  auto fail = [this, k](int err) {
    CloseData();
    SetInfo("~>Error " + QString::number(err) + " : data socket not connected");
    Beeps();
    k(false);
  };
  if (!Connected()) return fail(int(QAbstractSocket::NetworkError));
  bool v4 = false;
  // PORT has room for four address bytes only, so a control connection whose local end has no IPv4
  // form stops here with an unsupported-operation error.
  const quint32 local = ctl_->localAddress().toIPv4Address(&v4);
  if (!v4) return fail(int(QAbstractSocket::UnsupportedSocketOperationError));
  listener_ = new QTcpServer(this);
  listener_->setMaxPendingConnections(1);
  // Port 0 lets the system pick a free port. serverPort() is meaningful only once listen() has
  // succeeded, which is why the command text is built afterwards.
  if (!listener_->listen(QHostAddress(local), 0)) return fail(int(listener_->serverError()));
  const quint16 port = listener_->serverPort();
  const QString cmd = QString("PORT %1,%2,%3,%4,%5,%6")
                          .arg(local >> 24)
                          .arg((local >> 16) & 255)
                          .arg((local >> 8) & 255)
                          .arg(local & 255)
                          .arg(port >> 8)
                          .arg(port & 255);
  SetInfo(">" + cmd);
  SendCommand(cmd, [this, k, fail](bool sent) {
    if (!sent) return fail(int(QAbstractSocket::RemoteHostClosedError));
    ReadReply([this, k](const QStringList& r) {
      for (const QString& l : r) SetInfo("--->" + l);
      k(true);
    });
  });
}

// Gives k the data connection that answers an earlier GetListenSocket, or null when there is no
// listener. The server may connect before its reply to the transfer command has been read, so the
// queue is tried once directly and then again on each newConnection signal.
void TKavoFTPClient::AcceptSocket(KS k) {
  if (!listener_) return k(nullptr);
  const QHostAddress peer = ctl_ ? ctl_->peerAddress() : QHostAddress();
  const quint64 g = generation_;
  // Held in a shared pointer because the signal handler below runs after this method has returned.
  auto take = std::make_shared<std::function<bool()>>();
  *take = [this, peer, k]() -> bool {
    while (listener_ && listener_->hasPendingConnections()) {
      QTcpSocket* c = listener_->nextPendingConnection();
      // Only the control connection's peer may connect, once per transfer.
      if (c->peerAddress().toIPv4Address() != peer.toIPv4Address()) {
        SetInfo("~>Error a data connection from " + c->peerAddress().toString() + " refused");
        c->abort();
        c->deleteLater();
        continue;
      }
      // The listener is the accepted socket's parent. Without this call the socket would be
      // destroyed together with the listener.
      c->setParent(this);
      listener_->close();
      listener_->deleteLater();
      // listener_ is cleared and data_ set before k runs, so k already finds the members in the
      // state that belongs to a running transfer.
      listener_ = nullptr;
      data_ = c;
      k(c);
      return true;
    }
    return false;
  };
  if ((*take)()) return;
  StartWait();
  connect(listener_, &QTcpServer::newConnection, this, [this, g, take] {
    // A changed generation_ means this wait belongs to a transfer that is over; its late signal
    // must not touch the listener of a newer one.
    if (g != generation_) return;
    StartWait();
    (*take)();
  });
}

// Passes control to k whatever the reply was, an empty one included. Callers use it to take one
// reply off the control connection before they go on or report failure.
void TKavoFTPClient::ReadOneMoreAndLog(K k) {
  ReadReply([this, k](const QStringList& r) {
    for (const QString& l : r) SetInfo("--->" + l);
    k();
  });
}

// ------------------------------------------------------------ listings

void TKavoFTPClient::cmdLIST(const QString& dir, std::function<void(const QString&)> k) {
  // 1.
  Drain();
  // Only one listing may run, since ListText and the file lists are shared. A second call gets an
  // empty text at once and leaves the running one alone.
  if (listing_) return k(QString());
  listing_ = true;
  // Both flags outlive this call in the callbacks: extra asks finish for one more reply before the
  // completion reply, ok records that the server accepted LIST.
  auto extra = std::make_shared<int>(0);
  auto ok = std::make_shared<bool>(false);
  // 5, 6.
  auto finish = [this, dir, k, extra, ok] {
    auto completion = [this, dir, k, ok] {
      ReadReply([this, dir, k, ok](const QStringList& r) {
        for (const QString& l : r) SetInfo("--->" + l);
        CloseData();
        auto end = [this, k] {
          // Lowered only here on the normal path, after the completion reply and a possible change
          // of directory, so no second listing can slip in between.
          listing_ = false;
          k(ListText);
        };
        // After an accepted listing of another directory the server's current directory is made to
        // follow. The CWD result is ignored: the listing is delivered either way.
        if (!closed_ && *ok && !dir.isEmpty() && CurrentDir != dir) return cmdCWD(dir, [end](bool) { end(); });
        end();
      });
    };
    // An unsent command or an empty first reply leaves the dialogue one reply behind, so that
    // reply is read and logged first.
    if (*extra > 0) return ReadOneMoreAndLog(completion);
    completion();
  };
  // 2.
  GetListenSocket([this, dir, k, extra, ok, finish](bool listening) {
    if (!listening) {
      listing_ = false;
      return k(QString());
    }
    // 3.
    cmdTYPE('A', [this, dir, k, extra, ok, finish](bool) {
      SendCommand("LIST " + dir, [this, dir, k, extra, ok, finish](bool sent) {
        if (!sent) {
          *extra = 1;
          return finish();
        }
        SetInfo(">LIST " + dir);
        ReadReply([this, k, extra, ok, finish](const QStringList& r) {
          // Judges the reply to LIST. It is a closure of its own because it may get either the
          // first reply or the second one, read when the first was empty.
          auto go = [this, k, extra, ok, finish](const QStringList& r2) {
            if (r2.isEmpty()) SetInfo("--->");
            for (const QString& l : r2) SetInfo("--->" + l);
            if (r2.isEmpty()) {
              *extra = 1;
              return finish();
            }
            // The last line's first digit decides: "150 ..." gives '1' and goes on to the data
            // connection, "550 ..." gives '5' and is a refusal.
            const QChar c = First(r2.last());
            if (c != '1' && c != '2') {
              // Refused: no data connection comes, and no completion reply.
              CloseData();
              listing_ = false;
              // Both lists go, whichever file system was asked for, so entries of an earlier
              // listing can't be taken for the answer to this one.
              ClearListFilesNSK();
              ClearListFilesOSS();
              return k(QString());
            }
            *ok = true;
            // 4.
            AcceptSocket([this, finish](QTcpSocket* data) {
              if (!data) return finish();
              GetList(data, finish);
            });
          };
          if (r.isEmpty() && !closed_) return ReadReply(go);
          go(r);
        });
      });
    });
  });
}

// Collects the listing in ListText until the server closes the data connection, then splits it
// into the list for the current file system. k takes no result; after a socket error it runs with
// that list left empty.
void TKavoFTPClient::GetList(QTcpSocket* data, K k) {
  if (guardian_) ClearListFilesNSK();
  else ClearListFilesOSS();
  const quint64 g = generation_;
  // The receiver of the three connections below. They end when it is deleted, independently of the
  // socket's own lifetime.
  auto* ctx = new QObject(this);
  auto pull = [this, data] {
    QByteArray piece = data->readAll();
    // Each piece counts up to its first NUL.
    const qsizetype nul = piece.indexOf('\0');
    if (nul >= 0) piece.truncate(nul);
    ListText += QString::fromUtf8(piece);
  };
  // over makes end run once, although an error and the disconnect that follows it can both call
  // it. failed keeps a broken listing from being parsed.
  auto failed = std::make_shared<bool>(false), over = std::make_shared<bool>(false);
  auto end = [this, g, ctx, data, pull, k, failed, over] {
    if (*over) return;
    *over = true;
    ctx->disconnect();
    ctx->deleteLater();
    // Checked before data or data_ is touched: if the generation has moved on they no longer
    // belong to this listing, and k is not called.
    if (g != generation_) return;
    // Fetches bytes that came in together with the close and have not been read yet.
    if (!*failed) pull();
    data->deleteLater();
    data_ = nullptr;
    if (!*failed) {
      if (guardian_) PutIntoListFilesNSK(ListText);
      else PutIntoListFilesOSS(ListText);
    }
    k();
  };
  connect(data, &QTcpSocket::readyRead, ctx, [this, pull] {
    StartWait();
    pull();
  });
  connect(data, &QTcpSocket::disconnected, ctx, end);
  connect(data, &QTcpSocket::errorOccurred, ctx, [this, g, data, end, failed](QAbstractSocket::SocketError e) {
    if (g != generation_) return;
    // The server marks the end of a listing by closing the connection, so this code is the normal
    // end and not a failure.
    if (e == QAbstractSocket::RemoteHostClosedError) return;  // the disconnect follows
    SetInfo("~>Error (LIST) List of Files");
    Beeps();
    *failed = true;
    // abort() can emit disconnected and so run end at once. failed has to be set before it, or the
    // partial text would be parsed.
    data->abort();
    end();
  });
  pull();
  // Data, and even the close, may have arrived before the signals were connected. Such a
  // connection is finished here, because its disconnected signal will not come again.
  if (data->state() != QAbstractSocket::ConnectedState) end();
  else StartWait();
}

void TKavoFTPClient::ClearListFilesNSK() {
  ListFilesNSK.clear();
  ListFilesNSKHigh = 0;
  CurrentNSK = NSK_Dir_def();
  ListText.clear();
}

void TKavoFTPClient::ClearListFilesOSS() {
  ListFilesOSS.clear();
  ListFilesOSSHigh = 0;
  CurrentOSS = OSS_Dir_def();
  ListText.clear();
}

// Makes entry index the current one, or returns false and leaves CurrentNSK alone. The size test
// is needed besides the High test: after a clear High is 0 while the list is empty, so index 0
// passes the first test.
bool TKavoFTPClient::LoadNSKFileName(int index) {
  if (index > ListFilesNSKHigh || index < 0 || index >= int(ListFilesNSK.size())) return false;
  CurrentNSK = ListFilesNSK[size_t(index)];
  return true;
}

// Keeps the same bounds as LoadNSKFileName, against the OSS list and its own High value.
bool TKavoFTPClient::LoadOSSFileName(int index) {
  if (index > ListFilesOSSHigh || index < 0 || index >= int(ListFilesOSS.size())) return false;
  CurrentOSS = ListFilesOSS[size_t(index)];
  return true;
}

namespace {
// The next line of a listing. A text that no longer shortens (one
// character after the last line break) is the last line, taken whole.
bool NextLine(QString& text, QString& line, bool& whole) {
  whole = false;
  line = getLinefromString(text);
  if (line.isEmpty() && !text.isEmpty()) {
    // The cut no longer shortens the text: one character before a bare
    // line break, or the last character. It is an entry of its own.
    whole = true;
    // Takes one character and drops the break behind it: "x\nab" yields the line "x" and leaves
    // "ab". Each such step shortens the text, so the callers' loops can't get stuck on it.
    line = text.left(1);
    text = text.size() == 1 ? QString() : text.mid(2);
  }
  return true;
}
}  // namespace

// Works on its own copy of the text, which the loop eats up line by line, so ListText stays
// complete for the caller of cmdLIST.
void TKavoFTPClient::PutIntoListFilesNSK(QString text) {
  getLinefromString(text);  // the heading
  ListFilesNSK.clear();
  while (!text.isEmpty()) {
    QString line;
    bool whole = false;
    NextLine(text, line, whole);
    // A line taken whole is a single character, which chop(1) would delete.
    if (!whole) line.chop(1);
    NSK_Dir_def e;
    // Each call takes the next word off line, so the order of these calls is the order of the
    // columns and must not change.
    e.FileName = getWordfromString(line);
    e.FileCode = getWordfromString(line);
    e.Eof = getWordfromString(line);
    e.ModDate = getWordfromString(line);
    e.ModTime = getWordfromString(line);
    e.Owner = getUserfromString(line);
    const QString sec = getWordfromString(line);
    // A quoted value loses its quotes: "\"NUNU\"" becomes NUNU, four characters from position 1.
    // An unquoted one is kept as it is.
    e.Security = sec.startsWith('"') ? sec.mid(1, 4) : sec;
    ListFilesNSK.push_back(e);
  }
  ListFilesNSKHigh = int(ListFilesNSK.size()) - 1;
}

void TKavoFTPClient::PutIntoListFilesOSS(QString text) {
  getLinefromString(text);  // the heading
  ListFilesOSS.clear();
  while (!text.isEmpty()) {
    QString line;
    bool whole = false;
    NextLine(text, line, whole);
    // Such lines are messages and not entries. They are shown to the user and skipped, so they
    // take up no index in the list.
    if (line.contains("total ") || line.contains(" not found")) {
      SetInfo("~>Error OSS File List: " + line);
      continue;
    }
    if (!whole) line.chop(1);
    OSS_Dir_def e;
    e.Attributes = getWordfromString(line);
    getWordfromString(line);  // the link count
    e.Owner = getWordfromString(line);
    e.Group = getWordfromString(line);
    e.Size = getWordfromString(line);
    const QString month = getWordfromString(line);
    const QString day = getWordfromString(line);
    const QString md = month + " " + day;
    const QString when = getWordfromString(line);
    // The third date word is a time or a year. "Mar 5 14:02" gives the date "Mar 5" and the time
    // "14:02"; "Mar 5 2019" becomes the date as a whole and sets no time.
    if (when.contains(':')) {
      e.ModDate = md;
      e.ModTime = when;
    } else {
      e.ModDate = md + " " + when;
    }
    e.FileName = getWordfromString(line);
    ListFilesOSS.push_back(e);
  }
  ListFilesOSSHigh = int(ListFilesOSS.size()) - 1;
}

// ------------------------------------------------------------ transfers

QByteArray TKavoFTPClient::S_ASCII_LineSize(const QByteArray& block) {
  // Only ASCII transfers are split into lines. Other types must pass byte for byte, since an
  // inserted break would damage the file.
  if (DataType != TTxTypes::ASCII) return block;
  QByteArray out;
  // A break adds 3 bytes for about 239, less than 1 in 64, and the final 3 cover a break caused by
  // a count carried over from the previous block.
  out.reserve(block.size() + block.size() / 64 + 3);
  for (char c : block) {
    if (c == '\r' || c == '\n') {
      lineCount_ = 0;
    } else if (++lineCount_ >= 239) {
      // Inserted before the character that reaches the limit. A line of 500 characters is cut
      // before its 239th and 478th character, into pieces of 238, 239 and 23. lineCount_ is a
      // member so that a line running across two blocks is counted on.
      out += "&\r\n";
      lineCount_ = 0;
    }
    out += c;
  }
  return out;
}

QStringList TKavoFTPClient::TransferReport(const QString& name, qint64 bytes, qint64 ms) {
  const QString dot = QString(QChar(0xB7)) + ")";
  const double secs = double(ms) / 1000.0;
  QStringList lines{">File '" + name + "' transmitted OK.", dot + "Time needed = " + Num(secs) + " secs."};
  // Without measurable time the division below would be by zero.
  if (ms <= 0) {
    lines << dot + "Speed = not measured (the transfer took less than a millisecond)";
    return lines;
  }
  const double bps = double(bytes) / secs;
  // A KByte is 1000 bytes here, and both forms keep three decimals. 50000 bytes in 2000 ms give
  // "25 KBytes/sec"; 500 bytes in 3000 ms give "166.667 Bytes/sec".
  if (bps >= 1000) lines << dot + "Speed = " + Num(std::round(bps) / 1000.0) + " KBytes/sec";
  else lines << dot + "Speed = " + Num(std::round(double(bytes) * 1000.0 / secs) / 1000.0) + " Bytes/sec";
  return lines;
}

// Downloads in fixed order: type, listener, local file, RETR, its reply, data connection,
// completion reply. Each early exit closes what was opened so far and ends in k(false).
void TKavoFTPClient::cmdGET(const QString& remote, const QString& local, KB k) {
  SelectXferType([this, remote, local, k](bool) {
    Drain();
    auto clock = std::make_shared<QElapsedTimer>();
    // Started before the listener is set up, so the reported time includes opening the connection
    // and the final reply.
    clock->start();
    GetListenSocket([this, remote, local, k, clock](bool listening) {
      if (!listening) {
        SetInfo("~>ERROR with listen socket");
        return k(false);
      }
      auto file = std::make_shared<QFile>(local);
      // Opened before RETR is sent, so a local path that can't be written ends the download
      // without the server starting to send.
      if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        CloseData();
        SetInfo("~>ERROR (RETR) Getting PC file : " + local);
        return k(false);
      }
      SendCommand("RETR " + remote, [this, remote, local, k, clock, file](bool sent) {
        if (!sent) {
          file->close();
          CloseData();
          SetInfo("~>ERROR (RETR) Getting Tandem file : " + remote);
          return k(false);
        }
        SetInfo(">RETR " + remote);
        ReadReply([this, remote, local, k, clock, file](const QStringList& r) {
          if (closed_ || r.isEmpty()) {
            file->close();
            CloseData();
            return ReadOneMoreAndLog([k] { k(false); });
          }
          for (const QString& l : r) SetInfo("--->" + l);
          const QChar c = First(r.last());
          if (c != '1' && c != '2') {
            file->close();
            CloseData();
            SetInfo("~>ERROR (RETR) Getting Tandem file : " + remote);
            return k(false);
          }
          AcceptSocket([this, remote, local, k, clock, file](QTcpSocket* data) {
            if (!data) {
              file->close();
              return ReadReply([this, k](const QStringList& r2) {
                for (const QString& l : r2) SetInfo("--->" + l);
                SetInfo("~>ERROR with accept socket : " + (r2.isEmpty() ? QString() : r2.last()));
                k(false);
              });
            }
            const quint64 g = generation_;
            auto* ctx = new QObject(this);
            auto failed = std::make_shared<bool>(false);
            auto pull = [data, file, failed] {
              const QByteArray b = data->readAll();
              // A short write only sets the flag and the transfer runs on to its completion reply.
              // The result is then false even if the server reports success.
              if (!b.isEmpty() && file->write(b) != b.size()) *failed = true;
            };
            auto end = [this, g, ctx, data, file, pull, failed, remote, local, clock, k] {
              ctx->disconnect();
              ctx->deleteLater();
              if (g != generation_) return;
              pull();
              const qint64 size = file->size();
              file->close();
              data->deleteLater();
              data_ = nullptr;
              if (closed_) return ReadOneMoreAndLog([k] { k(false); });
              ReadReply([this, remote, local, clock, k, size, failed](const QStringList& r3) {
                if (r3.isEmpty()) return k(false);
                for (const QString& l : r3) SetInfo("--->" + l);
                // Success needs both sides: a completion reply such as "226 ..." and no failed
                // local write.
                if (First(r3.last()) == '2' && !*failed) {
                  for (const QString& l : TransferReport(local, size, clock->elapsed())) SetInfo(l);
                  emit OnFileGet();
                  return k(true);
                }
                SetInfo("~>ERROR (RETR) Retrieving Tandem file : " + remote);
                k(false);
              });
            };
            connect(data, &QTcpSocket::readyRead, ctx, [this, pull] {
              StartWait();
              pull();
            });
            connect(data, &QTcpSocket::disconnected, ctx, end);
            pull();
            if (data->state() != QAbstractSocket::ConnectedState) end();
            else StartWait();
          });
        });
      });
    });
  });
}

// Uploads in the same order as cmdGET, but reads the file in blocks and lets the socket's
// bytesWritten signal ask for more.
void TKavoFTPClient::cmdPUT(const QString& local, const QString& remote, KB k) {
  SelectXferType([this, local, remote, k](bool) {
    Drain();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    GetListenSocket([this, local, remote, k, clock](bool listening) {
      if (!listening) {
        SetInfo("~>ERROR with listen socket");
        return k(false);
      }
      auto file = std::make_shared<QFile>(local);
      if (!file->open(QIODevice::ReadOnly)) {
        CloseData();
        SetInfo("~>ERROR (STOR) Getting PC file to send : " + local);
        return k(false);
      }
      // The size on disk, before S_ASCII_LineSize adds breaks; the reported speed is based on it.
      const qint64 size = file->size();
      SendCommand("STOR " + remote, [this, local, remote, k, clock, file, size](bool sent) {
        if (!sent) {
          file->close();
          CloseData();
          SetInfo("~>ERROR (STOR) Sending PC file : " + local);
          return k(false);
        }
        SetInfo(">STOR " + remote);
        ReadReply([this, local, remote, k, clock, file, size](const QStringList& r) {
          if (closed_ || r.isEmpty()) {
            file->close();
            CloseData();
            return ReadOneMoreAndLog([k] { k(false); });
          }
          for (const QString& l : r) SetInfo("--->" + l);
          const QChar c = First(r.last());
          if (c != '1' && c != '2') {
            file->close();
            CloseData();
            SetInfo("~>ERROR (STOR) Sending PC file : " + local);
            return k(false);
          }
          AcceptSocket([this, local, remote, k, clock, file, size](QTcpSocket* data) {
            if (!data) {
              file->close();
              return ReadReply([this, k](const QStringList& r2) {
                for (const QString& l : r2) SetInfo("--->" + l);
                SetInfo("~>ERROR with accept socket : " + (r2.isEmpty() ? QString() : r2.last()));
                k(false);
              });
            }
            // Starts the line count afresh, or the first line would inherit the count left by an
            // earlier upload.
            ResetLineSize();
            const quint64 g = generation_;
            auto* ctx = new QObject(this);
            auto finished = std::make_shared<bool>(false);
            // The end of the transfer: true when every byte went.
            auto end = [this, g, ctx, data, file, finished, local, remote, clock, size, k](bool all) {
              // The abort() below can emit disconnected, which calls end again. The flag makes
              // that second call do nothing.
              if (*finished) return;
              *finished = true;
              ctx->disconnect();
              ctx->deleteLater();
              if (g != generation_) return;
              file->close();
              data->abort();
              data->deleteLater();
              data_ = nullptr;
              if (closed_ || !all) return ReadOneMoreAndLog([k] { k(false); });
              ReadReply([this, local, remote, clock, size, k](const QStringList& r3) {
                for (const QString& l : r3) SetInfo("--->" + l);
                const QChar c3 = r3.isEmpty() ? QChar() : First(r3.last());
                if (c3 != '1' && c3 != '2') {
                  SetInfo("~>Error (STOR) Sending PC file :" + local);
                  return k(false);
                }
                for (const QString& l : TransferReport(remote, size, clock->elapsed())) SetInfo(l);
                emit OnFilePut();
                k(true);
              });
            };
            auto pump = std::make_shared<std::function<void()>>();
            *pump = [this, data, file, end, finished] {
              if (*finished) return;
              StartWait();
              // Blocks are added while less than 262144 bytes are queued, so a large file is not
              // read into memory as a whole. Each bytesWritten signal comes back here to refill.
              while (data->bytesToWrite() < kSendWindow && !file->atEnd()) {
                const QByteArray block = file->read(kBlock);
                // A failed read gives an empty block while atEnd() stays false; without the break
                // this loop would spin.
                if (block.isEmpty()) break;
                const QByteArray conv = S_ASCII_LineSize(block);
                if (data->write(conv) != conv.size()) return end(false);
              }
              // Closing the connection tells the server that the file is complete, so it waits
              // until the queue is empty. An empty file gets here on the first call and is sent as
              // a bare close.
              if (file->atEnd() && data->bytesToWrite() == 0) {
                data->disconnectFromHost();
                if (data->state() == QAbstractSocket::UnconnectedState) end(true);
              }
            };
            connect(data, &QTcpSocket::bytesWritten, ctx, [pump] { (*pump)(); });
            connect(data, &QTcpSocket::disconnected, ctx, [data, file, end] {
              // A close by the other side before the last byte went counts as a failed upload.
              end(file->atEnd() && data->bytesToWrite() == 0);
            });
            connect(data, &QTcpSocket::errorOccurred, ctx, [end](QAbstractSocket::SocketError) { end(false); });
            (*pump)();
          });
        });
      });
    });
  });
}
