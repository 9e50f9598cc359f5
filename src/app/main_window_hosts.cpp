#include "main_window.h"

namespace corvatrix {

// The host list, its sources and the audits.
void MainWindow::wireHosts()
{
}

}  // namespace corvatrix
