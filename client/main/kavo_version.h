// Version texts of the client.
#pragma once

// Fixed texts that name the client's version, its product and its crash title.
#define KAVO_CLIENT_VERSION "3.79"
#define KAVO_CLIENT_VERSION_DATED "Version 3.79 - dated 2004/09/29"
#define KAVO_CLIENT_BUFFER_VERSION "19.73"
#define KAVO_PRODUCT_LONG_NAME "Performance and Health Monitor"
// Spells out KAVO_CLIENT_VERSION_DATED's text again, so change both together.
#define KAVO_CRASH_TITLE "KAVO Application Error - Version 3.79 - dated 2004/09/29"
