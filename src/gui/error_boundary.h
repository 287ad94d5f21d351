#pragma once
// Every event handler runs through here: a failure of the core ends the action in progress
// and is shown in a message box; the steps already done stay done.

#include <functional>

class QWidget;

namespace kestrel::gui {

// False when the action failed (the message has been shown).
bool RunGuarded(QWidget* parent, const std::function<void()>& action);

}  // namespace kestrel::gui
