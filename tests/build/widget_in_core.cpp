// Must not compile with krcore's flags: the core library has no widgets.
#include <QtWidgets/QWidget>
int krWidgetProbe() { return 0; }
