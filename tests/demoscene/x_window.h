#ifndef QOR_TESTS_DEMOSCENE_X_WINDOW_H
#define QOR_TESTS_DEMOSCENE_X_WINDOW_H

namespace QorTest {

/// The last viewable top-level window of the default display; there is no window manager.
unsigned long find_window();
/// Asks that window to close as a window manager would, with WM_DELETE_WINDOW.
void close_window();

} // namespace QorTest

#endif
