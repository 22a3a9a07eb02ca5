// Program entry of the installer KavoFTP: run in the installation folder
// (the list files TanFiles and PCFiles beside the folder Tandem/).
//   KavoFTP [--port N]   N: the FTP service's port (21 unless told)
#include <QApplication>
#include <QCommandLineParser>

#include "tools/kavoftp/kavoftp_form.h"
#include "tools/kavoftp/kavoftp_hook.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("KavoFTP");
  app.setApplicationDisplayName("FTP KAVO Files to Tandem");
  QCommandLineParser args;
  args.setApplicationDescription("Installs the KAVO server's files into a subvolume over FTP.");
  args.addHelpOption();
  args.addOption({"port", "The FTP service's port (21 unless told).", "N", "21"});
  args.process(app);
  bool ok = false;
  const int port = args.value("port").toInt(&ok);
  if (!ok || port < 1 || port > 65535) {
    fprintf(stderr, "KavoFTP: the port must be a number from 1 to 65535\n");
    return 2;
  }
  TForm_FTP form(port);
  form.FormCreate();
#ifdef KAVO_TEST_HOOKS
  const QString sock = qEnvironmentVariable("KAVO_AUTOMATION");
  if (!sock.isEmpty()) {
    auto* hook = new KavoFtpHook(&form, &form);
    if (!hook->Listen(sock)) qWarning("automation: cannot listen on %s", qPrintable(sock));
  }
#endif
  form.show();
  return app.exec();
}
