#pragma once

#include <functional>

class QWidget;

namespace Help {

// Runs action when widget is clicked: the left button pressed and released over it, as a
// picture or a label knows no click of its own. The filter lives as long as the widget.
void OnClick(QWidget* widget, std::function<void()> action);

} // namespace Help
