#include "main_window.h"

namespace corvatrix {

// Loading a host's logs into the event lists and the list commands.
void MainWindow::wireViewer()
{
}

}  // namespace corvatrix
