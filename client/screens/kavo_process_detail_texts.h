// The hints the Process Detail screen gives its controls, shared by the
// file that builds the page and the file that runs it.
#pragma once

namespace kavo_mp_texts {

inline constexpr char kOutHint[] = "This will display green if any Process Entity I/O are outstanding";
inline constexpr char kNote[] = "\n\nNote: This item can only be changed before the request is started";
// Every stream of the screen follows the configured refresh rate.
inline constexpr char kEntityHint[] =
    "The Process entity will update every \"Refresh Rate\" seconds\n(the Configured Screen Refresh Rate)";
inline constexpr char kFilesHint[] =
    "The File and SQL Entities will update every \"Refresh Rate\" seconds\n(the Configured Screen Refresh Rate)";

}  // namespace kavo_mp_texts
