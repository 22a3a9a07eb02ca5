// The mail stand-in's URL: every value percent-encoded, so that a line of
// the text cannot add a recipient, a header or a second body.
#include <gtest/gtest.h>

#include <QUrlQuery>
#include <QUrl>

#include "client/platform/kavo_mail.h"

TEST(KavoMail, EveryValueIsEncodedSoNoLineAddsARecipientOrAHeader) {
  KavoMailMessage m;
  m.Lines = {"PAGE 1 & more", "x?cc=evil@example.com", "bcc: someone&subject=Hi", "100% done", ""};
  const QByteArray url = KavoMailtoUrl(m);
  EXPECT_TRUE(url.startsWith("mailto:?body="));
  // One field only: nothing after the body's '=' ends it.
  const QByteArray body = url.mid(int(qstrlen("mailto:?body=")));
  for (char c : {'&', '?', '=', '\r', '\n', ' ', ':'}) EXPECT_FALSE(body.contains(c)) << c;
  const QUrlQuery q(QUrl::fromEncoded(url).query(QUrl::FullyEncoded));
  ASSERT_EQ(q.queryItems().size(), 1);
  EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded), m.Lines.join("\r\n"));
}

TEST(KavoMail, RecipientsAndSubjectWhenGivenAndTheRecordingSender) {
  KavoMailMessage m{"ops@example.com", "Job 12", {"a"}};
  EXPECT_EQ(KavoMailtoUrl(m), "mailto:ops@example.com?subject=Job%2012&body=a");
  EXPECT_EQ(KavoMailtoUrl({}), "mailto:");
  QList<KavoMailMessage> sent;
  TKavoMail mail;
  mail.Sender = [&](const KavoMailMessage& x) {
    sent << x;
    return true;
  };
  EXPECT_TRUE(mail.Send(m));
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].Lines, QStringList{"a"});
}
