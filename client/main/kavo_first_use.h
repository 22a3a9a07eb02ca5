// The settings a first start of the client writes, for the client itself and
// for programs that prepare a settings folder for it (make run).
#pragma once

#include <QList>
#include <QString>

class TKavoIni;

// The help location the client offers before the user picks another.
inline constexpr const char* kKavoDefaultUserHelp = "https://help.greymarsh.example/kavo/";

// Writes the first-use settings into the file as one replace; false when the
// file cannot be written.
bool KavoIni_Write_Defaults(TKavoIni& ini, const QString& user_help);

// A settings folder for a client that starts connected to one system: the
// first-use settings when its KAVO.ini has none ("Exist" missing), then the
// default system. Settings the user changed stay as they are. An empty
// message when done, else what failed.
QString KavoPrepareSettings(const QString& folder, const QString& name, const QString& addr, int port);

// The Expand diagram's places of a node's boxes (the network without a name),
// as "Save Config All" keeps them: the node on the left, the systems it
// reaches in columns to its right, so that every connector between the node
// and one of them stands clear of the boxes. A box the settings already place
// stays where it is. An empty message when done, else what failed.
QString KavoPrepareExpandLayout(const QString& folder, int node, const QList<int>& remotes);
