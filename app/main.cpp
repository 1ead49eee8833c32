// The start-up sequence of HalvornZondUnpacker.exe: the application object and its title
// first, then the main window (its creation handler loads the name base while nothing is
// visible), then the hidden About window, then the message loop, which shows the main window.
// Command-line arguments are ignored; the process ends with exit code 0.
#include <windows.h>

#include "app/uAbout.h"
#include "app/uMain.h"
#include "app/ui/application.h"
#include "archive/unpack/window_unpack.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  zond::ui::Application application;
  application.Initialize();
  application.SetTitle(zond::kApplicationTitle);
  application.CreateForm(zond::pMain);
  application.CreateForm(zond::pAbout);
  application.Run();
  return 0;
}
