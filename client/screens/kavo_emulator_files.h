// The files of an emulator instance in the emulator data folder: the
// control's configuration file, the host page that embeds the control and
// the selection page that opens an external instance's host page in a window
// of its own. Each writer makes (or overwrites) a text file of 8-bit
// characters, every line ended by CR LF, and closes it also when a write
// fails; it answers false with the reason in *error.
#pragma once

#include <QDateTime>
#include <QString>

// The class id of the 6530 emulation control.
inline constexpr const char* kKavoCailClassId = "3914E4C6-F8BF-11D2-9AA7-00609750273B";

// The control's configuration file: 249 key=value lines, the address and
// port in all 32 address slots. An address holding CR, LF or "=" would add
// or change lines of the file: it is refused.
bool UT_Write_Cail_Ini(const QString& file, const QString& address, int port, QString* error = nullptr);

// The host page. control_folder ends with a "/" (a "\" is turned into "/");
// escaped_config is the configuration path as a script string's content
// (UT_Cail_Script_Escape), config_path the path itself, which goes quoted
// and HTML-escaped into the control's data attribute.
bool UT_Write_Cail_Html(const QString& file, const QString& control_folder, const QString& escaped_config,
                        const QString& config_path, QString* error = nullptr);

// The selection page of an external instance: opens host_page_name (a bare
// file name in the same folder) in a new window named "Started_" + the start
// stamp of now.
bool UT_Write_Cail_Html_Ext(const QString& file, const QString& control_folder, const QString& host_page_name,
                            const QDateTime& now = QDateTime::currentDateTime(), QString* error = nullptr);

// Text for the inside of a double- or single-quoted script string: "\",
// quotes, and control characters escaped.
QString UT_Cail_Script_Escape(const QString& s);
// Text for a double-quoted HTML attribute: & < > " ' as entities.
QString UT_Cail_Html_Escape(const QString& s);
// The locale's date and time text of now with everything but letters and
// digits removed (the selection page's window name).
QString UT_Cail_Start_Stamp(const QDateTime& now);
// Whether an address may go into the configuration file (no CR, LF or "=").
bool UT_Cail_Address_Ok(const QString& address);

// The place of instance button n (1..21, seven rows of three); any other n
// takes the place of 1.
void UT_Position_Emulator_Button(int n, int& top, int& left);
// The settings section of an instance: "Cail-Emulator-" + name + "-" + type,
// every "_" as "-".
QString KavoEmulatorSection(const QString& name, const QString& type);
// Whether a name may become an instance's file names, section and control
// name: one or more of A-Z, a-z, 0-9 and "_".
bool KavoEmulatorNameOk(const QString& name);
