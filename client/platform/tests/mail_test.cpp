// The mail component: what a mailto: URL or an .eml file carries parses back
// to exactly the message's lines, and no value adds a header or a recipient.
#include <gtest/gtest.h>

#include <QFile>
#include <QUrlQuery>

#include "client/platform/kavo_mail.h"

namespace {

// Checks mail output by parsing it back instead of comparing encoded text. The first test takes
// KavoMailUrl apart with QUrlQuery; the second switches on recording, so that the URLs from Send
// can be read in KavoMailsSent, and covers both the file form and the URL form. The recorded list
// and the switch are shared state, so the test clears the list between sends and switches
// recording off at the end.
QString Body(const QUrl& url) { return QUrlQuery(url).queryItemValue("body", QUrl::FullyDecoded); }

TEST(Mail, UrlValuesParseBackToTheLinesWithNoExtraHeaderOrRecipient) {
  struct Case {
    QString To, Subject;
    QStringList Lines;
  };
  const Case cases[] = {
      {"", "", {"a & b", "x?y=z", "100% #1", "plus + sign"}},
      {"ops@example.org", "View of $DATA.SUB.F", {"&to=evil@example.org", "?cc=other@example.org", "=%0D%0ABcc: x"}},
      {"ops@example.org?cc=evil@example.org", "S\r\nBcc: evil@example.org", {"line one\r\nBcc: x", "", "last"}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    const QUrl url = KavoMailUrl(c.To, c.Subject, c.Lines);
    ASSERT_TRUE(url.isValid()) << url.toString().toStdString();
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(Body(url), c.Lines.join("\r\n")) << url.toString(QUrl::FullyEncoded).toStdString();
    // Exactly the keys given, each once.
    QStringList keys;
    // An unencoded '&' in a value would show up here as an extra key.
    for (const auto& [k, v] : QUrlQuery(url).queryItems()) keys << k;
    const QStringList want = c.Subject.isEmpty() ? QStringList{"body"} : QStringList{"subject", "body"};
    EXPECT_EQ(keys, want);
    // The recipient is one address: its own "?" and "&" are data of the path.
    EXPECT_EQ(url.path(QUrl::FullyDecoded), c.To);
    // A bare '#' would start the URL's fragment and cut the body short, as in "100% #1".
    EXPECT_FALSE(url.toString(QUrl::FullyEncoded).contains('#'));
    if (!c.Subject.isEmpty()) {
      // Each line break character becomes one blank, so "S\r\nBcc" comes back as "S", two blanks
      // and "Bcc".
      EXPECT_EQ(QUrlQuery(url).queryItemValue("subject", QUrl::FullyDecoded),
                QString(c.Subject).replace("\r", " ").replace("\n", " "));
    }
  }
}

TEST(Mail, ALongMessageGoesAsAnEmlFileWhoseHeadersStayOnTheirLines) {
  KavoMailRecord(true);
  TKavoSendMessage m;
  m.To = "ops@example.org";
  m.Subject = "a\r\nBcc: evil@example.org";
  // 200 lines of 19 to 24 characters each make the message too long to go as a URL.
  for (int i = 0; i < 200; ++i) m.MessageText << QString("line %1 & more = %2 #").arg(i).arg(i * 7);
  ASSERT_TRUE(m.Send());
  ASSERT_EQ(KavoMailsSent().size(), 1);
  const QUrl url = KavoMailsSent().first();
  ASSERT_TRUE(url.isLocalFile());
  QFile f(url.toLocalFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray eml = f.readAll();
  f.close();
  // Removed as soon as it is read, so a failed assertion further down leaves no file behind.
  QFile::remove(url.toLocalFile());
  // The first empty line ends the headers; the 4 added below skips its two line ends.
  const int split = eml.indexOf("\r\n\r\n");
  ASSERT_GT(split, 0);
  const QList<QByteArray> headers = eml.left(split).split('\n');
  int bcc = 0, to = 0;
  for (const QByteArray& h : headers) {
    // The subject may still contain "Bcc:", but no header line may begin with it.
    if (h.startsWith("Bcc:")) ++bcc;
    if (h.startsWith("To:")) ++to;
  }
  EXPECT_EQ(bcc, 0);
  EXPECT_EQ(to, 1);
  EXPECT_EQ(QString::fromUtf8(eml.mid(split + 4)), m.MessageText.join("\r\n") + "\r\n");

  // A short one goes as its URL.
  KavoMailsSent().clear();
  m.MessageText = QStringList{"one", "two"};
  ASSERT_TRUE(m.Send());
  ASSERT_EQ(KavoMailsSent().size(), 1);
  EXPECT_EQ(KavoMailsSent().first().scheme(), "mailto");
  EXPECT_EQ(Body(KavoMailsSent().first()), "one\r\ntwo");
  KavoMailRecord(false);
}

}  // namespace
