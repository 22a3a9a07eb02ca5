// Puts the overview, CPU and top-process screens into the main window: their
// frames onto its pages, their controls into its registry, the screens into the
// page registry, and the session's handshake and probe replies
// to them.
#pragma once

class TForm_KAVO;
class TKavoScreens;

// The screens object lives as long as the window (its child).
TKavoScreens* KavoScreens_Install(TForm_KAVO& form);
